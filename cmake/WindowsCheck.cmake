# Windows-only sources (src/**/*_win.cpp) are not built on this platform. So that a
# typing error in them still fails the build, each is compiled for syntax and types
# (-fsyntax-only, warnings as errors) with the MinGW-w64 cross compiler, against the
# Windows headers it ships and the include folders of the file's own layer. Part of
# the default build when the compiler is installed; scripts/test.sh requires it.

option(VELVANE_REQUIRE_WINDOWS_CHECK "Fail when the MinGW-w64 compiler for the Windows check is missing" OFF)

if(WIN32)
  return()
endif()

find_program(VELVANE_MINGW_CXX NAMES x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-g++)
if(NOT VELVANE_MINGW_CXX)
  if(VELVANE_REQUIRE_WINDOWS_CHECK)
    message(FATAL_ERROR "The Windows syntax check needs x86_64-w64-mingw32-g++-posix "
                        "(Debian package g++-mingw-w64-x86-64-posix); run scripts/install-deps.sh.")
  endif()
  message(STATUS "MinGW-w64 compiler not found: Windows-only sources are not checked")
  return()
endif()

file(GLOB_RECURSE VELVANE_WINDOWS_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*_win.cpp")
set(stamps)
foreach(src IN LISTS VELVANE_WINDOWS_SOURCES)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/src" "${src}")
  string(REGEX MATCH "^[^/]+" layer "${rel}")
  set(stamp "${CMAKE_BINARY_DIR}/windows-check/${rel}.stamp")
  get_filename_component(stamp_dir "${stamp}" DIRECTORY)
  file(MAKE_DIRECTORY "${stamp_dir}")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/windows-syntax-check.sh" "${VELVANE_MINGW_CXX}" "${src}" "${stamp}"
            "${VELVANE_STAGED_INCLUDES}" "$<TARGET_PROPERTY:velvane_${layer},INCLUDE_DIRECTORIES>"
    DEPENDS "${src}" "${CMAKE_SOURCE_DIR}/scripts/windows-syntax-check.sh"
    DEPFILE "${stamp}.d"
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "Checking ${rel} with the Windows compiler")
  list(APPEND stamps "${stamp}")
endforeach()
add_custom_target(velvane_windows_check ALL DEPENDS ${stamps})
