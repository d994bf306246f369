#!/usr/bin/env bash
# timedemo.sh — the intro as a time demo: plays the whole cinematic headless at 800 × 600
# on the software renderer (Mesa llvmpipe through SDL's offscreen driver) with a fixed
# frame time, from the story text to free flight, and prints the simulated time at
# which each step began, the frames per second, the engine's own CPU time per frame
# (goal: at most 0.3 ms), the load time and the peak memory (goal: at most 200 MB). The
# engine's CPU time comes from a second run in which the driver drops all drawing, so
# rasterisation does not count; a third run prints the frame profile (capture --profile),
# stage by stage.
# Usage: bench/timedemo.sh [build folder] [frame time in seconds], default build/release
# and 0.05 (the cinematic's 163 simulated seconds in about 3300 frames).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
dt=${2:-0.05}
source bench/capture-setup.sh

# Enough frames for a cinematic twice as long as today's; it stops once free flight begins.
frames=$(echo "scale=0; 400 / $dt" | bc -l)
run() { "$capture" --scene 1 --timedemo --until-phase 7 --frames "$frames" --dt "$dt" --size 800x600 "$@"; }
run > "$work/drawn"
run --null-driver > "$work/engine"
run --profile > "$work/profile"

fps=$(value "frames per second" 1 "$work/drawn")
mean=$(value "frames per second" 3 "$work/drawn")
engine=$(value "cpu per frame" 1 "$work/engine")
frame_ms=$(echo "1000 / $fps" | bc -l)
share=$(echo "100 * $engine / $frame_ms" | bc -l)

printf "intro time demo at 800x600 on the software renderer, %s s a frame\n" "$dt"
grep '^step' "$work/drawn" | sed 's/^/  /'
if ! grep -q '^step 7' "$work/drawn"; then
  echo "  the cinematic did not reach free flight" >&2
  exit 1
fi
printf "  %-34s %s\n" "frames" "$(value "frames  " 1 "$work/drawn")"
printf "  %-34s %10.1f median, %.1f mean\n" "frames per second" "$fps" "$mean"
memory=$(value "peak memory" 1 "$work/drawn")
verdict() { if [ "$(echo "$1" | bc -l)" = 1 ]; then echo "ok"; else echo "MISSED"; fi; }
printf "  %-34s %10.2f ms  (%.1f %% of the median frame)  goal <= 0.3 ms  %s\n" "engine CPU per frame (median)" \
  "$engine" "$share" "$(verdict "$engine <= 0.3")"
printf "  %-34s %10.3f s\n" "load" "$(value "load" 1 "$work/drawn")"
printf "  %-34s %10.1f MB  goal <= 200 MB  %s\n" "peak memory" "$memory" "$(verdict "$memory <= 200")"
sed -n '/^frame profile/,$ s/^/  /p' "$work/profile"
