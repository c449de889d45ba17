#!/usr/bin/env bash
# Fetches the Squirrel 3.1 library source once per machine: the original tarball of Debian's
# supertux 0.6.3 source package (which bundles it in external/squirrel) is downloaded through apt
# with a private apt configuration, checked against the checksum of the signed source index, kept
# in a cache folder outside the repository, and only external/squirrel is extracted beside it.
# Prints the extracted folder. Usage: tools/fetch_squirrel.sh   (ENGINE_DEPS_CACHE moves the cache)
set -euo pipefail

package=supertux
version=0.6.3
tarball=${package}_${version}.orig.tar.xz
cache=${ENGINE_DEPS_CACHE:-${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.cache/engine-deps}
dest=$cache/squirrel-$package-$version
stamp=$dest/.extracted

if [ -f "$stamp" ]; then
  echo "$dest"
  exit 0
fi
mkdir -p "$cache"

# The tools this needs (tools/setup.sh installs them); installed here too when the script runs alone.
need=()
command -v xz >/dev/null || need+=(xz-utils)
command -v patch >/dev/null || need+=(patch)  # the build patches the extracted copy
[ -f /usr/share/keyrings/debian-archive-keyring.gpg ] || need+=(debian-archive-keyring)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${need[@]}" >&2
fi

# The Debian mirror and release this machine already uses (one-line or deb822 sources).
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mirror=""
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  mirror=$(sed -E 's/\[[^]]*\]//' "$f" | awk -v s="$codename" '$1 == "deb" && $3 == s { print $2; exit }')
  [ -n "$mirror" ] && break
done
if [ -z "$mirror" ]; then
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    mirror=$(awk -v s="$codename" 'BEGIN { RS = ""; FS = "\n" }
      { uri = ""; ok = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { split($i, a, /[ \t]+/); uri = a[2] }
          if ($i ~ /^Suites:/) { n = split($i, b, /[ \t]+/); for (j = 2; j <= n; j++) if (b[j] == s) ok = 1 }
        }
        if (ok && uri != "") { print uri; exit } }' "$f")
    [ -n "$mirror" ] && break
  done
fi
mirror=${mirror:-http://deb.debian.org/debian}

if [ ! -f "$cache/$tarball" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work"  # apt downloads as its own unprivileged user
  mkdir -p "$work/lists/partial" "$work/parts" "$work/cache/archives/partial"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "deb-src [signed-by=$keyring] $mirror $codename main" >"$work/sources.list"
  apt_opts=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
            -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "Debug::NoLocking=true")
  echo "fetch_squirrel: reading the source index of $mirror $codename" >&2
  apt-get "${apt_opts[@]}" -q update >&2
  # Each line: 'URI' file size hash. Only the original tarball is taken; the package's other files
  # may be missing from the mirror.
  line=$(apt-get "${apt_opts[@]}" source --print-uris "$package" | grep -F " $tarball " || true)
  if [ -z "$line" ]; then
    echo "fetch_squirrel: $tarball is not in the source index of $mirror $codename" >&2
    exit 1
  fi
  uri=$(echo "$line" | awk '{ gsub(/'\''/, "", $1); print $1 }')
  hash=$(echo "$line" | awk '{ print $4 }')
  echo "fetch_squirrel: downloading $tarball" >&2
  mkdir -p "$work/download"
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$work/download"; fi
  # apt's own downloader: refuses a file whose checksum differs from the signed index's.
  /usr/lib/apt/apt-helper "${apt_opts[@]}" download-file "$uri" "$work/download/$tarball" "$hash" >&2
  mv "$work/download/$tarball" "$cache/$tarball"
fi

# Only the Squirrel folder of the game's source.
rm -rf "$dest" "$dest.tmp"
mkdir -p "$dest.tmp"
tar -xJf "$cache/$tarball" -C "$dest.tmp" --wildcards '*/external/squirrel/*'
src=$(find "$dest.tmp" -type d -path '*/external/squirrel' | head -n 1)
if [ -z "$src" ] || [ ! -f "$src/include/squirrel.h" ]; then
  echo "fetch_squirrel: $tarball holds no external/squirrel" >&2
  exit 1
fi
mv "$src" "$dest"
rm -rf "$dest.tmp"
touch "$stamp"
echo "$dest"
