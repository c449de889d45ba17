#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (headless).
# Usage: tools/test.sh [build-dir] [extra cmake args...]   (ENGINE_JOBS limits the parallel jobs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
shift || true
"$here/tools/setup.sh" "$build" "$@"

# Headless: a software GL context without X, audio that runs at the real rate, no blocking boxes.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330
# Mesa's software rasteriser draws on one thread: its worker threads still running at exit can
# crash LeakSanitizer's stop-the-world tracer.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0}
# Mesa's shader disk cache writes from a thread of its own, which can be caught the same way when
# a test ends right after compiling a new program.
export MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
export ENGINE_HEADLESS=1
# Without a session bus SDL's video start has libdbus fork dbus-launch from a program whose other
# threads are running. AddressSanitizer's allocator is not fork-safe: a fork while another thread
# allocates left the child stuck before its exec, and the program waiting for it, once in a few
# hundred starts.
export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-disabled:}
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# LeakSanitizer's tracer crashes on the garbage dynamic-TLS range it records for one of the GL
# driver's modules ("Tracer caught signal 11"); without the __tls_get_addr interception it scans
# static TLS and stacks only.
export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Races inside Mesa and SDL only; a race that touches our code is always reported.
export TSAN_OPTIONS="suppressions=$here/tests/tsan.supp:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cd "$build"
echo "[$(date +%T)] test $build"
# ctest starts the tests that took longest first; a new build folder, which has no times of its own
# yet, starts from the times of a whole run kept in the repository.
mkdir -p Testing/Temporary
[ -e Testing/Temporary/CTestCostData.txt ] || grep -v '^#' "$here/tests/test_seconds.txt" > Testing/Temporary/CTestCostData.txt
# Two slots per job: a suite played at a player's pace takes one, any other test two
# (cmake/SuiteTests.cmake). A build that registered no tests (an option left off in a cached build)
# fails instead of passing.
ctest --output-on-failure --no-tests=error -j"$((2 * ${ENGINE_JOBS:-$(nproc)}))" --timeout 600
