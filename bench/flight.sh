#!/usr/bin/env bash
# flight.sh — the fly-through benchmark: flies a fixed path over the islands at 800 × 600
# on the software renderer (Mesa llvmpipe through SDL's offscreen driver) and prints the
# frames per second, the engine's own CPU time per frame, the time to load the scene
# and the peak memory, each against its goal. The engine's CPU time is measured in a
# second run in which the driver drops all drawing, so rasterisation does not count; a
# third run prints the frame profile (capture --profile): where the frame's time goes,
# stage by stage.
# Usage: bench/flight.sh [build folder] [frames], default build/release and 3600
# (the whole 60-second lap at 60 frames a second). ./run.sh builds build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
frames=${2:-3600}
source bench/capture-setup.sh

"$capture" --scene 2 --path --frames "$frames" --size 800x600 --timedemo > "$work/drawn"
"$capture" --scene 2 --path --frames "$frames" --size 800x600 --timedemo --null-driver > "$work/engine"
"$capture" --scene 2 --path --frames "$frames" --size 800x600 --profile > "$work/profile"

fps=$(value "frames per second" 1 "$work/drawn")
load=$(value "load" 1 "$work/drawn")
memory=$(value "peak memory" 1 "$work/drawn")
engine=$(value "cpu per frame" 1 "$work/engine")
frame_ms=$(echo "1000 / $fps" | bc -l)
share=$(echo "100 * $engine / $frame_ms" | bc -l)

verdict() { if [ "$(echo "$1" | bc -l)" = 1 ]; then echo "ok"; else echo "MISSED"; fi; }
printf "fly-through at 800x600, %s frames on the software renderer\n" "$frames"
printf "  %-34s %10.1f   goal >= 90     %s\n" "frames per second (median)" "$fps" "$(verdict "$fps >= 90")"
printf "  %-34s %10.2f ms  (%.1f %% of the frame)  goal <= 0.3 ms and 5 %%  %s\n" "engine CPU per frame (median)" \
  "$engine" "$share" "$(verdict "$engine <= 0.3 && $share <= 5")"
printf "  %-34s %10.3f s   goal <= 1 s    %s\n" "load" "$load" "$(verdict "$load <= 1")"
printf "  %-34s %10.1f MB  goal <= 200 MB %s\n" "peak memory" "$memory" "$(verdict "$memory <= 200")"
sed 's/^/  /' "$work/profile"
