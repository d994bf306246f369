#!/usr/bin/env bash
# lap-pictures.sh — the same-picture check for work on the renderer: writes twenty frames
# along the fly-through lap (every 180th of 3600, seeded, 800 × 600, software renderer)
# into a folder, and with a second folder given compares them frame by frame (PSNR in
# dB, ImageMagick's compare) against a goal of at least 40 dB each.
# Usage: bench/lap-pictures.sh OUT_FOLDER [BEFORE_FOLDER] [build folder]
#   e.g. on the old commit: bench/lap-pictures.sh /tmp/before
#        on the new one:    bench/lap-pictures.sh /tmp/after /tmp/before
set -euo pipefail
out=$(realpath -m "$1")
before=${2:+$(realpath "$2")}
cd "$(dirname "$0")/.."
build=${3:-build/release}
source bench/capture-setup.sh
mkdir -p "$out"
"$capture" --scene 2 --path --frames 3600 --size 800x600 --seed 1 --every "180:$out/f%04d.png" > /dev/null
[ -n "$before" ] || { echo "wrote $(ls "$out" | wc -l) frames to $out"; exit 0; }
worst=inf; failed=0
for a in "$before"/f*.png; do
  name=$(basename "$a")
  # compare prints the metric on stderr and exits 1 when the pictures differ at all.
  p=$(compare -metric PSNR "$a" "$out/$name" null: 2>&1 || true)
  ok=ok
  if [ "$p" != inf ] && [ "$(echo "$p < 40" | bc -l)" = 1 ]; then ok=CHANGED; failed=1; fi
  printf "  %-10s %10s dB  %s\n" "$name" "$p" "$ok"
  if [ "$worst" = inf ] || { [ "$p" != inf ] && [ "$(echo "$p < $worst" | bc -l)" = 1 ]; }; then worst=$p; fi
done
echo "lowest PSNR: $worst dB (goal >= 40 dB on every frame)"
exit $failed
