#!/usr/bin/env bash
# Real-window smoke test of the title: starts the release binary on an X server of its own (Xvfb) with the
# sample game as a player does, ends the demo with a click, checks that the title menu shows, points at
# START and clicks it, and checks that the story's first page shows its window.
#   tests/smoke/title_smoke.sh BINARY GAME_DIR
set -euo pipefail
binary="$1"; game="$2"
here="$(cd "$(dirname "$0")" && pwd)"
smoke_name="title smoke"
smoke_png=/tmp/ferro-title-smoke-failure.png
# shellcheck source=tests/smoke/smoke_lib.sh
. "$here/smoke_lib.sh"

smoke_free_display 121 150 || { echo "title smoke: no free X display" >&2; exit 1; }
smoke_xvfb 1280x1024x24

export DISPLAY="$display" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work"
"$binary" "$game" >"$work/game.log" 2>&1 &
game_pid=$!
smoke_wait_window

# The window sits at (128, 128). The START entry of the menu: (392, 404) 240 x 48 in the game.
start_button() { convert "$work/screen.png" -crop 240x48+520+532 -format "$1" info:; }

sleep 3  # the demo is playing
shoot
demo="$(start_button '%#')"
xdotool mousemove 200 200 mousedown 1 sleep 0.15 mouseup 1  # any click ends the demo
sleep 3  # the menu fades in part by part
xdotool mousemove 300 300 sleep 0.3 mousemove 640 556  # point at START
sleep 1
shoot
menu="$(start_button '%#')"
light="$(start_button '%[fx:int(255*mean)]')"
echo "title smoke: START area mean $light"
[ "$demo" != "$menu" ] && [ "$light" -gt 40 ] || fail "the title menu did not show after the demo"
xdotool mousedown 1 sleep 0.15 mouseup 1
sleep 3  # the story's first frame fades in, the first page types out
shoot
grey="$(convert "$work/screen.png" -crop 760x90+140+748 -format '%[fx:int(255*mean)]' info:)"
[ "$grey" -gt 150 ] || fail "START did not begin the story (window band mean $grey)"
echo "title smoke: passed"
