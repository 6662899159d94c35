#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velvane::test {

// Converts a document with LibreOffice headless ("pdf", "xlsx", ...) into `outdir` and
// returns the path of the result. Each call uses a private LibreOffice profile, so
// conversions may run in parallel. Throws std::runtime_error with LibreOffice's output
// when no result appears.
std::filesystem::path libreoffice_convert(const std::filesystem::path& input, const std::string& format,
                                          const std::filesystem::path& outdir);

// Converts several documents in one LibreOffice start (much cheaper than one start each)
// and returns the results' paths in the inputs' order. The inputs' file names must
// differ in their stems, since the results take them. Throws as libreoffice_convert does
// when any result is missing.
std::vector<std::filesystem::path> libreoffice_convert_all(const std::vector<std::filesystem::path>& inputs,
                                                           const std::string& format,
                                                           const std::filesystem::path& outdir);

// Like libreoffice_convert, with LibreOffice told to recalculate every formula of a
// workbook as it loads it (it keeps the saved results otherwise), so the result holds
// LibreOffice's own values.
std::filesystem::path libreoffice_convert_recalculated(const std::filesystem::path& input, const std::string& format,
                                                       const std::filesystem::path& outdir);

// The number of pages of a PDF (through pdfinfo); -1 when it cannot be read.
int pdf_page_count(const std::filesystem::path& pdf);

}  // namespace velvane::test
