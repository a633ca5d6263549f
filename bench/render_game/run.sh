#!/usr/bin/env bash
# The sample game at 720x1280, headless on the software rasterizer, against the
# same run before the renderer: the player with --no-render (its frames run
# without being drawn, and the renderer's memory is never taken). Frames per
# second from the player's own frame-time line, and the peak resident memory
# of each run; the differences are the renderer's cost. The runs are
# interleaved in pairs whose order alternates, so a change in machine load
# touches both sides alike; medians are compared.
#
#   bash bench/render_game/run.sh [--smoke] [build-dir]   (default build/default)
#
# --smoke: one short pair, no verdict (the default test run's check that the
# benchmark still works). The last line is the ratio line. Exit code 1 when
# the rendered game runs below 30 frames per second (the target for the
# software rasterizer), 2 when a run fails.
set -euo pipefail
smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
case "${1:-}" in -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0;; esac
cd "$(dirname "$0")/../.."
build=${1:-build/default}
player=$build/app/player/player
game=$build/sample-game
[ -x "$player" ] && [ -d "$game" ] || { echo "render_game: build the player and game_package in $build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $smoke = 1 ]; then frames=30; pairs=1; else frames=300; pairs=5; fi

run() {  # run <label> <extra args...>: appends "<mean ms> <peak KiB>" to $work/<label>
  local label=$1; shift
  rm -rf "$work/p_$label"
  /usr/bin/time -f '%M' -o "$work/rss" "$player" "$game" --frames $frames --persistent "$work/p_$label" "$@" \
    > "$work/out" 2>&1 || { cat "$work/out" >&2; echo "render_game: the $label run failed" >&2; exit 2; }
  local mean
  mean=$(sed -n 's/.*frame time mean \([0-9.]*\) ms.*/\1/p' "$work/out" | tail -1)
  [ -n "$mean" ] || { cat "$work/out" >&2; echo "render_game: no frame-time line from the $label run" >&2; exit 2; }
  echo "$mean $(tail -1 "$work/rss")" >> "$work/$label"
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: > "$work/rendered"; : > "$work/bare"
for ((i = 1; i <= pairs; i++)); do
  if ((i % 2)); then run rendered; run bare --no-render; else run bare --no-render; run rendered; fi
done
rm=$(cut -d' ' -f1 "$work/rendered" | median); rr=$(cut -d' ' -f2 "$work/rendered" | median)
nm=$(cut -d' ' -f1 "$work/bare" | median); nr=$(cut -d' ' -f2 "$work/bare" | median)
fps=$(awk -v m="$rm" 'BEGIN {printf "%.1f", 1000 / m}')
echo "rendered: frame time $rm ms ($fps fps), peak RSS $rr KiB (medians of $pairs, $frames frames, 720x1280)"
echo "before the renderer (--no-render): frame time $nm ms, peak RSS $nr KiB"
ratio=$(awk -v a="$rm" -v b="$nm" 'BEGIN {printf "%.2f", a / b}')
cost="renderer cost $(awk -v a="$rm" -v b="$nm" 'BEGIN {printf "%.2f", a - b}') ms a frame, $(( (rr - nr) / 1024 )) MiB"
if [ $smoke = 1 ]; then
  echo "ratio: rendered/before-the-renderer frame time $ratio, $cost, $fps fps (smoke run, no verdict)"
  exit 0
fi
ok=$(awk -v f="$fps" 'BEGIN {print (f >= 30) ? "met" : "MISSED"}')
echo "ratio: rendered/before-the-renderer frame time $ratio, $cost, $fps fps (target >= 30): $ok"
[ "$ok" = met ] || exit 1
