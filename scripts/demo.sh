#!/usr/bin/env bash
# Installs what is missing, builds the quick action and the pasteboard tool (nothing else), runs
# the quick action on the sample files as a file manager would, and says what happened: which
# files went in, what the clipboard now holds and how to paste it, whether the desktop's
# clipboard has it, and what a file that is no image does. DEMO_NO_BUILD=1 uses the build as it
# is.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ -z "${DEMO_NO_BUILD:-}" ]; then
  bash scripts/install-deps.sh
  log=$BUILD_DIR/demo-build.log
  if [ -d "$BUILD_DIR" ] && [ ! -w "$BUILD_DIR" ]; then log=$(mktemp -t corvale-demo-build-XXXXXX.log); fi
  mkdir -p "$BUILD_DIR" 2>/dev/null || true
  echo "Building the quick action and the pasteboard tool (the build's lines go to $log) ..."
  started=$SECONDS
  if ! bash scripts/build.sh Rivelle corvale-pasteboard >"$log" 2>&1; then
    echo
    tail -n 30 "$log"
    echo
    echo "The build failed; the last lines are above, all of them in $log." >&2
    exit 1
  fi
  echo "Built in $((SECONDS - started)) s."
fi

rivelle=$BUILD_DIR/Lumeno.app/Contents/PlugIns/Rivelle.appex/Contents/MacOS/Rivelle
pasteboard=$BUILD_DIR/System/AppKit/Tools/corvale-pasteboard

work=$(mktemp -d -t corvale-demo-XXXXXX)
trap 'rm -rf "$work"' EXIT
# What the general pasteboard holds, without the change count (a running total of every write).
holds() { "$pasteboard" list | sed 1d; }
# Which of the given files the clipboard holds: the one whose bytes one of its types carries.
held_file() {
  local type file
  for type in $("$pasteboard" list | awk 'NR > 2 && $3 == "bytes" { print $1 }'); do
    "$pasteboard" get "$type" >"$work/held" 2>/dev/null || continue
    for file in "$@"; do
      cmp -s "$work/held" "$file" && { echo "$file"; return; }
    done
  done
}
# Whether the desktop's clipboard offers an image (our helper holds it after Rivelle ends).
desktop_has_image() {
  [ -n "${DISPLAY:-}" ] && command -v xclip >/dev/null &&
    timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx 'image/png'
}
indent() { sed 's/^/    /'; }
# Runs the quick action on the files as a file manager does; its exit status goes to $status.
quick_action() {
  local said
  status=0
  said=$("$rivelle" -- "$@" 2>&1) || status=$?
  if [ -n "$said" ]; then
    echo "   It said:"
    echo "$said" | indent
  fi
}

shopt -s nullglob
images=(samples/*.png samples/*.jpg samples/*.gif samples/*.webp samples/*.tiff samples/*.bmp)
other=samples/not-an-image.txt
selection=("${images[@]}" "$other")

echo
echo "1. The quick action on ${#selection[@]} files, as a file manager hands over a selection:"
printf '     %s\n' "${selection[@]}"
quick_action "${selection[@]}"
if ((status == 0)); then
  echo "   It completed. The files are read at the same time; each image went on the clipboard in turn"
  echo "   as its reading finished, so the one read last stays there."
  echo "   $(basename "$other") is no image and was left out."
else
  echo "   It did not complete (exit status $status)."
fi

echo
held=$(held_file "${images[@]}")
fault=""
if [ -n "$held" ]; then
  echo "2. The clipboard now holds $held, as its own bytes and as PNG:"
else
  echo "2. The clipboard now holds none of those images: that is a fault."
  fault=yes
fi
before=$(holds)
echo "$before" | indent
if desktop_has_image; then
  echo "   The desktop's clipboard has it (DISPLAY=$DISPLAY): paste it with Ctrl+V in any application that"
  echo "   takes pictures (an image editor, a document, a chat). It stays there after the quick action ended,"
  echo "   until something else is copied."
else
  if [ -z "${DISPLAY:-}" ]; then
    echo "   The desktop's clipboard was not used: there is no desktop session here (DISPLAY is not set)."
  else
    echo "   The desktop's clipboard was not used (DISPLAY=$DISPLAY); the quick action's lines above say why."
  fi
  echo "   The image is on Lumeno's own pasteboard; take it out with:"
  echo "     $pasteboard get public.png > image.png"
fi

echo
echo "3. A file that is no image, on its own ($other):"
quick_action "$other"
if ((status == 1)); then
  echo "   The quick action cancelled the request (exit status 1, the user-cancelled error 3072) and put"
  echo "   nothing on the clipboard."
else
  echo "   Exit status $status (1, cancelled, was expected)."
fi
if [ "$(holds)" = "$before" ]; then
  echo "   The clipboard kept what it held."
else
  echo "   The clipboard changed, which it should not have: that is a fault."
  holds | indent
  fault=yes
fi
[ -z "$fault" ]
