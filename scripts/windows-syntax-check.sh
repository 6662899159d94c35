#!/usr/bin/env bash
# Compiles one Windows-only source file for syntax and types with the MinGW-w64 cross
# compiler, so that a typing error in code no machine here builds still fails the build.
# Called by the build (see cmake/WindowsCheck.cmake) as:
#   windows-syntax-check.sh COMPILER SOURCE STAMP STAGED_ROOT [INCLUDE_DIR...]
# Include folders under STAGED_ROOT are the project's own layers and come first (-I).
# Other folders (a library's headers, such as FreeType's) are searched only after the
# compiler's own Windows headers (-idirafter), so a Linux header never stands in for a
# Windows one; the bare system folders are left out for the same reason.
# On success the stamp file is touched; STAMP.d lists the headers read.
set -euo pipefail

cxx=$1 source=$2 stamp=$3 staged=$4
shift 4

flags=()
for dir in "$@"; do
  [ -n "$dir" ] || continue
  case "$dir" in
    "$staged"/*) flags+=(-I "$dir") ;;
    /usr/include | /usr/local/include | /usr/include/*-linux-gnu) ;;
    *) flags+=(-idirafter "$dir") ;;
  esac
done

"$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror \
  -MD -MF "$stamp.d" -MT "$stamp" "${flags[@]}" "$source"
touch "$stamp"
