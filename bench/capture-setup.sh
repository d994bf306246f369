# capture-setup.sh — what the scene benchmarks share, sourced by flight.sh and
# timedemo.sh with $build set: checks that the capture tool and the data archive are
# built, enters the run folder on the software renderer with a scratch folder in
# $work, and gives value KEY N FILE, the N-th word after a line's leading KEY.
capture=$build/bin/capture
if [ ! -x "$capture" ] || [ ! -f "$build/run/Brakewater!.dat" ]; then
  echo "missing $capture or the data archive: build $build first (./run.sh or cmake --build)" >&2
  exit 1
fi
capture=$(realpath "$capture")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build/run"
export LIBGL_ALWAYS_SOFTWARE=1

value() { awk -v key="$1" -v n="$2" 'index($0, key) == 1 { split(substr($0, length(key) + 1), f, " "); print f[n] }' "$3"; }
