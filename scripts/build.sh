#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR); Release (-O2, no debug information) unless
# CMAKE_BUILD_TYPE says otherwise. Extra arguments are the targets to build (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# A build folder another account made (an earlier run with sudo) cannot take this account's
# build, nor the install's record of what it put where.
if [ -e "$BUILD_DIR" ] && [ "$(stat -c %u "$BUILD_DIR")" != "$(id -u)" ]; then
  echo "build: $BUILD_DIR belongs to $(stat -c %U "$BUILD_DIR"), not to you ($(id -un)); an earlier run as" \
       "another user made it. Remove it (sudo rm -rf $BUILD_DIR) and run this again as yourself." >&2
  exit 1
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-Release} >/dev/null
targets=()
(($#)) && targets=(--target "$@")
cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
