#!/usr/bin/env bash
# Runs every benchmark program in DIR (optionally only benchmarks matching FILTER) and prints, at the end,
# one line per comparison: "ratio NAME VALUE" = our time / the reference's time, both measured in this run
# (the fastest of five repetitions each).
# A benchmark pairs with its reference by name: BM_Foo/args is compared with BM_Foo_Ref/args; names say
# what is compared (BM_Ours_vs_reference_data, see bench/README.md).
# Each program runs pinned to one core (FERRO_BENCH_CPU, else the last one this process may use) so that
# both sides of a pair see the same core and caches on a shared machine.
set -euo pipefail
dir="$1"; filter="${2:-}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
pin=()
if command -v taskset >/dev/null 2>&1; then
  cpu="${FERRO_BENCH_CPU:-$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' | tail -1 | sed 's/.*-//')}"
  pin=(taskset -c "$cpu")
fi
shopt -s nullglob
for prog in "$dir"/bench_*; do
  [ -x "$prog" ] || continue
  name="$(basename "$prog")"
  # Repetitions of all benchmarks interleaved in random order, so that both sides of a pair meet the same
  # conditions; the fastest repetition of each counts (others' load on the machine only ever adds time).
  args=(--benchmark_out="$out/$name.json" --benchmark_out_format=json --benchmark_repetitions=5
        --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true)
  [ -n "$filter" ] && args+=(--benchmark_filter="$filter")
  "${pin[@]}" "$prog" "${args[@]}"
done
if [ -n "$filter" ] && ! find "$out" -name '*.json' -size +0 -print -quit | grep -q .; then
  echo "bench: no benchmark matches $filter" >&2
  exit 1
fi
python3 - "$out" <<'PY'
import json, sys, os, glob
times = {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    # A program none of whose benchmarks matched the filter leaves an empty file.
    if os.path.getsize(path) == 0:
        continue
    with open(path) as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        times[name] = min(times.get(name, float("inf")), b["real_time"])
for name, t in sorted(times.items()):
    base, _, args = name.partition("/")
    if base.endswith("_Ref"):
        continue
    ref = base + "_Ref" + ("/" + args if args else "")
    if ref in times and times[ref] > 0:
        label = name[3:] if name.startswith("BM_") else name
        print(f"ratio {label} {t / times[ref]:.3f}")
PY
