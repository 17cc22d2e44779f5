#!/usr/bin/env bash
# The quick action as a user meets it: from starting Rivelle until another client has read
# the whole image back from the desktop clipboard (`xclip -o -selection clipboard -t
# image/png`, checked by size, then byte for byte once the clock has stopped), against what a
# user would do instead: `xclip -i` then the same read for a PNG, `vips copy` to PNG first for
# a photo. The commands take turns run by run, each timed from its own parent (this script)
# until the read has the whole image, and each row is run twice: with no clipboard owner
# running (another client took the clipboard and went) and with one already serving an
# earlier image. Then 64 files at once, less the 100 ms pause after each write the action
# takes, against copying the files or converting them eight at a time; start-up with nothing
# to do against /bin/true; peak memory.
#
#   bash bench/quick-action-road.sh [build-dir]     (default: build)
#
# Needs xclip, Xvfb (a server of its own is started when DISPLAY is unset), the vips command
# and python3. RUNS sets the runs per command (default 15; RUNS64 for the 64-file rows, 3).
# Prints min / median / max, and each median's ratio to the peer of its row.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
source "$SRC/bench/samples.sh"
BUILD=$(cd "${1:-build}" && pwd)
RIVELLE="$BUILD/Lumeno.app/Contents/PlugIns/Rivelle.appex/Contents/MacOS/Rivelle"
export RUNS=${RUNS:-15} RUNS64=${RUNS64:-3}
for tool in xclip vips python3 Xvfb /usr/bin/time; do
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
unset CORVALE_PLATFORM WAYLAND_DISPLAY
make_runtime "$WORK"

# --- samples ----------------------------------------------------------------------------
cd "$WORK"
noise 800 600 90 small.png                 # about 1.4 MB
noise 4000 3000 30 large.png               # about 31 MB
noise 8 8 30 tiny.png                      # what an owner already running serves
photo photo.jpg                            # 4000 x 3000, quality 75
mkdir many-png many-jpg
for i in $(seq -w 1 64); do ln large.png "many-png/$i.png"; ln photo.jpg "many-jpg/$i.jpg"; done
ls -l small.png large.png photo.jpg | awk '{print "sample", $9, $5, "bytes"}'
echo "load before: $(uptime)"

# --- time -------------------------------------------------------------------------------
python3 - "$RIVELLE" "$WORK" <<'PY'
import filecmp, os, shlex, shutil, statistics, subprocess, sys, threading, time

rivelle, work = sys.argv[1], sys.argv[2]
runs, runs64 = int(os.environ["RUNS"]), int(os.environ["RUNS64"])
out = os.path.join(os.environ["XDG_RUNTIME_DIR"], "read-back.png")
DEVNULL = [(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0),
           (os.POSIX_SPAWN_OPEN, 2, "/dev/null", os.O_WRONLY, 0)]

def spawn(argv, stdout=None):
    actions = DEVNULL if stdout is None else [
        (os.POSIX_SPAWN_OPEN, 1, stdout, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), DEVNULL[1]]
    return os.posix_spawn(shutil.which(argv[0]) or argv[0], argv, os.environ, file_actions=actions)

def run(argv):
    """Runs a command to its end, as its parent sees it; its exit status."""
    _, status = os.waitpid(spawn(argv), 0)
    return os.waitstatus_to_exitcode(status)

def read_once(argv, stdout, bound=5.0):
    """One xclip read, ended after `bound` seconds: xclip waits for ever on an owner that went
    without answering. Its exit status (killed: not 0)."""
    pid = spawn(argv, stdout)
    watchdog = threading.Timer(bound, lambda: os.kill(pid, 9))
    watchdog.start()
    _, status = os.waitpid(pid, 0)
    watchdog.cancel()
    return os.waitstatus_to_exitcode(status)

def xclip_out(argv):
    """What an xclip read prints, b"" when it fails or hangs."""
    try:
        return subprocess.run(argv, capture_output=True, timeout=5).stdout
    except subprocess.TimeoutExpired:
        return b""

def shell(command):
    return run(["sh", "-c", command])

def read_back(size, bound=20.0):
    """Reads the clipboard's PNG until it has `size` bytes (an owner may still be loading)."""
    deadline = time.perf_counter() + bound
    while time.perf_counter() < deadline:
        status = read_once(["xclip", "-o", "-selection", "clipboard", "-t", "image/png"], out)
        if status == 0 and os.path.getsize(out) == size:
            return True
    return False

taken_file = os.path.join(work, "taken.txt")
with open(taken_file, "w") as f:
    f.write("taken\n")

def no_owner():
    """Another client takes the clipboard and goes: no owner of an earlier run answers."""
    pid = spawn(["xclip", "-selection", "clipboard", "-i", "-quiet", taken_file])
    deadline = time.perf_counter() + 10
    while time.perf_counter() < deadline:
        if xclip_out(["xclip", "-o", "-selection", "clipboard"]) == b"taken\n":
            break
    os.kill(pid, 15)
    os.waitpid(pid, 0)
    deadline = time.perf_counter() + 10
    while time.perf_counter() < deadline:
        try:
            if subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"],
                              capture_output=True, timeout=5).returncode != 0:
                return
        except subprocess.TimeoutExpired:
            pass  # an owner that went without answering: ask again

def owner_running(serve):
    """An owner already serves a small image: Rivelle's helper, or an xclip."""
    no_owner()
    if serve == "rivelle":
        run([rivelle, os.path.join(work, "tiny.png")])
    else:
        run(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", os.path.join(work, "tiny.png")])
    read_back(os.path.getsize(os.path.join(work, "tiny.png")))

def reference(label, steps):
    """The bytes a contestant leaves on the clipboard, made once, untimed."""
    no_owner()
    for step in steps:
        run(step)
    path = os.path.join(work, "expected-" + label + ".png")
    for _ in range(2000):
        if read_once(["xclip", "-o", "-selection", "clipboard", "-t", "image/png"], path) == 0 and \
                os.path.getsize(path) > 100:
            break
    print(f"reference {label}: {os.path.getsize(path)} bytes", file=sys.stderr, flush=True)
    # Ours and the peer's PNG of the same photo differ in bytes, not in pixels.
    if subprocess.run(["vips", "max", path], capture_output=True).returncode != 0:
        sys.exit(f"quick-action-road: {label}: what was read back is no PNG")
    return path

rows = []  # (row, command, times in seconds, failures)
def race(row, contestants, count, setup=None):
    """contestants: (name, [argv...], expected file or None, seconds taken off). The commands
    take turns, run by run; `setup(name)` runs untimed before each."""
    times = {c[0]: [] for c in contestants}
    failures = {c[0]: 0 for c in contestants}
    for i in range(count + 1):  # the first round warms the caches and is dropped
        for name, steps, expected, less in contestants:
            if setup: setup(name)
            start = time.perf_counter()
            statuses = [run(step) for step in steps]
            good = read_back(os.path.getsize(expected)) if expected else True
            elapsed = time.perf_counter() - start
            why = "" if good else f"nothing whole to read within 20 s (exit statuses {statuses})"
            if expected and good and not filecmp.cmp(out, expected, shallow=False):
                good, why = False, "other bytes read back"
            if not good:
                failures[name] += 1
                print(f"{row}: {name}: run {i} failed: {why}", file=sys.stderr, flush=True)
            elif i > 0:
                times[name].append(elapsed - less)
    for c in contestants:
        rows.append((row, c[0], times[c[0]], failures[c[0]]))
        if times[c[0]]:
            print(f"{row}: {c[0]}: median {statistics.median(times[c[0]]) * 1000:.1f} ms", file=sys.stderr, flush=True)

def ms(t): return f"{t * 1000:.1f}"

R = lambda *files: [rivelle, *[os.path.join(work, f) for f in files]]
xclip_in = lambda f: ["xclip", "-selection", "clipboard", "-t", "image/png", "-i", os.path.join(work, f)]
vips_png = os.path.join(work, "vips.png")
vips_copy = ["vips", "copy", os.path.join(work, "photo.jpg"), vips_png]

race("start-up, nothing to do", [("Rivelle missing.png", [R("missing.png")], None, 0), ("/bin/true", [["/bin/true"]], None, 0)],
     runs)

expected = {f: os.path.join(work, f) for f in ("small.png", "large.png")}
copies = os.path.join(work, "copies")
os.makedirs(copies, exist_ok=True)
ours_photo = reference("rivelle-photo", [R("photo.jpg")])
theirs_photo = reference("vips-photo", [vips_copy, xclip_in("vips.png")])
for owner in ("no owner", "owner running"):
    setup = (lambda name: no_owner()) if owner == "no owner" else \
            (lambda name: owner_running("rivelle" if name.startswith("Rivelle") else "xclip"))
    for f in ("small.png", "large.png"):
        race(f"{f[:-4]} PNG, {owner}",
             [(f"Rivelle {f}", [R(f)], expected[f], 0), (f"xclip -i {f} + xclip -o", [xclip_in(f)], expected[f], 0)],
             runs, setup)
    race(f"4000x3000 JPEG, {owner}",
         [("Rivelle photo.jpg", [R("photo.jpg")], ours_photo, 0),
          ("vips copy + xclip -i + xclip -o", [vips_copy, xclip_in("vips.png")], theirs_photo, 0)],
         max(3, runs // 3), setup)

# The 64-file rows: Rivelle less the 6.4 s of pauses it takes, until the last image can be
# read back, against the bytes copied or converted with nothing on the clipboard.
clear_for_rivelle = lambda name: no_owner() if name.startswith("Rivelle") else None
race("64 PNGs of 31 MB",
     [("Rivelle many-png/*.png, less 6.4 s of pauses", [R(*[f"many-png/{i:02d}.png" for i in range(1, 65)])],
       expected["large.png"], 6.4),
      ("cp many-png/*.png", [["sh", "-c", f"cp {work}/many-png/*.png {copies}/"]], None, 0)],
     runs64, clear_for_rivelle)
race("64 JPEGs",
     [("Rivelle many-jpg/*.jpg, less 6.4 s of pauses", [R(*[f"many-jpg/{i:02d}.jpg" for i in range(1, 65)])],
       ours_photo, 6.4),
      ("vips copy, 8 at a time", [["sh", "-c", f"ls {work}/many-jpg/*.jpg | xargs -P 8 -I{{}} "
                                                f"sh -c 'vips copy {{}} {copies}/$(basename {{}} .jpg).png'"]], None, 0)],
     runs64, clear_for_rivelle)

# The ratio of each command's median to the row's peer (its last command): below 1, faster.
print()
print("| work | command | min ms | median ms | max ms | ratio to the peer | failed |")
print("|---|---|---|---|---|---|---|")
peer = {}
for row, name, times, failed in rows:
    if times:
        peer[row] = statistics.median(times)
for row, name, times, failed in rows:
    if not times:
        print(f"| {row} | `{name}` | | | | | {failed} |")
        continue
    median = statistics.median(times)
    print(f"| {row} | `{name}` | {ms(min(times))} | {ms(median)} | {ms(max(times))} | {median / peer[row]:.2f} | {failed} |")
PY
echo
echo "load after: $(uptime)"

# --- memory -----------------------------------------------------------------------------
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
echo
echo "| peak memory | KiB |"
echo "|---|---|"
echo "| Rivelle, one 31 MB PNG | $(peak "$RIVELLE" large.png) |"
echo "| Rivelle, 64 PNGs of 31 MB | $(peak "$RIVELLE" many-png/*.png) |"
echo "| Rivelle, one 4000x3000 JPEG | $(peak "$RIVELLE" photo.jpg) |"
echo "| Rivelle, 64 JPEGs | $(peak "$RIVELLE" many-jpg/*.jpg) |"
echo "| vips copy, the same JPEG to PNG | $(peak vips copy photo.jpg "$WORK/out.png") |"
