#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR); Release (-O2, no debug information) unless
# CMAKE_BUILD_TYPE says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-Release} >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
