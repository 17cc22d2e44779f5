#!/usr/bin/env bash
# Takes the README's screenshot of Lumeno's window: starts a private X server, runs the built
# Lumeno in a throw-away home (addresses recorded, nothing opened), waits for its window and
# writes the window's picture to docs/lumeno-window.png (or the path given).
# Usage: scripts/screenshot-lumeno.sh [BUILD_FOLDER] [OUTPUT_PNG]
# The language and the look come from the caller's environment: LANGUAGE=de for German,
# GTK_THEME=Adwaita:dark for a dark desktop (the README's picture is English and light).
# Needs Xvfb, xdotool and Debian's python3-pil (scripts/install-deps.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
output="${2:-$root/docs/lumeno-window.png}"
lumeno="$build/Lumeno.app/Contents/MacOS/Lumeno"
[ -x "$lumeno" ] || { echo "no Lumeno at $lumeno: build it first" >&2; exit 1; }

number=140
while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
display=":$number"
home="$(mktemp -d)"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -nocursor >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" HOME="$home" XDG_RUNTIME_DIR="$home" \
  XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/corvale-no-bus CORVALE_PLATFORM=recording \
  "$lumeno" >/dev/null &
app=$!
window="$(DISPLAY="$display" timeout 30 xdotool search --sync --onlyvisible --name '^Lumeno$' | head -1)"
# The first frames of the animation and the pictures.
sleep 2
eval "$(DISPLAY="$display" xdotool getwindowgeometry --shell "$window")"
mkdir -p "$(dirname "$output")"
/usr/bin/python3 - "$display" "$X" "$Y" "$WIDTH" "$HEIGHT" "$output" <<'PY'
import sys
from PIL import ImageGrab
display, x, y, w, h, output = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
ImageGrab.grab(xdisplay=display, bbox=(x, y, x + w, y + h)).save(output, optimize=True)
PY
echo "screenshot: $output (${WIDTH}x${HEIGHT})"
