#!/usr/bin/env bash
# soak.sh — the fly-through's memory over many laps: flies the benchmark path lap after
# lap with the real software driver (Mesa llvmpipe through SDL's offscreen driver) at a
# small size, prints the resident memory and the heap in use at the end of every lap,
# and the growth after the first lap against its goal (at most 2 MB): a frame that keeps
# what it allocates shows up here long before it runs out of memory.
# Usage: bench/soak.sh [build folder] [laps] [size], default build/release, 8 laps and
# 320x240. A lap is 3600 frames of 1/60 s. ./run.sh builds build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
laps=${2:-8}
size=${3:-320x240}
source bench/capture-setup.sh

lap=3600
"$capture" --scene 2 --path --frames $((laps * lap)) --size "$size" --resident "$lap" > "$work/soak"

printf "fly-through soak at %s, %s laps of %s frames on the software renderer\n" "$size" "$laps" "$lap"
# The heap in use beside the resident size: a leak climbs in both, lap after lap; freed
# memory the heap keeps for the next frame (the driver's binning memory at the heaviest
# frame yet) raises only the resident size.
echo "            resident     heap in use"
awk -v lap="$lap" '/^resident after frame/ {
  sub(":", "", $4); heap = ($9 == "use") ? sprintf("%10.1f MB", $10) : "         ?"
  printf "  lap %-3d %10.1f MB  %s\n", $4 / lap, $5, heap }' "$work/soak"
first=$(awk '/^resident after frame/ { print $5; exit }' "$work/soak")
last=$(awk '/^resident after frame/ { v = $5 } END { print v }' "$work/soak")
if [ -z "$first" ] || [ -z "$last" ]; then
  echo "  no resident memory reported" >&2
  exit 1
fi
growth=$(echo "$last - $first" | bc -l)
verdict=MISSED
[ "$(echo "$growth <= 2" | bc -l)" = 1 ] && verdict=ok
printf "  %-34s %10.1f MB  goal <= 2 MB  %s\n" "growth after the first lap" "$growth" "$verdict"
awk '/^resident after frame/ && $9 == "use" { n++; if (n > 1) { if (lo == "" || $10 < lo) lo = $10; if ($10 > hi) hi = $10 } }
  END { if (n > 2) printf "  %-34s %10.1f to %.1f MB after laps 2 to %d\n", "heap in use", lo, hi, n }' "$work/soak"
