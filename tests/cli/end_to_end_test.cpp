// A tagged plan through velvane-import, then the generation run: the deck is valid and
// LibreOffice opens it. Set VELVANE_KEEP_OUTPUT to a folder to keep the workbook, the
// deck and its PDF for a look.
#include "generate/generate.h"
#include "ooxml/package.h"
#include "support/libreoffice.h"
#include "support/linux_tools.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velvane {
namespace end_to_end_test {

TEST(ImportThenGenerate, TaggedPlanBecomesADeck) {
    test::TempDir dir;
    const auto workbook = dir / "launch.xlsx";
    const auto imported = test::run_process(
        {VELVANE_IMPORT_EXE, test::fixture("msproject/launch_plan.xml").string(), workbook.string()},
        std::chrono::seconds(120));
    // Without the workbook nothing below can run, so the test stops here and shows what the
    // importer printed.
    ASSERT_EQ(imported.exit_code, 0) << imported.output;

    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    generate::GenerateOptions options;
    // The options hold only a pointer, so the date formats must outlive the generation call.
    options.dates = &dates;
    // A fixed day, equal to the as-of date below, keeps the deck independent of when the test
    // runs.
    options.today = std::chrono::year(2025) / std::chrono::June / 16;
    options.config_override = [](tmpl::Config config) {
        config.show_legend = true;
        config.show_baseline = true;
        config.show_dates = true;
        config.as_of_date = std::chrono::year(2025) / std::chrono::June / 16;
        return config;
    };
    // Filled by the callback that receives the deck, so an empty value afterwards means that no
    // deck was reported.
    std::optional<std::filesystem::path> deck;
    std::vector<std::string> warnings, errors;
    generate::generate_roadmap(
        workbook, tmpl::ViewMode::Monthly, [](const std::string&) {},
        [&](const std::filesystem::path& p, const std::vector<std::string>& w) {
            deck = p;
            warnings = w;
        },
        [&](const std::string& m) { errors.push_back(m); }, options);
    // Errors are looked at first, so a failed run shows its own message. The streamed front() is
    // evaluated only when the check fails, that is, when there is an entry to show.
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(deck);
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    const auto problems = test::validate_deck(*deck);
    EXPECT_TRUE(problems.empty()) << test::describe(problems);
    const std::string slide = ooxml::Package::open(*deck).part("ppt/slides/slide1.xml");
    for (const char* text : {"PLATFORM LAUNCH 2025", "Discovery sign-off", "Core services", "Launch", "API", "Release"}) {
        EXPECT_NE(slide.find(text), std::string::npos) << text;
    }
    // The connector element is searched for in the raw slide XML, as the names above are.
    EXPECT_NE(slide.find("<p:cxnSp>"), std::string::npos) << "dependency connectors";
    EXPECT_EQ(slide.find("Old prototype"), std::string::npos) << "the inactive task is not drawn";
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto pdf = test::libreoffice_convert(*deck, "pdf", dir.path());
    EXPECT_GE(test::pdf_page_count(pdf), 1);

    // Failed EXPECT checks do not end the test, so a faulty deck can still be kept for a look. The
    // folder must already exist, because copy_file does not create it.
    if (const char* keep = std::getenv("VELVANE_KEEP_OUTPUT")) {
        for (const auto& f : {workbook, *deck, pdf}) {
            std::filesystem::copy_file(f, std::filesystem::path(keep) / f.filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

}  // namespace end_to_end_test
}  // namespace velvane
