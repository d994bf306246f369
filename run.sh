#!/usr/bin/env bash
# Installs what is missing, builds in Release (which lays out build/release/run:
# the program, the data archive, include/ and example scripts) and starts the demo there.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release
cd build/release/run
exec ./brakewater "$@"
