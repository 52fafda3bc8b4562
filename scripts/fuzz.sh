#!/usr/bin/env bash
# Runs one libFuzzer target (or every target, NAME = all) for a number of seconds each, with its seed
# corpus when it has one. Exits non-zero when a target finds a crash.
set -euo pipefail
dir="$1"; name="$2"; seconds="$3"
root="$(cd "$(dirname "$0")/.." && pwd)"

run_one() {
  local target="$1" prog="$dir/fuzz_$1"
  [ -x "$prog" ] || { echo "fuzz: no target '$target' (have: $(cd "$dir" && ls fuzz_* 2>/dev/null | sed 's/^fuzz_//' | tr '\n' ' '))" >&2; return 2; }
  local corpus seeds=()
  corpus="$(mktemp -d)"
  [ -d "$root/fuzz/corpus/$target" ] && seeds=("$root/fuzz/corpus/$target")
  echo "fuzz: $target for ${seconds}s"
  local status=0
  mkdir -p "$dir/artifacts"
  local log="$dir/artifacts/$target.log"
  "$prog" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" \
    "$corpus" "${seeds[@]}" > "$log" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    grep -E "^stat::number_of_executed_units" "$log" | sed "s/^/fuzz: $target /"
  else
    tail -40 "$log" >&2
    echo "fuzz: $target failed; the input is in $dir/artifacts/, the whole log in $log" >&2
  fi
  rm -rf "$corpus"
  return $status
}

if [ "$name" = all ]; then
  failed=0
  for prog in "$dir"/fuzz_*; do
    run_one "$(basename "$prog" | sed 's/^fuzz_//')" || failed=1
  done
  exit $failed
fi
run_one "$name"
