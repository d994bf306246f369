#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test headless (SDL offscreen + Mesa, Xvfb for the dialog and end-to-end
# runs), then runs each fuzzer briefly.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBW_SANITIZE=ON -DBW_BENCH=OFF
cmake --build build/asan
(cd build/asan && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j2)

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBW_FUZZ=ON -DBW_BENCH=OFF
cmake --build build/fuzz --target fuzzers
scripts/run-fuzzers.sh build/fuzz "${BW_FUZZ_SECONDS:-10}"
