#!/usr/bin/env bash
# Whole-program figures of the release build running the sample game, one "perf NAME VALUE" line each:
#   startup_s                 start to first frame (headless, --frames 1), median of 11 runs
#   peak_rss_mb               peak resident memory of the real window after start and idle
#   idle_cpu_window_pct       CPU of the idle game in its window (percent of one core, 5 s window)
#   idle_cpu_fullscreen_pct   the same started with --fullscreen, on Xvfb screens of 1280x1024 and 3840x2160
#                             (full screen needs a window manager: matchbox-window-manager, from the setup)
# The game starts as a player starts it: the opening demo plays (about 18 s) and the title then waits; the
# idle figures are taken PERF_SETTLE seconds (default 22) after the start, on the waiting title.
# PERF_SHOW=PICTURE shows one picture instead (--show), whose preview redraws every frame.
#   scripts/perf.sh [BINARY GAME_DIR]      (defaults: build/release/src/app/ferrowind build/game)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="${1:-$root/build/release/src/app/ferrowind}"
game="${2:-$root/build/game}"
[ -x "$binary" ] && [ -d "$game" ] || { echo "perf: build first (./ferro game)" >&2; exit 1; }
work="$(mktemp -d)"
cleanup() {
  [ -n "${game_pid:-}" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work"

# ---- start-up ----
times=()
for _ in $(seq 11); do
  start=$(date +%s%N)
  "$binary" --headless --frames 1 "$game" >/dev/null 2>&1
  times+=($(( $(date +%s%N) - start )))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 6p)
awk -v ns="$median" 'BEGIN { printf "perf startup_s %.3f\n", ns / 1e9 }'

# ---- the real window on Xvfb ----
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# CPU of process $1 over $2 seconds, in percent of one core.
cpu_pct() {
  local a b
  a=$(ticks "$1"); sleep "$2"; b=$(ticks "$1")
  awk -v d=$(( b - a )) -v hz="$(getconf CLK_TCK)" -v s="$2" 'BEGIN { printf "%.1f", 100 * d / hz / s }'
}

# run_screen WIDTH HEIGHT [GAME_OPTIONS...]: starts an X server of that size and the game on it; sets window.
run_screen() {
  local display=""
  for n in $(seq 130 160); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "perf: no free X display" >&2; exit 1; }
  Xvfb "$display" -screen 0 "${1}x${2}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  x_pid=$!
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY="$display"
  # Full screen is a request to the window manager: a small one that grants it.
  if command -v matchbox-window-manager >/dev/null 2>&1; then
    matchbox-window-manager -use_titlebar no >"$work/wm.log" 2>&1 &
    wm_pid=$!
    sleep 0.3
  fi
  shift 2
  local show=("$@")
  [ -n "${PERF_SHOW:-}" ] && show+=(--show "$PERF_SHOW")
  "$binary" "${show[@]}" "$game" >"$work/game.log" 2>&1 &
  game_pid=$!
  window=""
  for _ in $(seq 100); do
    window="$(xwininfo -root -tree 2>/dev/null | grep -aF '("ferrowind"' | awk '{print $1}' | head -1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { cat "$work/game.log" >&2; echo "perf: the game window did not appear" >&2; exit 1; }
}

stop_screen() {
  kill -TERM "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
  [ -n "${wm_pid:-}" ] && { kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; wm_pid=""; }
  kill "$x_pid" 2>/dev/null || true
  wait "$x_pid" 2>/dev/null || true
  x_pid=""
}

# full_screen WIDTH: waits until the window covers the screen.
full_screen() {
  for _ in $(seq 50); do
    local width
    width="$(xwininfo -id "$window" 2>/dev/null | awk '/Width:/ { print $2 }')"
    [ "$width" = "$1" ] && return 0
    sleep 0.1
  done
  echo "perf: the window did not cover the screen" >&2
  return 1
}

settle="${PERF_SETTLE:-22}"
run_screen 1280 1024
sleep "$settle"
echo "perf idle_cpu_window_pct $(cpu_pct "$game_pid" 5)"
awk '/VmHWM/ { printf "perf peak_rss_mb %.1f\n", $2 / 1024 }' "/proc/$game_pid/status"
stop_screen

for size in 1280x1024 3840x2160; do
  run_screen "${size%x*}" "${size#*x}" --fullscreen
  if full_screen "${size%x*}"; then
    sleep "$settle"
    echo "perf idle_cpu_fullscreen_${size}_pct $(cpu_pct "$game_pid" 5)"
  else
    echo "perf idle_cpu_fullscreen_${size}_pct n/a"
  fi
  stop_screen
done
