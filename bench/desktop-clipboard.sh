#!/usr/bin/env bash
# The desktop clipboard as a user meets it: from starting the quick action until another
# application has read the whole image back (checked by size and bytes), against the
# command-line clipboard tool doing the same (`xclip -i`, then `xclip -o`). The two take turns
# run by run, each timed from this script's own process, with no clipboard owner running
# before the run (another client took the clipboard) and with one running (a hand-over from the
# last image). Also: reading the image back from our owner against reading it from xclip, and
# the owner's peak memory against xclip's.
#
#   bash bench/desktop-clipboard.sh [build-dir]     (default: build; RUNS=15 by default)
#
# Needs xclip, Xvfb (started when DISPLAY is unset), python3 and the vips command.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
source "$SRC/bench/samples.sh"
BUILD=$(cd "${1:-build}" && pwd)
RIVELLE="$BUILD/Lumeno.app/Contents/PlugIns/Rivelle.appex/Contents/MacOS/Rivelle"
RUNS=${RUNS:-15}
for tool in xclip vips Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "desktop-clipboard: $tool is missing" >&2; exit 2; }
done
[ -x "$RIVELLE" ] || { echo "desktop-clipboard: build first ($RIVELLE is missing)" >&2; exit 2; }

WORK=$(mktemp -d /tmp/corvale-clipboard-bench-XXXXXX)
XVFB_PID=""
cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK" ${RUNTIME:+"$RUNTIME"}
}
trap cleanup EXIT
start_xvfb 80 89
RUNTIME=""
make_runtime "$WORK"
unset CORVALE_PLATFORM WAYLAND_DISPLAY

cd "$WORK"
noise 800 600 30 small.png
noise 4000 3000 30 large.png
noise 640 480 30 other.png
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u +%Y-%m-%dT%H:%MZ)"

python3 - "$RIVELLE" "$RUNS" <<'PY'
import os, statistics, subprocess, sys, time

rivelle, runs = sys.argv[1], int(sys.argv[2])
store = os.path.join(os.environ["XDG_RUNTIME_DIR"], "corvale-pasteboard")
quiet = subprocess.DEVNULL


def processes(name, marker=None):
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(args[0]).decode(errors="replace") == name and (marker is None or marker.encode() in args):
            found.append(int(pid))
    return found


def peak_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            return next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))
    except (OSError, StopIteration):
        return None


def wait_until(done, what, bound=20.0):
    deadline = time.perf_counter() + bound
    while not done():
        if time.perf_counter() > deadline:
            raise SystemExit(f"desktop-clipboard: timed out waiting for {what}")


def read_back():
    # xclip waits for ever on an owner that went without answering: such a read is an empty one.
    try:
        return subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", "image/png"],
                              stdout=subprocess.PIPE, stderr=quiet, timeout=5).stdout
    except subprocess.TimeoutExpired:
        return b""


def until_read(expected):
    # Until another client has the whole image: same size, same bytes.
    wait_until(lambda: (lambda got: len(got) == len(expected) and got == expected)(read_back()),
               f"another client to read {len(expected)} bytes back")


def take():
    # Another client takes the clipboard: our owner ends, the last xclip too.
    subprocess.run("echo other | xclip -selection clipboard -i", shell=True, check=True)
    wait_until(lambda: not processes("corvale-clipboard", store) and read_back() == b"other\n",
               "the clipboard to be taken")


def run_rivelle(path):
    subprocess.run([rivelle, path], stdout=quiet, stderr=quiet, check=True)


def run_xclip(path):
    subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", path], check=True)


def owner_pid(command, before):
    # Ours by the store it serves; xclip's as the one that appeared with this run and stays
    # (other xclip processes on the machine may serve other displays).
    pids = processes("corvale-clipboard", store) if command == "rivelle" else set(processes("xclip")) - before
    return max(pids) if pids else None


other = open("other.png", "rb").read()
results = []
for label, path in (("1.3 MB PNG", "small.png"), ("31 MB PNG", "large.png")):
    image = open(path, "rb").read()
    for mode in ("no owner running", "owner running"):
        times = {"rivelle": [], "xclip": []}
        reads = {"rivelle": [], "xclip": []}
        peaks = {"rivelle": 0, "xclip": 0}
        for turn in range(runs + 1):
            order = ("rivelle", "xclip") if turn % 2 == 0 else ("xclip", "rivelle")
            for command in order:
                write = run_rivelle if command == "rivelle" else run_xclip
                take()
                if mode == "owner running":
                    # The one before hands over to this one.
                    write("other.png")
                    until_read(other)
                before = set(processes("xclip"))
                start = time.perf_counter()
                write(path)
                until_read(image)
                elapsed = time.perf_counter() - start
                start = time.perf_counter()
                whole = read_back() == image
                read = time.perf_counter() - start
                if not whole:
                    raise SystemExit(f"desktop-clipboard: {command} lost the image")
                pid = owner_pid(command, before)
                if turn == 0:
                    continue  # warming up
                times[command].append(elapsed * 1000)
                reads[command].append(read * 1000)
                if pid and peak_kib(pid):
                    peaks[command] = max(peaks[command], peak_kib(pid))
        results.append((label, len(image), mode, times, reads, peaks))
take()


def spread(values):
    return f"{min(values):.0f} / {statistics.median(values):.0f} / {max(values):.0f}"


print(f"\n{runs} runs each, taking turns; times in ms as min / median / max\n")
print("| image | before the run | Rivelle until read back | xclip -i, xclip -o | ratio |")
print("|---|---|---|---|---|")
for label, size, mode, times, reads, peaks in results:
    ratio = statistics.median(times["rivelle"]) / statistics.median(times["xclip"])
    print(f"| {label} | {mode} | {spread(times['rivelle'])} | {spread(times['xclip'])} | {ratio:.2f} |")
print("\n| image | before the run | reading back from our owner | from xclip | ratio |")
print("|---|---|---|---|---|")
for label, size, mode, times, reads, peaks in results:
    ratio = statistics.median(reads["rivelle"]) / statistics.median(reads["xclip"])
    print(f"| {label} | {mode} | {spread(reads['rivelle'])} | {spread(reads['xclip'])} | {ratio:.2f} |")
print("\n| image | before the run | owner's peak memory | xclip's | aim (1.2 x image + 10 MB) |")
print("|---|---|---|---|---|")
for label, size, mode, times, reads, peaks in results:
    aim = (1.2 * size + 10 * 1024 * 1024) / 1024 / 1024
    print(f"| {label} | {mode} | {peaks['rivelle'] / 1024:.1f} MB | {peaks['xclip'] / 1024:.1f} MB | {aim:.1f} MB |")
PY
