#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, the replay of each fuzz target's
# corpus included (scripts/fuzz.sh runs them under the sanitizers, with Clang). The run fails
# when a test changed anything in the home of the person running it, or in the guard home the
# tests are started with (scripts/home-guard.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/home-guard.sh "$BUILD_DIR/test-home" -- \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)"
