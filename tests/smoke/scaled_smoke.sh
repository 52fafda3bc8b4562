#!/usr/bin/env bash
# Real-window smoke test of a resized window: starts the release binary on an X server of its own (Xvfb),
# makes the game's window 1600 x 1000, and checks that the picture fills its height with black bars
# beside it, that a click on a bar is not the game's (the demo goes on), that a click on the picture is,
# that pointing at START in the scaled picture lights it, and that clicking it begins the story.
#   tests/smoke/scaled_smoke.sh BINARY GAME_DIR
set -euo pipefail
binary="$1"; game="$2"
here="$(cd "$(dirname "$0")" && pwd)"
smoke_name="scaled smoke"
smoke_png=/tmp/ferro-scaled-smoke-failure.png
# shellcheck source=tests/smoke/smoke_lib.sh
. "$here/smoke_lib.sh"

smoke_free_display 151 180 || { echo "scaled smoke: no free X display" >&2; exit 1; }
smoke_xvfb 1920x1080x24

export DISPLAY="$display" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work"
"$binary" "$game" >"$work/game.log" 2>&1 &
game_pid=$!
smoke_wait_window
sleep 1
# 1600 x 1000 at the screen's corner: the 1024 x 768 picture becomes 1333 x 1000 at x 133 (scale 1000/768).
xdotool windowmove "$window" 0 0 windowsize "$window" 1600 1000
sleep 1

mean() { convert "$work/screen.png" -crop "$1" -format '%[fx:int(255*mean)]' info:; }
# The START entry of the menu, (392, 404) 240 x 48 in the game, on the screen.
start_button() { convert "$work/screen.png" -crop 312x62+643+526 -format "$1" info:; }

sleep 2  # the demo is playing
shoot
[ "$(mean 130x1000+0+0)" -eq 0 ] && [ "$(mean 130x1000+1470+0)" -eq 0 ] || fail "no black bars beside the picture"
[ "$(mean 1333x1000+133+0)" -gt 20 ] || fail "the picture does not fill the window's height"
demo="$(start_button '%#')"
xdotool mousemove 60 500 mousedown 1 sleep 0.15 mouseup 1  # on the left bar: nobody's click
sleep 3
shoot
# The demo's daytime sky is bright where the title's night sky is dark.
sky="$(mean 1333x130+133+0)"
echo "scaled smoke: sky mean $sky after a click on the bar"
[ "$sky" -gt 100 ] || fail "a click on the black bar ended the demo"
xdotool mousemove 800 300 mousedown 1 sleep 0.15 mouseup 1  # on the picture: ends the demo
sleep 3  # the menu fades in part by part
xdotool mousemove 700 300 sleep 0.3 mousemove 800 557  # point at START (512, 428 in the game)
sleep 1
shoot
menu="$(start_button '%#')"
light="$(start_button '%[fx:int(255*mean)]')"
echo "scaled smoke: START area mean $light"
[ "$demo" != "$menu" ] && [ "$light" -gt 40 ] || fail "the title menu did not show after the demo"
xdotool mousedown 1 sleep 0.15 mouseup 1
sleep 3  # the story's first frame fades in, the first page types out
shoot
# The message window's text band, x 12..772 and y 620..710 in the game.
grey="$(mean 989x117+149+807)"
[ "$grey" -gt 150 ] || fail "START did not begin the story (window band mean $grey)"
echo "scaled smoke: passed"
