#!/usr/bin/env bash
# Runs one libFuzzer target for a number of seconds, with its seed corpus when it has one.
set -euo pipefail
dir="$1"; name="$2"; seconds="$3"
root="$(cd "$(dirname "$0")/.." && pwd)"
prog="$dir/fuzz_$name"
[ -x "$prog" ] || { echo "fuzz: no target '$name' (have: $(cd "$dir" && ls fuzz_* 2>/dev/null | sed 's/^fuzz_//' | tr '\n' ' '))" >&2; exit 2; }
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
seeds=()
[ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
"$prog" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "${seeds[@]}"
