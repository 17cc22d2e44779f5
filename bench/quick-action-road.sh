#!/usr/bin/env bash
# The quick action as a user runs it, whole processes side by side with their anchors in one
# run: start-up, one small and one large PNG against the command-line clipboard tool, a photo
# converted against `vips copy`, peak memory for one image and for 64, the pasteboard tool's
# listing, and what hostile inputs cost. Prints a table of medians and peaks.
#
#   bash bench/quick-action-road.sh [build-dir]     (default: build)
#
# Needs hyperfine, xclip and Xvfb (an X server is started when DISPLAY is unset), and the
# vips command for the samples, which are made here in a temporary folder and removed after.
# BASELINE=<another Rivelle executable> adds it to every timed row, for before/after figures.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
source "$SRC/bench/samples.sh"
BUILD=$(cd "${1:-build}" && pwd)
RIVELLE="$BUILD/Lumeno.app/Contents/PlugIns/Rivelle.appex/Contents/MacOS/Rivelle"
TOOL="$BUILD/System/AppKit/Tools/corvale-pasteboard"
RUNS=${RUNS:-20}
for tool in hyperfine xclip vips python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "quick-action-road: $tool is missing" >&2; exit 2; }
done
[ -x "$RIVELLE" ] || { echo "quick-action-road: build first ($RIVELLE is missing)" >&2; exit 2; }

WORK=$(mktemp -d /tmp/corvale-road-XXXXXX)
RUNTIME=""
XVFB_PID=""
cleanup() {
  # xclip leaves a child serving the selection until another client takes it, or the server
  # goes: on our own server it goes with it, on another one the selection is taken back.
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
  elif [ -n "${DISPLAY:-}" ]; then
    echo | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
    local taker=$!
    sleep 0.2
    kill "$taker" 2>/dev/null || true
  fi
  rm -rf "$WORK" ${RUNTIME:+"$RUNTIME"}
}
trap cleanup EXIT
start_xvfb 90 99
# The pasteboard lives in the runtime folder, which is memory (tmpfs) on a desktop.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  RUNTIME=$(mktemp -d /dev/shm/corvale-road-XXXXXX)
else
  RUNTIME="$WORK/runtime"
  mkdir -m 700 "$RUNTIME"
fi
export XDG_RUNTIME_DIR="$RUNTIME"

# --- samples ----------------------------------------------------------------------------
cd "$WORK"
noise 800 600 90 small.png                 # about 1.1 MB
noise 4000 3000 30 large.png               # about 31 MB
photo photo.jpg                            # 4000 x 3000, quality 75
mkdir many-png many-jpg
for i in $(seq -w 1 64); do ln large.png "many-png/$i.png"; ln photo.jpg "many-jpg/$i.jpg"; done
python3 - <<'EOF'
import struct
def webp_flat(width, height):  # as samples/make-samples.py makes tests/fixtures/Graphics/flat.webp
    bits = []
    put = lambda v, n: bits.extend((v >> k) & 1 for k in range(n))
    put(0x2F, 8); put(width - 1, 14); put(height - 1, 14)
    put(0, 1); put(0, 3)              # no alpha hint, version 0
    put(0, 1); put(0, 1); put(0, 1)   # no transform, no colour cache, no meta codes
    for s in (0, 0, 0, 255, 0):
        put(1, 1); put(0, 1)
        if s < 2: put(0, 1); put(s, 1)
        else: put(1, 1); put(s, 8)
    bits.extend([0] * (-len(bits) % 8))
    data = bytes(sum(bits[i + k] << k for k in range(8)) for i in range(0, len(bits), 8))
    data += b"\0" * (len(data) % 2)
    chunk = b"VP8L" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", 4 + len(chunk)) + b"WEBP" + chunk
open("flat-14000.webp", "wb").write(webp_flat(14000, 14000))   # past the decode budget
open("flat-11000.webp", "wb").write(webp_flat(11000, 11000))   # just within it
# A plain bitmap of 432 MB, sparse: 12000 x 12000, 24 bits.
w = h = 12000; stride = (w * 3 + 3) // 4 * 4; size = 54 + stride * h
with open("large.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", size, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, stride * h, 2835, 2835, 0, 0))
    f.truncate(size)
EOF
ls -l small.png large.png photo.jpg | awk '{print "sample", $9, $5, "bytes"}'

# --- time -------------------------------------------------------------------------------
xclip_in() { echo "xclip -selection clipboard -t image/png -i $1"; }
rows=()
timed() {  # timed <label> <command>... : one hyperfine group, medians kept
  local label=$1; shift
  hyperfine -N -i --warmup 3 --runs "$RUNS" --export-json "$WORK/$label.json" "$@" >/dev/null 2>&1
  rows+=("$label")
}
base() { [ -n "${BASELINE:-}" ] && echo "$BASELINE $*"; }
timed startup "$RIVELLE $WORK/missing.png" /bin/true ${BASELINE:+"$(base "$WORK/missing.png")"}
timed small-png "$RIVELLE small.png" "$(xclip_in small.png)" ${BASELINE:+"$(base small.png)"}
timed large-png "$RIVELLE large.png" "$(xclip_in large.png)" ${BASELINE:+"$(base large.png)"}
RUNS=5 timed photo-jpeg "$RIVELLE photo.jpg" "vips copy photo.jpg $WORK/out.png" ${BASELINE:+"$(base photo.jpg)"}
"$RIVELLE" large.png >/dev/null
timed list "$TOOL list"
RUNS=3 timed hostile-webp "$RIVELLE flat-14000.webp" "$RIVELLE flat-11000.webp"
RUNS=3 timed hostile-bmp "$RIVELLE large.bmp"

# Paired: on a shared machine the load drifts between hyperfine's batches, so the PNG rows are
# timed again with the commands taking turns, run by run, and each one's median kept.
paired() {  # paired <label> <command>...
  python3 - "$WORK/$1.paired" "${@:2}" <<'PY'
import os, shlex, shutil, statistics, sys, time
out, commands = sys.argv[1], [shlex.split(c) for c in sys.argv[2:]]
runs = int(os.environ.get("RUNS", "20"))
times = [[] for _ in commands]
for i in range(runs + 3):
    for k, argv in enumerate(commands):
        start = time.perf_counter()
        pid = os.posix_spawn(shutil.which(argv[0]), argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
                                           (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)])
        os.waitpid(pid, 0)
        if i >= 3: times[k].append(time.perf_counter() - start)  # the first three warm up
work, label = os.path.dirname(out) + "/", os.path.basename(out).removesuffix(".paired")
first = statistics.median(times[0])
with open(out, "w") as f:
    for argv, t in zip(commands, times):
        command = " ".join(argv).replace(work, "")
        f.write(f"| {label} | `{command[-60:]}` | {statistics.median(t) * 1000:.1f} | {statistics.median(t) / first:.2f} |\n")
PY
  paired_rows+=("$1")
}
paired_rows=()
paired small-png "$RIVELLE small.png" "$(xclip_in small.png)" ${BASELINE:+"$(base small.png)"}
paired large-png "$RIVELLE large.png" "$(xclip_in large.png)" ${BASELINE:+"$(base large.png)"}

# --- memory -----------------------------------------------------------------------------
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
echo
echo "| peak memory | KiB |"
echo "|---|---|"
echo "| Rivelle, one 31 MB PNG | $(peak "$RIVELLE" large.png) |"
echo "| Rivelle, 64 PNGs of 31 MB | $(peak "$RIVELLE" many-png/*.png) |"
echo "| Rivelle, one 4000x3000 JPEG | $(peak "$RIVELLE" photo.jpg) |"
echo "| vips copy, the same JPEG to PNG | $(peak vips copy photo.jpg "$WORK/out.png") |"
echo "| Rivelle, 64 JPEGs | $(peak "$RIVELLE" many-jpg/*.jpg) |"
"$RIVELLE" large.png >/dev/null
echo "| corvale-pasteboard list, 31 MB item | $(peak "$TOOL" list) |"
echo "| Rivelle, 30-byte WebP of 14000x14000 (refused) | $(peak "$RIVELLE" flat-14000.webp) |"
echo "| Rivelle, 30-byte WebP of 11000x11000 | $(peak "$RIVELLE" flat-11000.webp) |"
echo "| Rivelle, 432 MB bitmap | $(peak "$RIVELLE" large.bmp) |"
if [ -n "${BASELINE:-}" ]; then
  echo "| baseline, one 31 MB PNG | $(peak "$BASELINE" large.png) |"
  echo "| baseline, one 4000x3000 JPEG | $(peak "$BASELINE" photo.jpg) |"
fi

echo
python3 - "$WORK" "${rows[@]}" <<'EOF'
import json, sys
work, groups = sys.argv[1], sys.argv[2:]
print("| work | command | median ms | ratio to the first |")
print("|---|---|---|---|")
for group in groups:
    results = json.load(open(f"{work}/{group}.json"))["results"]
    first = results[0]["median"]
    for r in results:
        command = r["command"].replace(work + "/", "")
        print(f"| {group} | `{command[-60:]}` | {r['median'] * 1000:.1f} | {r['median'] / first:.2f} |")
EOF

echo
echo "| taking turns | command | median ms | ratio to the first |"
echo "|---|---|---|---|"
for label in "${paired_rows[@]}"; do cat "$WORK/$label.paired"; done
