#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and runs each of them for
# a few seconds on its seed corpus (ctest); a crash, leak, hang or oversized allocation fails.
# Usage: tools/fuzz.sh [build-dir] [extra cmake args...]
#   ENGINE_JOBS limits the parallel jobs, ENGINE_FUZZ_SECONDS sets the seconds per target (5);
#   ENGINE_STEP=build only builds, ENGINE_STEP=test only runs a folder built before.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-fuzz"}
shift || true
[ "${ENGINE_STEP:-}" = test ] || ENGINE_EXTRA_PACKAGES="clang libclang-rt-14-dev" ENGINE_BUILD_TARGET=fuzz_targets "$here/tools/setup.sh" "$build" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DENGINE_FUZZ=ON -DENGINE_TESTS=OFF \
  -DENGINE_BENCH=OFF -DENGINE_FUZZ_SECONDS="${ENGINE_FUZZ_SECONDS:-5}" "$@"
[ "${ENGINE_STEP:-}" != build ] || exit 0
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen ENGINE_HEADLESS=1
cd "$build"
echo "[$(date +%T)] test $build"
ctest --output-on-failure --no-tests=error -j"${ENGINE_JOBS:-$(nproc)}" --timeout 120
