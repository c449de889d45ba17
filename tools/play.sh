#!/usr/bin/env bash
# Installs what is missing, builds what playing needs (the programs, their plug-ins and the packed
# demo game; tools/test.sh builds the rest) and starts the engine on the bundled demo game.
# Without a display (no X or Wayland) the demo runs offscreen and plays itself through in auto mode,
# writing a screenshot of each scene into build/demo-shots/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
ENGINE_BUILD_TARGET=play "$here/tools/setup.sh" "$build"
cd "$build/bin"
# The demo's scripts look for this file: a desktop run must not find one left behind.
rm -f autoplay.txt
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./Release "$@"
fi

# Headless: a software GL context without a window system, audio that runs at the real rate.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330
export MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
export ENGINE_HEADLESS=1
shots="$build/demo-shots"
rm -rf "$shots"
mkdir -p "$shots"
# "screenshot folder|": the scripts read it with loadFile, in the engine's Shift-JIS.
printf '%s/|' "$shots" | iconv -f UTF-8 -t CP932 > autoplay.txt
status=0
timeout 120 ./Release "$@" || status=$?
echo
rm -f autoplay.txt
echo "The demo played itself through (no display); its screenshots are in $shots"
ls "$shots"
exit "$status"
