#!/usr/bin/env bash
# Runs two builds of resources_registry_bench side by side (for instance the
# previous commit's and this one's) and prints, per size, the median of each
# build's fastest-of-repetitions cost per resource and their ratio.
#
#   bench/resources_registry/compare.sh OLD_BINARY NEW_BINARY [ROUNDS]
#
# The builds alternate for ROUNDS rounds (default 5), old first then new first,
# so a slow spell of the shared machine falls on both. Ratio = new / old: below
# 1 is faster, about 1 is the same within noise.
set -euo pipefail
if [[ $# -lt 2 || "${1:-}" == "--help" || "${1:-}" == "-h" ]]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  [[ "${1:-}" == "--help" || "${1:-}" == "-h" ]] && exit 0 || exit 2
fi
old=$1 new=$2 rounds=${3:-5}
for b in "$old" "$new"; do
  [[ -x "$b" ]] || { echo "compare.sh: not an executable: $b" >&2; exit 2; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then order=("old:$old" "new:$new"); else order=("new:$new" "old:$old"); fi
  for entry in "${order[@]}"; do
    name=${entry%%:*} bin=${entry#*:}
    "$bin" --benchmark_format=json >"$out/$name.$i.json" 2>/dev/null
  done
done
python3 - "$out" "$rounds" <<'PY'
import json, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
best = {"old": {}, "new": {}}
for name in best:
    for i in range(rounds):
        with open(f"{out}/{name}.{i}.json") as f:
            runs = json.load(f)["benchmarks"]
        fastest = {}
        for r in runs:
            if r.get("run_type") != "iteration":
                continue
            size = r["name"].split("/", 1)[1].split("/repeats")[0]
            v = r["ns_per_res"] * 1e9
            fastest[size] = min(v, fastest.get(size, v))
        for size, v in fastest.items():
            best[name].setdefault(size, []).append(v)
print(f"cost per resource, median over {rounds} rounds of the fastest repetition (ns):")
print(f"  {'size':<14}{'old':>9}{'new':>9}  new/old")
for size in sorted(best["old"], key=lambda s: [int(x) for x in s.split("/")]):
    o = statistics.median(best["old"][size])
    n = statistics.median(best["new"].get(size, [float("nan")]))
    print(f"  {size:<14}{o:9.0f}{n:9.0f}  {n / o:.2f}x")
PY
