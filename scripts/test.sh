#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then, where Clang is present, runs
# each fuzz target over its corpus once (a few seconds, no new fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
if command -v clang++ >/dev/null 2>&1; then
  bash scripts/fuzz.sh
fi
