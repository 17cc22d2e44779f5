#!/usr/bin/env bash
# Builds the fuzz targets with Clang, libFuzzer and the sanitizers into build-fuzz/ (or
# $FUZZ_BUILD_DIR), then, for each target (all of fuzz/*Fuzz.cpp, or those named):
#   scripts/fuzz.sh                  runs it over its corpus, tests/fixtures/fuzz/<target>/,
#                                    once per input and no new fuzzing (what CI does);
#   scripts/fuzz.sh SECONDS [T...]   fuzzes it for SECONDS, starting from that corpus. New
#                                    inputs go to build-fuzz/corpus/<target>/, crashes to
#                                    build-fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}

bash scripts/install-deps.sh
# Clang and its sanitizer runtimes come only with this script; the main build is g++.
if ! command -v clang++ >/dev/null 2>&1 || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev
fi
seconds=${1:-0}
shift || true

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVALE_BUILD_FUZZ=ON \
  -DCORVALE_BUILD_TESTS=OFF -DCORVALE_BUILD_BENCH=OFF >/dev/null
# Only the compiler's complaints show; a failed build stops here (pipefail).
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target corvale_fuzz | { grep -v '^\[' || true; }

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/*Fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
  program="$BUILD_DIR/fuzz/$target"
  corpus="tests/fixtures/fuzz/$target"
  options=(-timeout=10 -rss_limit_mb=2048)
  [ -f "fuzz/$target.dict" ] && options+=("-dict=fuzz/$target.dict")
  if [ "$seconds" = 0 ]; then
    log="$BUILD_DIR/$target.log"
    if "$program" "${options[@]}" -runs=0 "$corpus" >"$log" 2>&1; then
      echo "$target: $(find "$corpus" -type f | wc -l) inputs, no fault"
    else
      echo "$target: FAULT over its corpus"; tail -n 40 "$log"; status=1
    fi
  else
    mkdir -p "$BUILD_DIR/corpus/$target" "$BUILD_DIR/crashes/$target"
    "$program" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$BUILD_DIR/crashes/$target/" "$BUILD_DIR/corpus/$target" "$corpus" || status=1
  fi
done
exit $status
