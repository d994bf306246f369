#!/usr/bin/env bash
# peer-ratio.sh — the fly-through's frame rate against the peer engine's on the same lap
# (the peer's side-by-side.sh: alternating runs presenting to one Xvfb display, Mesa's
# software renderer), at 800 × 600 and 1280 × 1024, and the ratios ours / peer against
# the goal of at least 1.1 over the lap and over its first half. With a second build
# folder, that build is run in the same rounds too, for before and after figures.
# With --no-reflection our builds draw the sea opaque and no mirrored image, as the peer
# does: the rest of the frame set against the peer's (the goal does not apply to it).
# Usage: bench/peer-ratio.sh [--no-reflection] PEER_FOLDER [build folder]
#                            [before build folder] [rounds]
#   PEER_FOLDER holds side-by-side.sh (needs libirrlicht-dev); build default build/release;
#   rounds default 3. Run it on an idle machine: it prints the load average it started at.
set -euo pipefail
reflection=yes
if [ "${1:-}" = --no-reflection ]; then
  reflection=no
  shift
fi
peer=$(realpath "$1")
cd "$(dirname "$0")/.."
build=$(realpath "${2:-build/release}")
before=${3:+$(realpath "$3")}
rounds=${4:-3}
for b in "$build" ${before:+"$before"}; do
  if [ ! -x "$b/bin/capture" ] || [ ! -f "$b/run/Brakewater!.dat" ]; then
    echo "missing $b/bin/capture or the data archive: build $b first" >&2
    exit 1
  fi
done
# The capture tool that side-by-side.sh runs, given --no-reflection when asked.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
capture_of() {
  if [ "$reflection" = yes ]; then
    echo "$1/bin/capture"
    return
  fi
  local wrapper
  wrapper=$(mktemp "$work/capture.XXXXXX")
  printf '#!/usr/bin/env bash\nexec %q --no-reflection "$@"\n' "$1/bin/capture" > "$wrapper"
  chmod +x "$wrapper"
  echo "$wrapper"
}
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$reflection" = yes ] || echo "without the reflection (--no-reflection): figures for reference, not the goal"
status=0
for size in 800x600 1280x1024; do
  for b in ${before:+"$before"} "$build"; do
    echo "== $size, $b"
    out=$(bash "$peer/side-by-side.sh" "$b/run" "$(capture_of "$b")" "$rounds" "$size")
    echo "$out"
    [ "$b" = "$build" ] || continue
    read -r lap half < <(echo "$out" | sed -nE 's/^ratio ours\/peer: lap ([0-9.]+), first half ([0-9.]+).*/\1 \2/p')
    if [ "$reflection" = no ]; then
      echo "-- $size: ours/peer lap ${lap:-?}, first half ${half:-?}, without the reflection (for reference)"
      continue
    fi
    verdict=ok
    if [ -z "$lap" ] || [ "$(echo "$lap < 1.1 || $half < 1.1" | bc -l)" = 1 ]; then verdict=MISSED; status=1; fi
    echo "-- $size: ours/peer lap ${lap:-?}, first half ${half:-?} (goal >= 1.1 both) $verdict"
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
