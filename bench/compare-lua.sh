#!/usr/bin/env bash
# compare-lua.sh — runs the same programs in Small (compiled with sc, run with smallrun)
# and in Lua 5.4, and prints each processor time and the ratio Lua time / Small time
# (above 1 means the Small machine is faster) next to the goal for the program: 2.0
# for integer programs, 1.0 for float programs.
#
#   bench/compare-lua.sh [build folder] [runs]   median processor time of `runs` runs
#                                                (default 5), Small and Lua alternating
#   bench/compare-lua.sh --callgrind [build folder]
#                                                instructions executed, counted once by
#                                                valgrind's callgrind: the same comparison
#                                                without the noise of a loaded machine
#
# The build folder defaults to build/release (./run.sh builds it; the targets sc and
# smallrun are enough). Needs lua5.4, bc and valgrind (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=time
if [ "${1:-}" = --callgrind ]; then
  mode=callgrind
  shift
fi
build=${1:-build/release}
runs=${2:-5}
if [ ! -x "$build/run/sc" ] || [ ! -x "$build/run/smallrun" ]; then
  echo "missing $build/run/sc or $build/run/smallrun: build the targets sc and smallrun in $build first" >&2
  exit 1
fi
sc=$(cd "$build/run" && pwd)/sc
run=$(cd "$build/run" && pwd)/smallrun
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Program and kind: integer programs must run at least twice as fast as in Lua, float
# programs at least as fast.
programs=(fib:int sieve:int loop:int divmod:int arrays:int sort:int strings:int floats:float mandel:float)

# Processor time (user + system) of one run of "$@"; its output goes to $work/out.
seconds() {
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" > "$work/out"
  awk '{ print $1 + $2 }' "$work/time"
}

# Instructions executed by "$@" under callgrind; its output goes to $work/out.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" > "$work/out" 2> "$work/valgrind"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/valgrind"
}

median() {
  printf "%s\n" "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

if [ "$mode" = time ]; then
  echo "median processor time of $runs runs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  printf "%-8s %9s %9s %7s %5s  %s\n" program small lua ratio goal output
else
  echo "instructions executed (callgrind)"
  printf "%-8s %14s %14s %7s %5s  %s\n" program small lua ratio goal output
fi
for entry in "${programs[@]}"; do
  name=${entry%%:*}
  goal=2.0
  [ "${entry##*:}" = float ] && goal=1.0
  (cd "$work" && "$sc" "$OLDPWD/bench/scripts/$name.sma" > /dev/null)
  if [ "$mode" = time ]; then
    smallTimes=() luaTimes=()
    for ((i = 0; i < runs; i++)); do
      smallTimes+=("$(seconds "$run" "$work/$name.amx")")
      smallOut=$(tr -d '\n' < "$work/out")
      luaTimes+=("$(seconds lua5.4 "bench/scripts/$name.lua")")
      luaOut=$(tr -d '\n' < "$work/out")
    done
    small=$(median "${smallTimes[@]}")
    lua=$(median "${luaTimes[@]}")
    format="%-8s %8.2fs %8.2fs %7.2f %5s  %s / %s\n"
  else
    small=$(instructions "$run" "$work/$name.amx")
    smallOut=$(tr -d '\n' < "$work/out")
    lua=$(instructions lua5.4 "bench/scripts/$name.lua")
    luaOut=$(tr -d '\n' < "$work/out")
    format="%-8s %14d %14d %7.2f %5s  %s / %s\n"
  fi
  # shellcheck disable=SC2059
  printf "$format" "$name" "$small" "$lua" "$(echo "if ($small > 0) $lua / $small else 0" | bc -l)" "$goal" \
    "$smallOut" "$luaOut"
done
