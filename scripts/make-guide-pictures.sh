#!/usr/bin/env bash
# Draws the activation guide's pictures again (after the quick-action page, its texts or the
# file managers' look changed) into Lumeno/Resources: AppIcon.png, and in each language's
# folder (en.lproj, de.lproj) macos-active-step1.png, macos-active-step2.png and the animation
# macos-use.gif. Needs a configured build folder (default: build) and Debian's python3-pil for
# the animation.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target lumeno-guide-pictures
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
for language in en de; do
  mkdir -p "$frames/$language" "$root/Lumeno/Resources/$language.lproj"
  QT_QPA_PLATFORM=offscreen "$build/Lumeno/tools/lumeno-guide-pictures" "$frames/$language" "$language"
  cp "$frames/$language/macos-active-step1.png" "$frames/$language/macos-active-step2.png" \
    "$root/Lumeno/Resources/$language.lproj/"
  /usr/bin/python3 - "$frames/$language" "$root/Lumeno/Resources/$language.lproj/macos-use.gif" <<'PY'
import sys
from PIL import Image
folder, output = sys.argv[1], sys.argv[2]
names, times = [], []
for line in open(f"{folder}/use-frames.txt"):
    name, ms = line.split()
    names.append(name)
    times.append(int(ms))
# One palette for all frames, so the window does not flicker between them; it is made from
# the first and the last frame, which hold every colour the others show.
first = Image.open(f"{folder}/{names[0]}").convert("RGB")
last = Image.open(f"{folder}/{names[-1]}").convert("RGB")
both = Image.new("RGB", (first.width, first.height * 2))
both.paste(first, (0, 0))
both.paste(last, (0, first.height))
palette = both.quantize(colors=255, method=Image.Quantize.MEDIANCUT)
frames = [Image.open(f"{folder}/{n}").convert("RGB").quantize(palette=palette, dither=Image.Dither.NONE) for n in names]
frames[0].save(output, save_all=True, append_images=frames[1:], duration=times, loop=0, optimize=True)
PY
done
cp "$frames/en/AppIcon.png" "$root/Lumeno/Resources/"
echo "pictures written to $root/Lumeno/Resources"
