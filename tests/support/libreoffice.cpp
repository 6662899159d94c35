#include "support/libreoffice.h"

#include "support/paths.h"
#include "support/process.h"

#include <fstream>
#include <regex>
#include <stdexcept>

namespace velvane::test {

namespace {

// Formulas of Excel workbooks recalculated on load ("always" rather than "never").
constexpr const char* kRecalculateOnLoad =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\">"
    "<value>0</value></prop></item>\n"
    "</oor:items>\n";

std::vector<std::filesystem::path> convert(const std::vector<std::filesystem::path>& inputs, const std::string& format,
                                           const std::filesystem::path& outdir, bool recalculate) {
    TempDir profile;
    if (recalculate) {
        std::filesystem::create_directories(profile / "user");
        std::ofstream(profile / "user" / "registrymodifications.xcu") << kRecalculateOnLoad;
    }
    std::filesystem::create_directories(outdir);
    std::vector<std::string> command = {"soffice",     "--headless", "--norestore", "--nolockcheck",
                                        "-env:UserInstallation=file://" + profile.path().string(),
                                        "--convert-to", format,       "--outdir",    outdir.string()};
    for (const auto& input : inputs) command.push_back(input.string());
    const ProcessResult r = run_process(command, std::chrono::seconds(240));
    const std::string extension = format.substr(0, format.find(':'));
    std::vector<std::filesystem::path> outputs;
    for (const auto& input : inputs) {
        std::filesystem::path out = outdir / (input.stem().string() + "." + extension);
        if (r.exit_code != 0 || !std::filesystem::exists(out)) {
            throw std::runtime_error("LibreOffice could not convert " + input.filename().string() + " to " + format +
                                     (r.timed_out ? " (timed out)" : "") + ": " + r.output);
        }
        outputs.push_back(std::move(out));
    }
    return outputs;
}

}  // namespace

std::filesystem::path libreoffice_convert(const std::filesystem::path& input, const std::string& format,
                                          const std::filesystem::path& outdir) {
    return convert({input}, format, outdir, false).front();
}

std::vector<std::filesystem::path> libreoffice_convert_all(const std::vector<std::filesystem::path>& inputs,
                                                           const std::string& format,
                                                           const std::filesystem::path& outdir) {
    return convert(inputs, format, outdir, false);
}

std::filesystem::path libreoffice_convert_recalculated(const std::filesystem::path& input, const std::string& format,
                                                       const std::filesystem::path& outdir) {
    return convert({input}, format, outdir, true).front();
}

int pdf_page_count(const std::filesystem::path& pdf) {
    const ProcessResult r = run_process({"pdfinfo", pdf.string()}, std::chrono::seconds(60));
    if (r.exit_code != 0) return -1;
    std::smatch m;
    static const std::regex pages(R"(Pages:\s+(\d+))");
    if (std::regex_search(r.output, m, pages)) return std::stoi(m[1].str());
    return -1;
}

}  // namespace velvane::test
