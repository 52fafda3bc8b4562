#!/usr/bin/env bash
# Wayland smoke test: the game under a Wayland compositor of its own (weston), first as in a Wayland
# session that also offers X11 (an X display in the environment: the game must still choose Wayland, or its
# window would not be on the compositor's screen), then on SDL_VIDEODRIVER=wayland with no X display at
# all. weston runs nested on an
# Xvfb of its own: its headless backend offers no input seat, and SDL's Wayland driver does not start
# without one. The test takes a screenshot through weston's screenshooter, checks that the game's window
# shows the picture, and ends the game as the session does: it must quit cleanly.
# Skips (exit 0, with a message) only where weston cannot start at all.
#   tests/smoke/wayland_smoke.sh BINARY GAME_DIR
set -euo pipefail
binary="$1"; game="$2"
here="$(cd "$(dirname "$0")" && pwd)"
smoke_name="wayland smoke"
smoke_png=/tmp/ferro-wayland-failure.png
# shellcheck source=tests/smoke/smoke_lib.sh
. "$here/smoke_lib.sh"
skip() { echo "wayland smoke: skipped: $*"; exit 0; }
# The screen kept on a failure is the compositor's last screenshot.
fail() {
  cat "$work/game.log" >&2 2>/dev/null || true
  [ -n "${shot:-}" ] && [ -f "$shot" ] && cp "$shot" "$smoke_png"
  echo "wayland smoke: $*" >&2
  exit 1
}

command -v weston >/dev/null 2>&1 || skip "weston is not installed"
smoke_free_display 121 150 || skip "no free X display for the compositor"
smoke_xvfb 1400x1100x24

export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work"
socket="ferro-wayland-$$"
DISPLAY="$display" weston --backend=x11-backend.so --use-pixman --no-config --socket="$socket" --idle-time=0 \
  --debug --width=1280 --height=1024 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [ -S "$work/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
[ -S "$work/$socket" ] || { cat "$work/weston.log"; skip "weston did not start"; }

export WAYLAND_DISPLAY="$socket"
# play_and_end HOW ENV...: starts the game with the environment changes, waits until a screenshot of the
# compositor shows the morning sky of the picture over a large area (its window appears somewhere; the
# desktop's own background is grey), then ends it as the session does.
play_and_end() {
  local how="$1"; shift
  env "$@" "$binary" --show bg_morning.bmp --stats "$game" >"$work/game.log" 2>&1 &
  game_pid=$!
  local sky_pixels=0
  for _ in $(seq 30); do
    sleep 0.5
    kill -0 "$game_pid" 2>/dev/null || fail "$how: the game ended before its window appeared"
    rm -f "$work"/wayland-screenshot-*.png
    (cd "$work" && weston-screenshooter) >/dev/null 2>&1 || continue
    shot="$(ls "$work"/wayland-screenshot-*.png 2>/dev/null | head -1 || true)"
    [ -n "$shot" ] || continue
    sky_pixels="$(convert "$shot" -alpha off -fuzz 6% -fill white -opaque '#97C7E9' -fill black +opaque white \
      -format '%[fx:int(mean*w*h)]' info:)"
    [ "$sky_pixels" -gt 50000 ] && break
  done
  echo "wayland smoke: $how: $sky_pixels pixels of the picture's sky on the compositor's screen"
  [ "$sky_pixels" -gt 50000 ] || fail "$how: the compositor's screen does not show the game's picture"
  kill -TERM "$game_pid"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" -eq 0 ] || fail "$how: the game ended with status $status"
  grep -q "frames:" "$work/game.log" || fail "$how: no frame statistics"
}

play_and_end "session with X11 beside" -u SDL_VIDEODRIVER DISPLAY="$display"
play_and_end "Wayland only" -u DISPLAY SDL_VIDEODRIVER=wayland
echo "wayland smoke: passed"
