#!/usr/bin/env bash
# Installs what is missing, builds, runs the quick action on the sample images, then shows
# what the general pasteboard holds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
rivelle="$BUILD_DIR/Lumeno.app/Contents/PlugIns/Rivelle.appex/Contents/MacOS/Rivelle"
pasteboard="$BUILD_DIR/System/AppKit/Tools/corvale-pasteboard"

shopt -s nullglob
images=(samples/*.png samples/*.jpg samples/*.gif samples/*.webp samples/*.tiff samples/*.bmp)
echo "Quick action on: ${images[*]}"
status=0
"$rivelle" "${images[@]}" || status=$?
echo "Quick action exit status: $status"
echo
echo "The general pasteboard now holds:"
"$pasteboard" list
