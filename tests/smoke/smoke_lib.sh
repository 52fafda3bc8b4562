# Start-up shared by the real-window smoke tests, sourced by each (never run on its own). Before sourcing,
# the test sets smoke_name (the start of its messages) and smoke_png (the default file a failure keeps the
# screen in; SMOKE_FAILURE_PNG overrides it). It gives the test:
#   work                        a private folder (also the game's runtime and configuration folder),
#                               removed on exit together with the game, weston and Xvfb it started
#   fail MESSAGE                keeps the last screenshot, shows the game's log and ends with status 1
#   smoke_free_display FIRST LAST   sets display to the first free X display numbered FIRST..LAST
#   smoke_xvfb GEOMETRY         starts Xvfb on $display (sets x_pid) and waits until it answers
#   smoke_game_copy             copies the game to $work/game without its read flags and saves
#   smoke_wait_window           waits for the game's window (sets window); fails where none appeared
#   shoot                       takes a screenshot of the whole X screen into $work/screen.png
work="$(mktemp -d)"
chmod 700 "$work"
smoke_png="${SMOKE_FAILURE_PNG:-$smoke_png}"

smoke_cleanup() {
  [ -n "${game_pid:-}" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "${weston_pid:-}" ] && kill "$weston_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap smoke_cleanup EXIT

fail() {
  cp "$work/screen.png" "$smoke_png" 2>/dev/null || true
  cat "$work/game.log" >&2 || true
  echo "$smoke_name: $1 (screen kept in $smoke_png)" >&2
  exit 1
}

smoke_free_display() {
  display=""
  local n
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      display=":$n"
      return 0
    fi
  done
  return 1
}

smoke_xvfb() {
  Xvfb "$display" -screen 0 "$1" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  x_pid=$!
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
}

# A copy of its own: pages read in earlier runs of the folder would show in the read colour.
smoke_game_copy() {
  cp -r "$game" "$work/game" && rm -rf "$work/game/sys" "$work/game/save"
}

smoke_wait_window() {
  window=""
  for _ in $(seq 100); do
    # Found by its class: the title may carry the game's last error line.
    window="$(xwininfo -root -tree 2>/dev/null | grep -F '("ferrowind"' | awk '{print $1}' | head -1 || true)"
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  fail "the game window did not appear${1:+ ($1)}"
}

shoot() {
  xwd -root -silent >"$work/screen.xwd"
  convert "$work/screen.xwd" "$work/screen.png"
}
