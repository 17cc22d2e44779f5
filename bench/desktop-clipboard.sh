#!/usr/bin/env bash
# The desktop clipboard as a user meets it: from starting the quick action to another
# application reading the image back, against the command-line clipboard tool doing the same
# (`xclip -i`, then `xclip -o`), in one run. Before each run another client takes the
# clipboard, so no owner of an earlier run serves the answer.
#
#   bash bench/desktop-clipboard.sh [build-dir]     (default: build)
#
# Needs hyperfine, xclip, Xvfb (started when DISPLAY is unset) and the vips command.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
source "$SRC/bench/samples.sh"
BUILD=$(cd "${1:-build}" && pwd)
RIVELLE="$BUILD/Lumeno.app/Contents/PlugIns/Rivelle.appex/Contents/MacOS/Rivelle"
RUNS=${RUNS:-15}
for tool in hyperfine xclip vips Xvfb; do
  command -v "$tool" >/dev/null || { echo "desktop-clipboard: $tool is missing" >&2; exit 2; }
done
[ -x "$RIVELLE" ] || { echo "desktop-clipboard: build first ($RIVELLE is missing)" >&2; exit 2; }

WORK=$(mktemp -d /tmp/corvale-clipboard-XXXXXX)
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
start_xvfb 80 89
mkdir -m 700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"
unset CORVALE_PLATFORM WAYLAND_DISPLAY

cd "$WORK"
noise 4000 3000 30 large.png
photo photo.jpg
ls -l large.png photo.jpg | awk '{print "sample", $9, $5, "bytes"}'

# The steps, as small scripts hyperfine runs without a shell of its own.
cat > take.sh <<'STEP'
#!/bin/sh
# Another client takes the clipboard (xclip serves it in the background until the next one).
echo other | xclip -selection clipboard -i
STEP
cat > rivelle-png.sh <<STEP
#!/bin/sh
"$RIVELLE" "\$1" >/dev/null || exit 1
until xclip -selection clipboard -o -t image/png 2>/dev/null | cmp -s - "\$1"; do :; done
STEP
cat > xclip-png.sh <<'STEP'
#!/bin/sh
xclip -selection clipboard -t image/png -i "$1"
xclip -selection clipboard -o -t image/png | cmp -s - "$1"
STEP
cat > rivelle-jpeg.sh <<STEP
#!/bin/sh
"$RIVELLE" "\$1" >/dev/null || exit 1
until xclip -selection clipboard -o -t image/png > "$WORK/back.png" 2>/dev/null && [ -s "$WORK/back.png" ]; do :; done
STEP
cat > vips-jpeg.sh <<STEP
#!/bin/sh
vips copy "\$1" "$WORK/converted.png"
xclip -selection clipboard -t image/png -i "$WORK/converted.png"
xclip -selection clipboard -o -t image/png > "$WORK/back.png"
STEP
chmod +x ./*.sh

hyperfine -N --warmup 2 --runs "$RUNS" --prepare "$WORK/take.sh" --export-json png.json \
  "$WORK/rivelle-png.sh large.png" "$WORK/xclip-png.sh large.png" >/dev/null
hyperfine -N --warmup 1 --runs "$(( RUNS < 5 ? RUNS : 5 ))" --prepare "$WORK/take.sh" --export-json jpeg.json \
  "$WORK/rivelle-jpeg.sh photo.jpg" "$WORK/vips-jpeg.sh photo.jpg" >/dev/null
"$WORK/take.sh"

python3 - "$WORK" <<'PY'
import json, sys
work = sys.argv[1]
print("| work | command | median ms | ratio to the second |")
print("|---|---|---|---|")
for group, label in (("png", "4000x3000 PNG, write and read back"), ("jpeg", "4000x3000 JPEG, convert, write, read back")):
    results = json.load(open(f"{work}/{group}.json"))["results"]
    anchor = results[1]["median"]
    for r in results:
        command = r["command"].replace(work + "/", "")
        print(f"| {label} | `{command}` | {r['median'] * 1000:.1f} | {r['median'] / anchor:.2f} |")
PY
