// Some tests also check our files with programs this project runs on Linux only:
// Python's openpyxl, LibreOffice and poppler's pdfinfo. In the Windows build such a test
// stops where those checks begin, reported as skipped with the reason; what it checked
// before still counts.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define VELVANE_NEEDS_LINUX_TOOLS() GTEST_SKIP() << "the rest needs openpyxl or LibreOffice, which run on Linux only"
#else
#define VELVANE_NEEDS_LINUX_TOOLS() static_cast<void>(0)
#endif
