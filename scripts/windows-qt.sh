#!/usr/bin/env bash
# Cross-builds Qt 6 (Core, Gui, Widgets, Test, the Windows platform plugin and the
# windowsvista style) for 64-bit Windows from Debian's own qt6-base source package, the
# same version as the host's Qt, whose tools (moc, rcc, uic) serve the cross build.
# Prints the prefix on the last line of its output:
#   scripts/windows-qt.sh
# The prefix is named by the source version, the compiler, the configure options and
# the toolchain, so a second run reuses it as it is:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/velvane/windows-qt-<key>
# Its bin/ holds the Qt DLLs and the MinGW runtime DLLs they need, plugins/ the platform
# and style plugins. The first build takes about 45 CPU-minutes; a seed of the same key
# (scripts/windows-cache.sh) is unpacked instead when there is one.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
toolchain="$here/cmake/mingw-w64-x86_64.cmake"
source "$here/scripts/windows-cache.sh"

# The host Qt of the same version gives the tools; its CMake packages say where they are.
packages=(qt6-base-dev qt6-base-dev-tools g++-mingw-w64-x86-64-posix dpkg-dev cmake ninja-build)
install_packages "${packages[@]}"
# scripts/windows-deps.sh adds the deb-src line this needs; it has run before this one.
source_version() {
  apt-get source --print-uris qt6-base 2>/dev/null | sed -n 's/.* qt6-base_\([^ ]*\)\.dsc .*/\1/p' | head -n 1
}
host_version() { dpkg-query -W -f='${Version}' qt6-base-dev; }
source_version=$(source_version)
[ -n "$source_version" ] || { echo "no source package qt6-base (is there a deb-src entry?)" >&2; exit 1; }
# An image may come with an older host Qt than the archive's source: bring it up to the
# archive's version (the lists refreshed first, which may also move the source on).
if [ "$source_version" != "$(host_version)" ]; then
  echo "The host's Qt $(host_version) differs from the qt6-base source $source_version: updating it"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${packages[@]:0:2}"
  source_version=$(source_version)
fi
if [ "$source_version" != "$(host_version)" ]; then
  echo "qt6-base source $source_version differs from the host's Qt $(host_version), and apt offers no" \
       "host Qt of the source's version: the cross build needs both alike" >&2
  exit 1
fi
host_cmake=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/cmake/Qt6HostInfo/')")")

# Only what the window uses. The +dfsg source lacks wintab (tablet events), so those are
# off, and so is Direct2D, which needs them; the platform plugin links only without
# DirectWrite 3. OpenGL off needs its input switched off too. Third-party code comes
# from Qt's bundled copies, never the Linux system's.
options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF
  -DFEATURE_directwrite3=OFF -DFEATURE_direct2d=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
)
# What the prefix holds changes with the source, the compiler, the options and the
# toolchain; raise `layout` when the steps below change it otherwise.
layout=1
key_text="qt6-base $source_version"$'\n'
key_text+="g++-mingw-w64-x86-64-posix $(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)"$'\n'
key_text+="options ${options[*]}"$'\n'
key_text+="toolchain $(sha256sum "$toolchain" | cut -c1-16) layout $layout"$'\n'
cached_prefix windows-qt "$key_text"

jobs=${VELVANE_JOBS:-$(nproc)}
begin_staging

echo "Building Qt $source_version for Windows into $prefix (a long first build)"
fetch_source "$work" qt6-base
src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'qt6-base-*' | head -n 1)

log="$work/qt.log"
cmake -S "$src" -B "$work/build" -G Ninja -Wno-dev \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
  -DCMAKE_INSTALL_PREFIX="$staging" "${options[@]}" >"$log" 2>&1 \
  || { tail -n 80 "$log" >&2; exit 1; }
cmake --build "$work/build" -j "$jobs" >>"$log" 2>&1 \
  && cmake --install "$work/build" >>"$log" 2>&1 \
  || { tail -n 80 "$log" >&2; exit 1; }

# Qt's DLLs take the MinGW runtime as DLLs, shipped beside them; the toolchain links
# programs statically.
runtime_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
  cp "$runtime_dir/$dll" "$staging/bin/"
done
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$staging/bin/"
for f in "$staging/plugins/platforms/qwindows.dll" "$staging/plugins/styles/qwindowsvistastyle.dll"; do
  [ -f "$f" ] || { echo "the build made no $f" >&2; exit 1; }
done

finish_prefix
