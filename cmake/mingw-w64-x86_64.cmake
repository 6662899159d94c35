# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler (posix threads).
# Programs link statically (libgcc, libstdc++, winpthread), so they run without DLLs
# beside them. VELVANE_WINDOWS_DEPS is the prefix scripts/windows-deps.sh fills.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-ranlib CACHE FILEPATH "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(VELVANE_WINDOWS_DEPS "$ENV{VELVANE_WINDOWS_DEPS}" CACHE PATH "Prefix of the cross-built libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${VELVANE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib from libz-mingw-w64-dev, linked in rather than as zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# pkg-config looks only into the cross prefix and MinGW's own folder (zlib), never at
# the Linux libraries.
if(VELVANE_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${VELVANE_WINDOWS_DEPS}/lib/pkgconfig:/usr/${triple}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
