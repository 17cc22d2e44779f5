#!/usr/bin/env bash
# Draws the activation guide's pictures again (after the quick-action page or the file
# managers' look changed) into Lumeno/Resources: AppIcon.png, macos-active-step1.png,
# macos-active-step2.png and the animation macos-use.gif. Needs a configured build folder
# (default: build) and Debian's python3-pil for the animation.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target lumeno-guide-pictures
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
QT_QPA_PLATFORM=offscreen "$build/Lumeno/tools/lumeno-guide-pictures" "$frames"
cp "$frames/AppIcon.png" "$frames/macos-active-step1.png" "$frames/macos-active-step2.png" "$root/Lumeno/Resources/"
/usr/bin/python3 - "$frames" "$root/Lumeno/Resources/macos-use.gif" <<'PY'
import sys
from PIL import Image
folder, output = sys.argv[1], sys.argv[2]
names, times = [], []
for line in open(f"{folder}/use-frames.txt"):
    name, ms = line.split()
    names.append(name)
    times.append(int(ms))
# One palette for all frames, so the window does not flicker between them.
first = Image.open(f"{folder}/{names[0]}").convert("RGB")
palette = first.quantize(colors=255, method=Image.Quantize.MEDIANCUT)
frames = [Image.open(f"{folder}/{n}").convert("RGB").quantize(palette=palette, dither=Image.Dither.NONE) for n in names]
frames[0].save(output, save_all=True, append_images=frames[1:], duration=times, loop=0, optimize=True)
PY
echo "pictures written to $root/Lumeno/Resources"
