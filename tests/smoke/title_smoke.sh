#!/usr/bin/env bash
# Real-window smoke test of the title: starts the release binary on an X server of its own (Xvfb) with the
# sample game as a player does, ends the demo with a click, checks that the title menu shows, points at
# START and clicks it, and checks that the story's first page shows its window.
#   tests/smoke/title_smoke.sh BINARY GAME_DIR
set -euo pipefail
binary="$1"; game="$2"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
cleanup() {
  [ -n "${game_pid:-}" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  cp "$work/screen.png" "${SMOKE_FAILURE_PNG:-/tmp/ferro-title-smoke-failure.png}" 2>/dev/null || true
  cat "$work/game.log" >&2 || true
  echo "title smoke: $1 (screen kept in ${SMOKE_FAILURE_PNG:-/tmp/ferro-title-smoke-failure.png})" >&2
  exit 1
}

display=""
for n in $(seq 121 150); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "title smoke: no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
x_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

export DISPLAY="$display" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work"
"$binary" "$game" >"$work/game.log" 2>&1 &
game_pid=$!
window=""
for _ in $(seq 100); do
  window="$(xwininfo -root -tree 2>/dev/null | grep -F '("ferrowind"' | awk '{print $1}' | head -1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the game window did not appear"

shoot() {
  xwd -root -silent > "$work/screen.xwd"
  convert "$work/screen.xwd" "$work/screen.png"
}
# The mean of the window's text band (x 140..900, y 748..838 on the screen: the window sits at (128, 128)).
band() { convert "$work/screen.png" -crop 760x90+140+748 -format "$1" info:; }

shoot() {
  xwd -root -silent > "$work/screen.xwd"
  convert "$work/screen.xwd" "$work/screen.png"
}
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
