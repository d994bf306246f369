#!/usr/bin/env bash
# compare-lua.sh — runs the same programs in Small (compiled with sc, run with smallrun)
# and in Lua 5.4, and prints each processor time and the ratio Lua time / Small time
# (above 1 means the Small machine is faster). Usage: bench/compare-lua.sh [build folder],
# default build/release (./run.sh builds it). Needs lua5.4 (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
sc=$build/run/sc
run=$build/run/smallrun
if [ ! -x "$sc" ] || [ ! -x "$run" ]; then
  echo "missing $sc or $run: build the targets sc and smallrun in $build first" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Processor time (user + system) of "$@", best of three runs, so that other work on
# the machine does not count; the output of the last run goes to $work/out.
seconds() {
  local best="" t
  for _ in 1 2 3; do
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" > "$work/out"
    t=$(awk '{ print $1 + $2 }' "$work/time")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

printf "%-8s %10s %10s %8s  %s\n" program small lua ratio output
for name in fib sieve loop floats; do
  (cd "$work" && "$OLDPWD/$sc" "$OLDPWD/bench/scripts/$name.sma" > /dev/null)
  small=$(seconds "$run" "$work/$name.amx")
  smallOut=$(tr -d '\n' < "$work/out")
  lua=$(seconds lua5.4 "bench/scripts/$name.lua")
  luaOut=$(tr -d '\n' < "$work/out")
  printf "%-8s %9.2fs %9.2fs %8.2f  %s / %s\n" "$name" "$small" "$lua" "$(echo "if ($small > 0) $lua / $small else 0" | bc -l)" \
    "$smallOut" "$luaOut"
done
