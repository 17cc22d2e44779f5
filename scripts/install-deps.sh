#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; packages already present are
# left alone, so a second run costs one dpkg query.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config file python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libvips-dev libvips-tools libplist-dev nlohmann-json3-dev libcurl4-openssl-dev uuid-dev
  libmagic-dev libicu-dev libssl-dev libavformat-dev libcmark-dev zlib1g-dev
  # the PNG road: checksums and inflating without an image library
  libisal-dev
  # what the PNG check's inflater is measured against (bench/PngInflateBench.cpp)
  libdeflate-dev
  # the desktop layer, and what its tests start: an X server, a session bus, fonts
  qt6-base-dev xvfb xauth dbus dbus-x11 fonts-dejavu-core xclip
  # Qt's own texts (file dialogs, standard buttons) in the user's language
  qt6-translations-l10n
  # the file-manager tests split and quote command lines with GLib, as those file managers do
  libglib2.0-dev
  # what the view tests shape: emoji and CJK text
  fonts-noto-color-emoji fonts-wqy-microhei
  # window queries in the X server tests; the first-window benchmark watches the server itself;
  # the clipboard owner (corvale-clipboard) speaks to the X server through libxcb alone
  x11-utils libxcb1-dev
  # Lumeno's window test moves the pointer and presses Return as a person would
  xdotool
  # and minimises its window under a real window manager
  openbox
  # registering the kit's fonts; the script that makes them (scripts/make-box-fonts.py)
  libfontconfig-dev python3-fonttools
  # the activation guide's animation, when scripts/make-guide-pictures.sh draws it again
  python3-pil
  # the log, the updater (the openssl command for its signature benchmark)
  libspdlog-dev libfmt-dev libpugixml-dev libarchive-dev openssl
  # the dispatch benchmark's peer
  libtbb-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    # Only the packages need root; everything after runs as you.
    if ! command -v sudo >/dev/null; then
      echo "install-deps: these packages are missing, and installing them needs root:" >&2
      echo "  su -c 'apt-get install ${missing[*]}'" >&2
      exit 1
    fi
    SUDO="sudo"
    echo "install-deps: installing ${#missing[@]} missing packages with sudo: ${missing[*]}"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
