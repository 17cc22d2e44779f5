#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, the replay of each fuzz target's
# corpus included (scripts/fuzz.sh runs them under the sanitizers, with Clang).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
