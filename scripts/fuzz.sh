#!/usr/bin/env bash
# Runs one libFuzzer target for SECONDS, or every target (NAME = all) within SECONDS in all: the budget is
# shared, so adding a target does not make the run longer. Targets run side by side, one per core
# (FERRO_JOBS), each from its seed corpus (fuzz/corpus/NAME/) and its kept regressions
# (fuzz/regressions/NAME/). Any sanitizer report, undefined behaviour included, ends a target as a crash
# does; the run exits non-zero when a target failed, with the input in the artifacts folder.
set -euo pipefail
dir="$1"; name="$2"; seconds="$3"
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${FERRO_JOBS:-$(nproc)}"

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

run_one() {
  local target="$1" seconds="$2" prog="$dir/fuzz_$1"
  [ -x "$prog" ] || { echo "fuzz: no target '$target' (have: $(cd "$dir" && ls fuzz_* 2>/dev/null | sed 's/^fuzz_//' | tr '\n' ' '))" >&2; return 2; }
  local corpus seeds=()
  corpus="$(mktemp -d)"
  for kind in corpus regressions; do
    [ -d "$root/fuzz/$kind/$target" ] && seeds+=("$root/fuzz/$kind/$target")
  done
  mkdir -p "$dir/artifacts"
  local log="$dir/artifacts/$target.log" status=0
  # -rss_limit_mb and -malloc_limit_mb: an input that makes a reader take more than a game picture
  # needs is a finding too. -max_len keeps the kept inputs that pass a size limit (1 MiB and more) from
  # making every mutation that large; the replay test runs them whole.
  "$prog" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=1536 -malloc_limit_mb=768 \
    -max_len=65536 \
    -artifact_prefix="$dir/artifacts/$target-" "$corpus" "${seeds[@]}" > "$log" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    echo "fuzz: $target ${seconds}s: $(grep -E '^stat::number_of_executed_units' "$log" | sed 's/.*: *//') runs"
  else
    tail -40 "$log" >&2
    echo "fuzz: $target failed; the input is in $dir/artifacts/, the whole log in $log" >&2
  fi
  rm -rf "$corpus"
  return $status
}

if [ "$name" != all ]; then
  run_one "$name" "$seconds"
  exit
fi

mapfile -t targets < <(cd "$dir" && ls fuzz_* | sed 's/^fuzz_//' | sort)
count=${#targets[@]}
[ "$count" -gt 0 ] || { echo "fuzz: no targets in $dir" >&2; exit 2; }
[ "$jobs" -gt "$count" ] && jobs=$count
# Each target's share of the wall-clock budget with `jobs` running at a time; at least 1 second.
each=$(( seconds * jobs / count ))
[ "$each" -ge 1 ] || each=1
echo "fuzz: $count targets, ${each}s each, $jobs at a time (${seconds}s in all)"
failed=0
running=0
for target in "${targets[@]}"; do
  run_one "$target" "$each" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
