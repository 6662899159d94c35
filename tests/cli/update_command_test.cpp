// velvane-import --update run as a program: a template written from a plan, refreshed
// from the same plan, then from a plan that lost a task; the summary and the exit codes.
// On Windows the update tries Excel first, as the window's does.
#include "ooxml/workbook.h"
#include "support/automation_server_run.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace velvane {
namespace update_command_test {

test::ProcessResult run(std::vector<std::string> args) {
    args.insert(args.begin(), VELVANE_IMPORT_EXE);
    return test::run_process(args, std::chrono::seconds(120));
}

bool has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

std::string summary(int updated, int new_, int removed, int deleted, int inactive, int skipped) {
    return "\nDone.\n  Updated:             " + std::to_string(updated) + "\n  New (green):         " +
           std::to_string(new_) + "\n  Removed/red (unflagged): " + std::to_string(removed) +
           "\n  Deleted/red (gone):  " + std::to_string(deleted) + "\n  Inactive (yellow):   " +
           std::to_string(inactive) + "\n  Skipped (no UID):    " + std::to_string(skipped) + "\n";
}

// How an update reached the file, on a machine without Excel. On Windows it tries Excel
// all the same: the reason it could not, then the fall-back, then the file update, in this
// order. Elsewhere there is no Excel to drive and the file is updated without a word of it.
void expect_file_update_without_excel(const std::string& output, const std::filesystem::path& file) {
    const std::string saved = "\n  Saved: " + file.string() + " (filebook)\n";
#ifdef _WIN32
    const std::vector<std::string> in_order = {"Step 4: Updating existing template...\n",
                                               "ERROR in livebook update: Excel is not installed",
                                               "\n  Falling back to filebook...\n", saved};
#else
    const std::vector<std::string> in_order = {"Step 4: Updating existing template...\n", saved};
    EXPECT_FALSE(has(output, "livebook")) << output;
    EXPECT_FALSE(has(output, "Falling back")) << output;
#endif
    std::size_t at = 0;
    for (const std::string& text : in_order) {
        const auto found = output.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << output;
        at = found + text.size();
    }
}

TEST(UpdateCommand, RefreshesATemplateInPlace) {
    test::NoAutomationServer no_server;  // on Windows the update looks for Excel over COM
    test::TempDir dir;
    const auto file = dir / "launch.xlsx";
    const std::string plan = test::fixture("msproject/launch_plan.xml").string();
    ASSERT_EQ(run({plan, file.string()}).exit_code, 0);

    const auto same = run({plan, "--update", file.string()});
    ASSERT_EQ(same.exit_code, 0) << same.output;
    expect_file_update_without_excel(same.output, file);
    EXPECT_TRUE(has(same.output, summary(0, 0, 0, 0, 1, 0) + "\nOpen '" + file.string() + "' in Velvane to generate.\n"))
        << "the one inactive task is counted on every update\n" << same.output;
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));

    // The same plan without its first tagged task under the roadmap: that row is deleted.
    std::ifstream in(plan);
    std::string xml((std::istreambuf_iterator<char>(in)), {});
    const auto wb = ooxml::WorkbookReader::open(file);
    const auto& ws = *wb.sheet("Platform Launch 2025");
    const std::string uid = std::get<std::string>(ws.value(3, 17));
    const std::regex task("<Task>\\s*<UID>" + uid + "</UID>[\\s\\S]*?</Task>");
    ASSERT_TRUE(std::regex_search(xml, task)) << uid;
    const auto smaller = dir / "smaller.xml";
    std::ofstream(smaller) << std::regex_replace(xml, task, "", std::regex_constants::format_first_only);
    const auto gone = run({smaller.string(), "--update=" + file.string()});
    ASSERT_EQ(gone.exit_code, 0) << gone.output;
    expect_file_update_without_excel(gone.output, file);
    EXPECT_TRUE(has(gone.output, "  Deleted/red (gone):  1\n")) << gone.output;
    const auto after = ooxml::WorkbookReader::open(file);
    EXPECT_TRUE(std::get<std::string>(after.sheet("Platform Launch 2025")->value(3, 1)).starts_with("_DELETED_ "));
}

TEST(UpdateCommand, ATemplateHeldOpenIsReportedAndKept) {
    test::NoAutomationServer no_server;  // on Windows the update looks for Excel over COM
    test::TempDir dir;
    const auto file = dir / "held.xlsx";
    const std::string plan = test::fixture("msproject/launch_plan.xml").string();
    ASSERT_EQ(run({plan, file.string()}).exit_code, 0);
    std::ifstream in(file, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::permissions(file, std::filesystem::perms::none);
    const auto r = run({plan, "--update", file.string()});
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has(r.output, "\nERROR: The template file is currently open in Excel.\n"
                              "  Please close 'held.xlsx' and try again.\n"))
        << r.output;
    EXPECT_FALSE(has(r.output, "Done.")) << r.output;
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
}

}  // namespace update_command_test
}  // namespace velvane
