#!/usr/bin/env bash
# Installs what is missing, builds what playing needs (the programs, their plug-ins and the packed
# demo game; tools/test.sh builds the rest) and starts the engine on the bundled demo game.
# Without a display (no X or Wayland) the demo runs offscreen and plays itself through in auto mode
# from a folder of its own (tools/autoplay.sh: build/demo-autoplay/, so build/bin/save/ keeps only
# what a player made), writing a screenshot of each scene into build/demo-shots/.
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

exec "$here/tools/autoplay.sh" "$build" "$@"
