#!/usr/bin/env bash
# run-fuzzers.sh BUILD_DIR SECONDS — runs every fuzzer of BUILD_DIR/fuzz for SECONDS each,
# starting from its seed corpus in tests/fuzz/corpus/<name> when there is one.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
count=0
for fuzzer in "$build"/fuzz/*_fuzz; do
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  seeds=()
  [ -d "$root/tests/fuzz/corpus/$name" ] && seeds=("$root/tests/fuzz/corpus/$name")
  echo "== $name (${seconds}s)"
  (cd "$work" && ASAN_OPTIONS=detect_leaks=0 "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -print_final_stats=0 "$work" "${seeds[@]}" 2>&1 | tail -n 3)
  rm -rf "$work"
  count=$((count + 1))
done
echo "fuzzers run: $count"
