#!/usr/bin/env bash
# The sample game at 720x1280, headless on the software rasterizer: frames per
# second of the player's own frame-time line, and the peak resident memory of a
# rendered run against the same run with --no-render (the player without the
# renderer's work and memory; the difference is the renderer's cost). Runs
# are interleaved, five of each; medians are compared.
#
#   bash bench/render_game/run.sh [build-dir]     (default build/default)
#
# The last line is the ratio line. Exit code 1 when the rendered game runs
# below 30 frames per second (the target for the software rasterizer) or a run
# fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/default}
player=$build/app/player/player
game=$build/sample-game
[ -x "$player" ] && [ -d "$game" ] || { echo "render_game: build the player and game_package in $build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=300

run() {  # run <label> <extra args...>: prints "<mean ms> <peak KiB>"
  local label=$1; shift
  /usr/bin/time -f '%M' -o "$work/rss" "$player" "$game" --frames $frames --persistent "$work/p_$label" "$@" \
    > "$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }
  local mean
  mean=$(sed -n 's/.*frame time mean \([0-9.]*\) ms.*/\1/p' "$work/out" | tail -1)
  echo "$mean $(tail -1 "$work/rss")"
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: > "$work/r_mean"; : > "$work/r_rss"; : > "$work/n_mean"; : > "$work/n_rss"
for i in 1 2 3 4 5; do
  read -r m r < <(run rendered)
  echo "$m" >> "$work/r_mean"; echo "$r" >> "$work/r_rss"
  read -r m r < <(run bare --no-render)
  echo "$m" >> "$work/n_mean"; echo "$r" >> "$work/n_rss"
done
rm=$(median < "$work/r_mean"); rr=$(median < "$work/r_rss")
nm=$(median < "$work/n_mean"); nr=$(median < "$work/n_rss")
fps=$(awk -v m="$rm" 'BEGIN {printf "%.1f", 1000 / m}')
echo "rendered: frame time $rm ms ($fps fps), peak RSS $rr KiB (medians of 5, $frames frames, 720x1280)"
echo "--no-render: frame time $nm ms, peak RSS $nr KiB"
ok=$(awk -v f="$fps" 'BEGIN {print (f >= 30) ? "met" : "MISSED"}')
echo "ratio: rendered/no-render frame time $(awk -v a="$rm" -v b="$nm" 'BEGIN {printf "%.2f", a / b}'), renderer memory $(( (rr - nr) / 1024 )) MiB, $fps fps (target >= 30): $ok"
[ "$ok" = met ]
