// Some tests also check our files with programs this project runs on Linux only:
// Python's openpyxl, LibreOffice and poppler's pdfinfo. In the Windows build, and in a
// build configured without them (VELVANE_OUTSIDE_CHECKS=OFF: the sanitizer build, whose
// run of those outside programs would check nothing of ours twice), such a test stops
// where those checks begin, reported as skipped with the reason; what it checked before
// still counts.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
#define VELVANE_NEEDS_LINUX_TOOLS() GTEST_SKIP() << "the rest needs openpyxl or LibreOffice, which run on Linux only"
#elif defined(VELVANE_NO_OUTSIDE_CHECKS)
#define VELVANE_NEEDS_LINUX_TOOLS() \
    GTEST_SKIP() << "the rest needs openpyxl or LibreOffice, which the optimised build's tests run"
#else
#define VELVANE_NEEDS_LINUX_TOOLS() static_cast<void>(0)
#endif
