#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing) and configures and builds.
# Usage: tools/setup.sh [build-dir] [extra cmake args...]   (ENGINE_JOBS limits the parallel jobs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake g++ make lld pkgconf libsdl2-dev libepoxy-dev libgl-dev libegl-dev libgl1-mesa-dri
  libegl-mesa0 xvfb xauth xfonts-base libimgui-dev libstb-dev liblua5.2-dev libonig-dev
  libvorbis-dev libogg-dev libtheora-dev libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libboost-dev googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  # Xlib, which the window layer (other programs' windows) and the tests (window properties) call
  # themselves; libsdl2-dev brings it too, but not as a promise.
  libx11-dev
  # The player tests play the programs in a window of their own X server: input by xdotool,
  # pictures read back by ImageMagick's import.
  xdotool imagemagick
  # An X server whose display really changes its mode (Xorg on its dummy video driver), for the
  # player test of the 800x600 full screen.
  xserver-xorg-core xserver-xorg-video-dummy
  # Window managers, as most players' desktops have one, for the player tests of frames, their own
  # keys (Alt+Tab, Alt+F4), minimising, maximising and close requests, which each answers in its own
  # way; wmctrl asks them as a taskbar does.
  openbox fluxbox metacity wmctrl procps
  # What tools/fetch_squirrel.sh needs to fetch, check and unpack the Squirrel source, and the
  # build to patch it.
  debian-archive-keyring xz-utils patch)
# Callers add what their build needs beside these (tools/fuzz.sh: clang and its libFuzzer).
read -r -a extra <<< "${ENGINE_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Squirrel library source, fetched once per machine into a cache outside the repository.
squirrel=$("$here/tools/fetch_squirrel.sh")

build=${1:-"$here/build"}
shift || true
echo "[$(date +%T)] configure $build"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_SQUIRREL_DIR="$squirrel" "$@" >/dev/null
echo "[$(date +%T)] build $build"
# ENGINE_BUILD_TARGET builds one target and what it needs instead of everything.
cmake --build "$build" -j"${ENGINE_JOBS:-$(nproc)}" ${ENGINE_BUILD_TARGET:+--target "$ENGINE_BUILD_TARGET"}
