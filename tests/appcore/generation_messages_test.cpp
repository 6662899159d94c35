/*
 * Checks the exact wording of two message builders: the text shown once a deck is made, and the
 * box shown for an error. The tables of cases compare whole strings, so a change in spacing, line
 * breaks or plural forms fails here. The done text keeps a fixed order: template line, roadmap
 * line, import warnings, roadmap warnings, closing question.
 */
#include "appcore/generation_messages.h"

#include <gtest/gtest.h>

namespace velvane::appcore {
namespace generation_messages_test {

// Written as UTF-8 bytes in hex escapes, and a hex escape runs on for as long as hex digits
// follow. The blanks end the last one; a letter such as "a" put straight after it would be read as
// part of the escape.
const std::string kCheck = "\xE2\x9C\x93  ";
const std::string kWarn = "\xE2\x9A\xA0\xEF\xB8\x8F  ";

TEST(DoneMessage, Texts) {
    struct Case {
        const char* what;
        std::vector<std::string> warnings;
        // Braces give import warnings, template file name and mode, in that order. With an empty
        // name no template line is written, though the warnings still are.
        PendingImport pending;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no warnings", {}, {}, kCheck + "Roadmap generated: Plan.pptx\n\nOpen in PowerPoint now?"},
        {"one roadmap warning",
         {"Row 4: no start"},
         {},
         kCheck + "Roadmap generated: Plan.pptx\n\n" + kWarn +
             "1 roadmap warning:\n\xE2\x80\xA2 Row 4: no start\n\nOpen in PowerPoint now?"},
        {"two roadmap warnings",
         {"a", "b"},
         {},
         kCheck + "Roadmap generated: Plan.pptx\n\n" + kWarn +
             "2 roadmap warnings:\n\xE2\x80\xA2 a\n\xE2\x80\xA2 b\n\nOpen in PowerPoint now?"},
        {"template created",
         {},
         {{}, "Plan.xlsx", msproject::ImportMode::Create},
         kCheck + "Template created: Plan.xlsx\n" + kCheck + "Roadmap generated: Plan.pptx\n\nOpen in PowerPoint now?"},
        {"template updated with import warnings",
         {"w"},
         {{"Task 7 has no dates"}, "Plan.xlsx", msproject::ImportMode::Update},
         kCheck + "Template updated: Plan.xlsx\n" + kCheck + "Roadmap generated: Plan.pptx\n\n" + kWarn +
             "1 MS Project warning:\nTask 7 has no dates\n\n" + kWarn +
             "1 roadmap warning:\n\xE2\x80\xA2 w\n\nOpen in PowerPoint now?"},
        {"two import warnings shown bare",
         {},
         {{"x", "y"}, "", {}},
         kCheck + "Roadmap generated: Plan.pptx\n\n" + kWarn + "2 MS Project warnings:\nx\ny\n\nOpen in PowerPoint now?"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(done_message("Plan.pptx", row.warnings, row.pending), row.expected) << row.what;
    }
}

TEST(DoneMessage, ListsEveryWarning) {
    std::vector<std::string> warnings(500, "line");
    const std::string text = done_message("Plan.pptx", warnings, {});
    EXPECT_NE(text.find("500 roadmap warnings:"), std::string::npos);
    std::size_t count = 0;
    // Searching again from at + 1 steps past the bullet just found; searching from the same place
    // would find it for ever.
    for (std::size_t at = text.find("\xE2\x80\xA2 line"); at != std::string::npos; at = text.find("\xE2\x80\xA2 line", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 500u);
}

TEST(ErrorBox, ChosenByTheText) {
    const std::string file_in_use =
        "\xF0\x9F\x94\x92  A file is currently open in another application.\n\n"
        "Please close any open Excel or PowerPoint files and try again.";
    const std::string locked = "\xF0\x9F\x94\x92  The Excel template is currently open in another application.";
    struct Case {
        std::string message;
        MessageText expected;
    };
    // A text that already opens with one of these symbols keeps its wording under the product
    // title, even when it contains "PermissionError". Otherwise "Permission denied" or
    // "PermissionError" swaps the raw text for the file-in-use advice. The match minds case, so
    // "permission denied" ends as a plain "Error" box.
    const std::vector<Case> cases = {
        {locked, {"Velvane", locked}},
        {"\xE2\x9A\xA0 check the dates", {"Velvane", "\xE2\x9A\xA0 check the dates"}},
        {"\xF0\x9F\x9A\xAB refused", {"Velvane", "\xF0\x9F\x9A\xAB refused"}},
        {"\xF0\x9F\x94\x92 PermissionError", {"Velvane", "\xF0\x9F\x94\x92 PermissionError"}},
        {"Plan.pptx: Permission denied", {"File In Use", file_in_use}},
        {"PermissionError: [Errno 13]", {"File In Use", file_in_use}},
        {"permission denied", {"Error", "permission denied"}},
        {"No data sheets found in the workbook.", {"Error", "No data sheets found in the workbook."}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(error_box(row.message), row.expected) << row.message;
    }
}

}  // namespace generation_messages_test
}  // namespace velvane::appcore
