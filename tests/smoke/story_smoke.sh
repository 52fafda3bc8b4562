#!/usr/bin/env bash
# Real-window smoke test of the story: starts the release binary on an X server of its own (Xvfb) with the
# sample game, checks that the story's first page shows its window and text, advances it with a click and
# the Enter key, then closes the window with its close box (WM_DELETE_WINDOW) and checks that the game ended
# cleanly.
#   tests/smoke/story_smoke.sh BINARY GAME_DIR
set -euo pipefail
binary="$1"; game="$2"
here="$(cd "$(dirname "$0")" && pwd)"
smoke_name="story smoke"
smoke_png=/tmp/ferro-story-smoke-failure.png
# shellcheck source=tests/smoke/smoke_lib.sh
. "$here/smoke_lib.sh"

smoke_free_display 121 150 || { echo "story smoke: no free X display" >&2; exit 1; }
smoke_xvfb 1280x1024x24

export DISPLAY="$display" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work"
smoke_game_copy
"$binary" --story "$work/game" >"$work/game.log" 2>&1 &
game_pid=$!
smoke_wait_window

# The mean of the window's text band (x 140..900, y 748..838 on the screen: the window sits at (128, 128)).
band() { convert "$work/screen.png" -crop 760x90+140+748 -format "$1" info:; }

# The opening movie plays first; then the first frame fades in and the first page types out.
for _ in $(seq 40); do
  sleep 0.5
  shoot
  grey="$(band '%[fx:int(255*mean)]')"
  dark="$(convert "$work/screen.png" -crop 760x90+140+748 -threshold 25% -negate -format '%[fx:int(mean*10000)]' info:)"
  [ "$grey" -gt 150 ] && [ "$dark" -gt 30 ] && break
done
sleep 1  # the rest of the page types out
shoot
echo "story smoke: first page, window band mean $grey, text strokes $dark/10000"
[ "$grey" -gt 150 ] && [ "$dark" -gt 30 ] || fail "the first page shows no window with text"
first="$(convert "$work/screen.png" -crop 760x90+140+748 -format '%#' info:)"

# A click (press, then release) and Enter each turn a page; the text in the band changes.
xdotool mousemove 640 500 mousedown 1 sleep 0.15 mouseup 1
sleep 2
xdotool key --window "$window" Return
sleep 2
shoot
after="$(convert "$work/screen.png" -crop 760x90+140+748 -format '%#' info:)"
[ "$first" != "$after" ] || fail "a click and Enter did not advance the story"
echo "story smoke: the story advanced"

# The close box asks the quit question; yes (Left, then Enter) ends the game by itself, with status 0.
python3 "$here/close_window.py" "$window"
sleep 1.5
xdotool key --window "$window" Left
sleep 0.3
xdotool key --window "$window" Return
status=""
for _ in $(seq 50); do
  if ! kill -0 "$game_pid" 2>/dev/null; then
    status=0
    wait "$game_pid" || status=$?
    break
  fi
  sleep 0.1
done
[ -n "$status" ] || fail "the game did not end after its close box"
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with status $status after its close box"
echo "story smoke: passed"
