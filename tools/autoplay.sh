#!/usr/bin/env bash
# Plays the demo of a build folder through in auto mode, offscreen, as tools/play.sh does where there
# is no display: from a folder of its own (BUILD/demo-autoplay, made afresh each time, its programs and
# game files linked to BUILD/bin's), so its saves, read flags and settings never land in BUILD/bin/save,
# where a player's own are kept. Screenshots of the scenes go to BUILD/demo-shots.
# Usage: tools/autoplay.sh BUILD [Release arguments...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
bin="$build/bin"
play="$build/demo-autoplay"
rm -rf "$play"
mkdir -p "$play"
# The program folder is the folder of the path the program was started by (links not followed): the
# game's files are found, and its save/ is made, here.
for name in Release Setting script.dat arc0.dat arc1.dat plugin lua squirrel sound; do
  if [ -e "$bin/$name" ]; then ln -s "$bin/$name" "$play/$name"; fi
done
# An empty save.dat keeps the user's files in the program folder (save/) instead of asking where.
: > "$play/save.dat"

# Headless: a software GL context without a window system, audio that runs at the real rate.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export MESA_GL_VERSION_OVERRIDE=3.3 MESA_GLSL_VERSION_OVERRIDE=330
export MESA_SHADER_CACHE_DISABLE=${MESA_SHADER_CACHE_DISABLE:-true}
export ENGINE_HEADLESS=1
shots="$build/demo-shots"
rm -rf "$shots"
mkdir -p "$shots"
# "screenshot folder|": the scripts read it with loadFile, in the engine's Shift-JIS.
printf '%s/|' "$shots" | iconv -f UTF-8 -t CP932 > "$play/autoplay.txt"
cd "$play"
status=0
timeout 120 ./Release "$@" || status=$?
rm -f autoplay.txt
echo
echo "The demo played itself through (no display) in $play; its screenshots are in $shots"
ls "$shots"
exit "$status"
