#!/usr/bin/env bash
# run-fuzzers.sh BUILD_DIR SECONDS — runs every fuzzer of BUILD_DIR/fuzz for SECONDS each,
# starting from its seed corpus in tests/fuzz/corpus/<name> when there is one.
# Undefined behaviour stops a fuzzer as a crash does. The input that made a fuzzer fail
# is kept in BUILD_DIR/fuzz-findings/<name>/, beside the fuzzer's whole output
# (<name>.log); its path and the first lines of the report are printed. The run fails
# when a fuzzer failed, or when there was no fuzzer to run.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
findings="$build/fuzz-findings"
shopt -s nullglob
count=0
failed=()
for fuzzer in "$build"/fuzz/*_fuzz; do
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  seeds=()
  [ -d "$root/tests/fuzz/corpus/$name" ] && seeds=("$root/tests/fuzz/corpus/$name")
  mkdir -p "$findings/$name"
  log="$findings/$name.log"
  echo "== $name (${seconds}s)"
  status=0
  (cd "$work" && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$findings/$name/" "$work" "${seeds[@]}" >"$log" 2>&1) || status=$?
  rm -rf "$work"
  count=$((count + 1))
  if [ "$status" -eq 0 ]; then
    grep "^Done " "$log" | tail -n 1 || true
    continue
  fi
  failed+=("$name")
  echo "!! $name failed (exit status $status); its output: $log"
  grep -o "Test unit written to .*" "$log" | sed 's/^Test unit written to /   input kept: /' || true
  # The report: from its first line (a sanitizer's or libFuzzer's), a screenful.
  first=$(grep -n -m 1 -E "runtime error|ERROR: |libFuzzer: " "$log" | cut -d: -f1 || true)
  sed -n "${first:-1},$((${first:-1} + 14))p" "$log" | sed 's/^/   /'
done
echo "fuzzers run: $count"
if [ "$count" -eq 0 ]; then
  echo "no fuzzer in $build/fuzz: build the fuzzers target first" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzers that failed: ${failed[*]} (inputs in $findings)" >&2
  exit 1
fi
