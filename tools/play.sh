#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the engine on the bundled demo game.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/tools/setup.sh" "$build"
cd "$build/bin"
exec ./Release "$@"
