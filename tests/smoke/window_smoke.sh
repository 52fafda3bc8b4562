#!/usr/bin/env bash
# Real-window smoke test: starts the release binary on an X server of its own (Xvfb), shows a picture of
# the sample game, checks what the screen shows, then closes the game as a window manager would and
# checks that it ended cleanly. Then the same on a desktop exactly as wide as the game (1024x768), where
# leaving full screen switches it on again: played in full screen and ended, the game must end cleanly.
#   tests/smoke/window_smoke.sh BINARY GAME_DIR
set -euo pipefail
binary="$1"; game="$2"
here="$(cd "$(dirname "$0")" && pwd)"
smoke_name="smoke"
smoke_png=/tmp/ferro-smoke-failure.png
# shellcheck source=tests/smoke/smoke_lib.sh
. "$here/smoke_lib.sh"

smoke_free_display 90 120 || { echo "smoke: no free X display" >&2; exit 1; }
smoke_xvfb 1280x1024x24

export DISPLAY="$display" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work"
"$binary" --show bg_morning.bmp --stats "$game" >"$work/game.log" 2>&1 &
game_pid=$!

# Wait for the window, then for the picture in it.
smoke_wait_window
sleep 1
shoot
# The window sits centred at (128, 128); the morning sky at its top is light blue, the ground dark green.
sky="$(convert "$work/screen.png" -format '%[fx:int(255*p{640,150}.b)]' info:)"
ground="$(convert "$work/screen.png" -format '%[fx:int(255*p{640,850}.g)]' info:)"
outside="$(convert "$work/screen.png" -format '%[fx:int(255*(p{20,20}.r+p{20,20}.g+p{20,20}.b))]' info:)"
echo "smoke: sky blue $sky, ground green $ground, outside $outside"
[ "$sky" -gt 150 ] && [ "$ground" -gt 40 ] && [ "$outside" -eq 0 ] || fail "the screen does not show the picture"

# The session asks the game to end (as closing its last window does): it must quit cleanly.
kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=""
cat "$work/game.log"
[ "$status" -eq 0 ] || { echo "smoke: the game ended with status $status" >&2; exit 1; }
grep -q "frames:" "$work/game.log" || { echo "smoke: no frame statistics" >&2; exit 1; }

# The window showed exactly what the headless run of the same picture shows, pixel for pixel.
convert "$work/screen.png" -crop 1024x768+128+128 +repage "$work/window.png"
printf 'wait 5\nexpect 300 20 400 60 #97C7E9 8\nexpect-shot window.png\n' > "$work/same.txt"
"$binary" --headless --show bg_morning.bmp --input "$work/same.txt" --capture "$work" "$game" \
  >"$work/headless.log" 2>&1 || {
  cat "$work/headless.log" >&2
  cp "$work/window.png" "$work/screen.png"
  fail "the window does not show what the headless run shows"
}
echo "smoke: the window shows the headless picture exactly"

# Full screen on a desktop as wide as the game, then the session ends the game.
kill "$x_pid" 2>/dev/null || true
wait "$x_pid" 2>/dev/null || true
smoke_xvfb 1024x768x24
"$binary" --show bg_morning.bmp "$game" >"$work/game.log" 2>&1 &
game_pid=$!
smoke_wait_window 1024x768
sleep 1
xdotool key --window "$window" F4
sleep 1
shoot
# Full screen: the picture fills the desktop, the sky at its top left.
sky="$(convert "$work/screen.png" -format '%[fx:int(255*p{10,10}.b)]' info:)"
echo "smoke: full screen on 1024x768, sky blue $sky"
[ "$sky" -gt 150 ] || fail "the full screen does not show the picture"
kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 0 ] || { cat "$work/game.log" >&2; echo "smoke: after full screen the game ended with status $status" >&2; exit 1; }
echo "smoke: passed"
