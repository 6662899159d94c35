#!/usr/bin/env bash
# Cross-builds the libraries the Windows build needs, from Debian's own source packages,
# into a prefix outside the clone, and prints that prefix on the last line of its output.
#   scripts/windows-deps.sh
# Installs what it needs first (the MinGW-w64 compiler, its zlib, Wine, dpkg-dev) and
# adds the deb-src line for this release if apt has none. The prefix is named by the
# versions of everything that goes into it, so a second run reuses it as it is:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/velvane/windows-deps-<key>
# pugixml, libzip, FreeType and (for the tests' schema checks) libxml2 come from
# `apt-get source`; GoogleTest from the sources
# Debian ships in /usr/src/googletest; zlib is libz-mingw-w64-dev's static library.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
source "$here/scripts/windows-cache.sh"

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev
          wine64 dpkg-dev googletest cmake ninja-build pkg-config
          fonts-crosextra-carlito fonts-liberation2 fonts-dejavu-core)

# Source packages of this release: deb-src entries mirroring Debian's own deb entries
# (same archive, suites and signing key), in a file of our own.
if ! grep -rqs "^deb-src\|^Types:.*deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | $sudo tee /etc/apt/sources.list.d/velvane-deb-src.sources >/dev/null
  else
    grep -h '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      | $sudo tee /etc/apt/sources.list.d/velvane-deb-src.list >/dev/null
  fi
  apt_get update -qq
fi
if [ -z "$(apt-cache showsrc pugixml 2>/dev/null)" ]; then
  apt_get update -qq
fi
install_packages "${packages[@]}"

# The source package version apt would fetch, from the .dsc name, without fetching it.
source_version() {
  apt-get source --print-uris "$1" 2>/dev/null | sed -n "s/.* $1_\([^ ]*\)\.dsc .*/\1/p" | head -n 1
}
installed() { dpkg-query -W -f='${Version}' "$1"; }

sources=(pugixml libzip freetype libxml2)
key_text=""
for s in "${sources[@]}"; do
  v=$(source_version "$s")
  [ -n "$v" ] || { echo "no source package $s (is there a deb-src entry?)" >&2; exit 1; }
  key_text+="$s $v"$'\n'
done
for p in g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest; do
  key_text+="$p $(installed "$p")"$'\n'
done
# The scripts' contents, not their paths: clones in different folders share the prefix.
key_text+="script $(cat "$0" "$toolchain" "$here/scripts/windows-cache.sh" | sha256sum | cut -c1-16)"$'\n'
cached_prefix windows-deps "$key_text"

jobs=${VELVANE_JOBS:-$(nproc)}
begin_staging

cross() { # cross SOURCE_DIR NAME [cmake options...]
  local src=$1 name=$2
  shift 2
  cmake -S "$src" -B "$work/build-$name" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$staging" -DCMAKE_PREFIX_PATH="$staging" \
    -DVELVANE_WINDOWS_DEPS="$staging" -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.log" 2>&1 \
    || { cat "$work/$name.log" >&2; exit 1; }
  cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 \
    && cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 \
    || { tail -n 60 "$work/$name.log" >&2; exit 1; }
}

fetch() { # fetch SOURCE_PACKAGE -> prints the unpacked folder
  fetch_source "$work" "$1" >&2
  find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1
}

echo "Building the Windows libraries into $prefix"
for s in "${sources[@]}"; do
  dir=$(fetch "$s")
  [ -d "$dir" ] || { echo "apt-get source $s unpacked no folder" >&2; exit 1; }
  declare "src_$s=$dir"
done
cross "$src_pugixml" pugixml -DPUGIXML_BUILD_TESTS=OFF
cross "$src_libzip" libzip -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF
# FreeType's own zlib copy would clash with the real one at link time: it uses that.
cross "$src_freetype" freetype -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cross "$src_libxml2" libxml2 -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_LZMA=OFF \
  -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_TESTS=OFF \
  -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF
cross /usr/src/googletest googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF

# A static libzip needs ZIP_STATIC and the Windows libraries it calls; pkg-config hands
# them on only if they are in Libs and Cflags themselves.
pc="$staging/lib/pkgconfig/libzip.pc"
sed -i -e 's/^Cflags: \(.*\)$/Cflags: \1 -DZIP_STATIC/' \
       -e 's/^Libs: \(.*\)$/Libs: \1 -l:libz.a -ladvapi32 -lbcrypt/' "$pc"

pc="$staging/lib/pkgconfig/freetype2.pc"
sed -i -e 's/^Libs: \(.*\)$/Libs: \1 -l:libz.a/' "$pc"
# The same for a static libxml2: LIBXML_STATIC, and the socket library it calls.
pc="$staging/lib/pkgconfig/libxml-2.0.pc"
sed -i -e 's/^Cflags: \(.*\)$/Cflags: \1 -DLIBXML_STATIC/' \
       -e 's/^Libs: \(.*\)$/Libs: \1 -lws2_32/' "$pc"

finish_prefix
