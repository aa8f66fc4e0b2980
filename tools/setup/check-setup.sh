#!/usr/bin/env bash
# Checks that a new machine gets everything the build, the tests and the
# program use: every tool, header, font and shared library below must come
# from a Debian package that the machine image has, that debian-packages.txt
# lists, or that one of those pulls in. Fails naming each one that doesn't.
#
#   tools/setup/check-setup.sh [IMAGE_LIST] [BUILD_DIR...]
#
# IMAGE_LIST is the image's package list (lines "apt<TAB>name<TAB>version" or
# plain names); the default is $QL_IMAGE_PACKAGES. BUILD_DIRs are build trees
# whose executables' shared libraries are checked too (default build/debug).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
image=${1:-${QL_IMAGE_PACKAGES:-}}
shift || true
builds=("$@")
[ ${#builds[@]} -eq 0 ] && builds=("$root/build/debug")

if [ -z "$image" ] || [ ! -r "$image" ]; then
  echo "check-setup: no image package list (give its path or set QL_IMAGE_PACKAGES)" >&2
  exit 2
fi

declare -A allowed=()
while read -r line; do
  name=$(echo "$line" | awk -F'\t' '{ print (NF >= 2 ? $2 : $1) }')
  [ -n "$name" ] && allowed[${name%%:*}]=image
done < <(grep -v '^#' "$image")

# The set-up list and everything its packages depend on, as installed here.
queue=()
while read -r pkg; do
  pkg=${pkg%%#*}
  pkg=$(echo "$pkg" | tr -d '[:space:]')
  [ -n "$pkg" ] && queue+=("$pkg")
done <"$here/debian-packages.txt"
declare -A closure=()
while [ ${#queue[@]} -gt 0 ]; do
  pkg=${queue[-1]}
  unset 'queue[-1]'
  [ -n "${closure[$pkg]:-}" ] && continue
  closure[$pkg]=1
  deps=$(dpkg-query -W -f='${Depends}, ${Pre-Depends}' "$pkg" 2>/dev/null || true)
  for dep in $(echo "$deps" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/:any//; s/[[:space:]]//g'); do
    [ -n "$dep" ] && [ -z "${closure[$dep]:-}" ] && queue+=("$dep")
  done
done

missing=()
check_file() { # what path
  local what=$1 path=$2 real pkg
  if [ ! -e "$path" ]; then
    missing+=("$what: $path is not on this machine")
    return
  fi
  real=$(readlink -f "$path")
  # With the merged /usr, a file may be recorded under /bin or /usr/bin.
  pkg=$(dpkg -S "$real" 2>/dev/null || dpkg -S "$path" 2>/dev/null ||
    dpkg -S "${real#/usr}" 2>/dev/null || dpkg -S "/usr$real" 2>/dev/null || true)
  pkg=${pkg%%:*}
  pkg=${pkg%%,*}
  if [ -z "$pkg" ]; then
    missing+=("$what: $path belongs to no Debian package")
  elif [ -z "${allowed[$pkg]:-}" ] && [ -z "${closure[$pkg]:-}" ]; then
    missing+=("$what: package $pkg is neither in the image nor in the set-up list")
  fi
}

# Tools, looked up where Debian installs them: the build and the tests must
# not depend on a tool that only a developer's own PATH has.
find_tool() {
  local t=$1 d
  for d in /usr/bin /usr/sbin /bin /sbin; do
    [ -x "$d/$t" ] && { echo "$d/$t"; return; }
  done
  echo "/usr/bin/$t"
}
for tool in clang-16 clang++-16 cmake ninja pkg-config clang-format git ctest \
  javac java jar protoc rsvg-convert sox ip nft openssl python3 dpkg-query Xvfb xdotool; do
  check_file "tool $tool" "$(find_tool "$tool")"
done
# The sanitizer's symbolizer is optional; when a machine has one it must be
# the set-up list's.
for sym in /usr/bin/llvm-symbolizer-16 /usr/lib/llvm-16/bin/llvm-symbolizer; do
  [ -e "$sym" ] && check_file "symbolizer" "$sym"
done

# Headers of the libraries the build compiles against, and the fonts.
for header in SDL2/SDL.h SDL2/SDL_image.h SDL2/SDL_ttf.h SDL2/SDL_mixer.h \
  pugixml.hpp nlohmann/json.hpp fmt/core.h sqlite3.h openssl/evp.h box2d/box2d.h \
  curl/curl.h google/protobuf/message.h gtest/gtest.h gmock/gmock.h \
  benchmark/benchmark.h; do
  found=$(ls /usr/include/"$header" /usr/include/*/"$header" 2>/dev/null | head -1 || true)
  check_file "header $header" "${found:-/usr/include/$header}"
done
check_file "header jni.h" /usr/lib/jvm/java-17-openjdk-amd64/include/jni.h
check_file "font" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
check_file "font" /usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# Shared libraries of every executable that was built.
declare -A seen=()
for build in "${builds[@]}"; do
  [ -d "$build" ] || continue
  while read -r exe; do
    while read -r lib; do
      [ -n "${seen[$lib]:-}" ] && continue
      seen[$lib]=1
      check_file "library of $(basename "$exe")" "$lib"
    done < <(ldd "$exe" 2>/dev/null | awk '/=> \// { print $3 }')
  done < <(find "$build" -type f -executable -newer "$root/CMakeLists.txt" \
    \( -path '*/tests/*' -o -path '*/app/*' -o -path '*/bench/*' \) ! -name '*.so' ! -name '*.sh' 2>/dev/null)
done
# The JVM the bridge loads at run time.
check_file "library libjvm.so" /usr/lib/jvm/java-17-openjdk-amd64/lib/server/libjvm.so

if [ ${#missing[@]} -gt 0 ]; then
  echo "check-setup: a new machine would lack what these need:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "check-setup: every tool, header, font and library comes from the image or the set-up list"
