/*
 * Writes roadmap workbooks into a temporary directory, then opens them again and compares tab
 * names, cell values and fills with what went in. The tests build RoadmapRow lists, pass them to
 * write_excel or write_excel_from_selection, and collect the progress messages in Lines. Reading
 * back goes two ways: ooxml::WorkbookReader gives values and fills, while openpyxl turns styles,
 * widths and validations into text facts that expect_facts looks up. The openpyxl checks stand
 * last in their tests, after VELVANE_NEEDS_LINUX_TOOLS. The final test withholds write permission
 * and expects an error that leaves the existing file untouched.
 */
#include "msproject/errors.h"
#include "msproject/template_writer.h"
#include "ooxml/package.h"
#include "ooxml/workbook.h"
#include "support/error_text.h"
#include "support/linux_tools.h"
#include "support/ooxml_validator.h"
#include "support/openpyxl.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velvane::msproject {
namespace template_writer_test {

using namespace std::chrono;

struct Lines {
    std::vector<std::string> lines;
    // The callback holds this, so the Lines object must stay in place and outlive the context made
    // from it. The date format given here comes back as the number format of the date cells.
    WriterContext ctx() {
        return WriterContext{"DD/MM/YYYY", [this](std::string_view l) { lines.emplace_back(l); }};
    }
};

// A row with most fields filled. The baseline finish is left out on purpose of the empty-cell
// check in column 7, and the notes carry a CR LF pair and a control character that must survive
// the trip through XML.
RoadmapRow sample_row() {
    RoadmapRow r;
    r.task_name = "Build";
    r.duration = "5 days";
    r.start = 2024y / March / 4;
    r.finish = 2024y / March / 8;
    r.pct_complete = 40;
    r.bl_start = 2024y / March / 1;
    r.swimlane = "Eng;API";
    r.flag = "";
    r.notes = "line\r\nnext\x01";
    r.critical = true;
    r.uid = "12";
    r.dep_str = DepStr::of("3FS,4SS");
    return r;
}

// Looks for a subset: facts beyond the wanted ones pass unnoticed, so absence has to be checked
// separately. EXPECT rather than ASSERT lets one run report every missing fact.
void expect_facts(const std::set<std::string>& facts, const std::vector<std::string>& wanted, const std::string& where) {
    for (const auto& f : wanted) EXPECT_TRUE(facts.count(f)) << where << ": missing " << f;
}

TEST(TemplateWriter, DataSheetAsWrittenAndReadBack) {
    test::TempDir dir;
    const auto file = dir / "plan.xlsx";
    // Two ways for a task to count as inactive: the active flag, or the _INACTIVE_ prefix on a
    // name whose flag is left at its default. Both rows must get the same highlight.
    RoadmapRow inactive_by_flag;
    inactive_by_flag.task_name = "Old";
    inactive_by_flag.active = false;
    RoadmapRow inactive_by_name;
    inactive_by_name.task_name = "_INACTIVE_ Gone";
    RoadmapRow none_dep;
    none_dep.task_name = "None";
    // An explicit none is a different state from the dep_str the two rows above never set, yet
    // both must end up as an empty cell.
    none_dep.dep_str = DepStr::none();
    Roadmaps roadmaps = {{"Platform: 2024/25 [core]", {sample_row(), inactive_by_flag, inactive_by_name, none_dep}}};
    Lines out;
    write_excel(roadmaps, file, out.ctx());
    // The tab name has a dash for each of : / [ and ], which Excel forbids there. The count of 4
    // covers task rows only, not the header or the title row.
    const std::vector<std::string> lines = {"  Config sheet written", "  Sheet 'Platform- 2024-25 -core-': 4 rows written", "",
                                            "  Saved: " + file.string()};
    EXPECT_EQ(out.lines, lines);
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));

    const auto wb = ooxml::WorkbookReader::open(file);
    EXPECT_EQ(wb.sheet_names(), (std::vector<std::string>{"Config", "Platform- 2024-25 -core-"}));
    // Row 1 holds the headers and row 2 the roadmap title, so tasks start at row 3: sample_row in
    // 3, the two inactive ones in 4 and 5, none_dep in 6.
    const ooxml::WorksheetReader& ws = *wb.sheet("Platform- 2024-25 -core-");
    EXPECT_EQ(ws.value(1, 1), ooxml::CellValue(std::string("Task Name")));
    EXPECT_EQ(ws.value(1, 17), ooxml::CellValue(std::string("UID")));
    EXPECT_EQ(ws.value(2, 1), ooxml::CellValue(std::string("Platform: 2024/25 [core]"))) << "the full name";
    EXPECT_EQ(ws.value(2, 8), ooxml::CellValue(std::string("Roadmap Title")));
    EXPECT_EQ(ws.value(3, 1), ooxml::CellValue(std::string("Build")));
    EXPECT_EQ(ws.value(3, 3), ooxml::CellValue(ooxml::Date(2024y / March / 4)));
    EXPECT_EQ(ws.value(3, 7), ooxml::CellValue()) << "no baseline finish";
    EXPECT_EQ(ws.value(3, 12), ooxml::CellValue(std::string("line\r\nnext\x01"))) << "control characters kept";
    EXPECT_EQ(ws.value(3, 13), ooxml::CellValue(std::string("3FS,4SS")));
    EXPECT_EQ(ws.value(3, 16), ooxml::CellValue(std::string("Y")));
    EXPECT_EQ(ws.value(3, 17), ooxml::CellValue(std::string("12")));
    EXPECT_EQ(ws.value(4, 13), ooxml::CellValue()) << "never set";
    EXPECT_EQ(ws.value(4, 16), ooxml::CellValue());
    EXPECT_EQ(ws.value(6, 13), ooxml::CellValue()) << "set to nothing";
    EXPECT_EQ(ws.fill(1, 1).argb, "FF1A6080");
    EXPECT_EQ(ws.fill(2, 5).argb, "FFFFFFFF");
    EXPECT_EQ(ws.fill(3, 10).argb, "FFFFFFFF");
    // Columns 2 and 17 are probed on different rows to show that the highlight reaches across the
    // row and isn't confined to the name cell.
    EXPECT_EQ(ws.fill(4, 2).argb, "FFFFEB9C") << "inactive task";
    EXPECT_EQ(ws.fill(5, 17).argb, "FFFFEB9C") << "inactive by its prefix";

    VELVANE_NEEDS_LINUX_TOOLS();
    const auto facts = test::openpyxl_facts(file);
    const std::string s = "Platform- 2024-25 -core-";
    // A fact reads kind, sheet, cell, then the details, joined by bars. G3 has the date format
    // although its cell is empty, and Q6, the last column of the last task, still has its border.
    // Freezing at A3 keeps rows 1 and 2 in view.
    expect_facts(facts,
                 {"value|" + s + "|E3|int|40", "value|" + s + "|C3|datetime|\"2024-03-04T00:00:00\"",
                  "numfmt|" + s + "|C3|DD/MM/YYYY", "numfmt|" + s + "|G3|DD/MM/YYYY", "numfmt|" + s + "|B3|General",
                  "font|" + s + "|A1|Calibri|11.0|bold=True|FFFFFFFF", "fill|" + s + "|A1|solid|FF1A6080",
                  "align|" + s + "|A1|center|center|wrap=False", "border|" + s + "|A1|thin|FFCCCCCC",
                  "font|" + s + "|A3|Calibri|11.0|bold=False|none", "align|" + s + "|H2|None|center|wrap=False",
                  "align|" + s + "|B2|None|None|wrap=False", "fill|" + s + "|B2|solid|FFFFFFFF",
                  "border|" + s + "|Q6|thin|FFCCCCCC", "align|" + s + "|D4|None|center|wrap=False",
                  "width|" + s + "|A|30.0", "width|" + s + "|H|25.0", "width|" + s + "|Q|10.0", "height|" + s + "|1|18.0",
                  "freeze|" + s + "|A3"},
                 "data sheet");
}

// No roadmaps at all still gives a valid workbook, with Config as its single sheet and no "rows
// written" message in the log.
TEST(TemplateWriter, ConfigSheetAsWritten) {
    test::TempDir dir;
    const auto file = dir / "empty.xlsx";
    Lines out;
    write_excel({}, file, out.ctx());
    EXPECT_EQ(out.lines, (std::vector<std::string>{"  Config sheet written", "", "  Saved: " + file.string()}));
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto facts = test::openpyxl_facts(file);
    // The value type is part of the fact, so a 9 stored as text in B21 would fail. The Yes,No list
    // must cover exactly the cells named, because the whole range string is compared.
    expect_facts(facts,
                 {"sheets|Config", "value|Config|A1|str|\"As-Of Date\"", "value|Config|A33|str|\"Active Selection Template\"",
                  "value|Config|B21|int|9", "value|Config|B23|int|10", "value|Config|B29|int|50",
                  "value|Config|B25|str|\"White\"", "value|Config|B33|str|\"No\"", "value|Config|B13|str|\"Yes\"",
                  "font|Config|A1|Calibri|11.0|bold=True|FFFFFFFF", "fill|Config|A1|solid|FF156082",
                  "align|Config|A1|None|center|wrap=False", "fill|Config|B1|solid|FFFFFFFF",
                  "border|Config|B1|thin|FF156082", "align|Config|B8|center|center|wrap=False",
                  "validation|Config|list|\"Yes,No\"|allow_blank=True|B3 B5 B11 B13 B15 B17 B19 B27 B31 B33",
                  "validation|Config|list|\"Black,White\"|allow_blank=True|B25", "width|Config|A|24.0",
                  "width|Config|B|16.0", "width|Config|G|14.0", "width|Config|H|3.0", "width|Config|I|16.0",
                  "width|Config|J|16.0", "value|Config|G1|str|\"Color Tag\"", "fill|Config|G1|solid|FF104862",
                  "value|Config|G2|str|\"Amber\"", "fill|Config|I2|solid|FFFFB74D", "fill|Config|J2|solid|FFEF6C00",
                  "fill|Config|J6|solid|FF7D7D7D", "fill|Config|I18|solid|FFE97C6C", "value|Config|G18|str|\"Red Haze\"",
                  "align|Config|J7|center|center|wrap=False"},
                 "config");
    // expect_facts can't notice something extra, so this loop goes over the facts and rejects the
    // unwanted ones. B1 and B8 are styled cells that must hold no value, and J7 is aligned but has
    // no solid fill.
    for (const auto& f : facts) {
        EXPECT_FALSE(f.starts_with("border|Config|A")) << "labels have no border: " << f;
        EXPECT_FALSE(f.find("|Config|D") != std::string::npos) << "the holiday column stays empty: " << f;
        EXPECT_FALSE(f.starts_with("fill|Config|J7|solid")) << f;
        EXPECT_FALSE(f.starts_with("value|Config|B1|") || f.starts_with("value|Config|B8|")) << f;
        EXPECT_FALSE(f.find("|Config|H1|") != std::string::npos) << f;
    }
}

// Tab names may have at most 31 characters and must differ even when case is ignored. Each clash
// gets a _2 suffix, and Config is already taken by the writer's own sheet, so "config" becomes
// "config_2".
TEST(TemplateWriter, TabNamesAreSanitisedAndDistinct) {
    test::TempDir dir;
    const auto file = dir / "names.xlsx";
    const std::string long_a = std::string(31, 'L') + " alpha";
    const std::string long_b = std::string(31, 'L') + " beta";
    // The UTF-8 bytes are split from "bersicht" because a hex escape runs on through every hex
    // digit, and the b and e after \x9C would be swallowed.
    Roadmaps roadmaps = {{"Alpha", {}}, {"ALPHA", {}}, {"config", {}}, {long_a, {}}, {long_b, {}},
                         {"History", {}}, {"_Hidden", {}}, {"  ", {}}, {"It's", {}}, {"Plan/A", {}}, {"Plan:A", {}},
                         {"\xC3\x9C" "bersicht", {}}, {"\xC3\x9C" "BERSICHT", {}}};  // Übersicht, ÜBERSICHT
    write_excel(roadmaps, file, {});
    const auto wb = ooxml::WorkbookReader::open(file);
    // Both long names cut down to the same 31 letters L. The second is shortened to 29 so that
    // "_2" still fits: 29 + 2 = 31. "History" is reserved by Excel and gets a suffix without any
    // clash, and the Ü pair shows that case folding goes beyond ASCII.
    const std::vector<std::string> expected = {"Config", "Alpha", "ALPHA_2", "config_2", std::string(31, 'L'),
                                               std::string(29, 'L') + "_2", "History_2", "-Hidden", "Roadmap", "It's",
                                               "Plan-A", "Plan-A_2", "\xC3\x9C" "bersicht", "\xC3\x9C" "BERSICHT_2"};
    EXPECT_EQ(wb.sheet_names(), expected);
    // The title row keeps the uncut name, which is what tells two shortened tabs apart.
    EXPECT_EQ(wb.sheet(std::string(29, 'L') + "_2")->value(2, 1), ooxml::CellValue(long_b)) << "its own full name";
    EXPECT_EQ(wb.sheet("Roadmap")->value(2, 1), ooxml::CellValue(std::string("  "))) << "the blank name as given";
    EXPECT_TRUE(test::validate_package(file).empty());
}

TEST(TemplateWriter, SelectionTemplate) {
    test::TempDir dir;
    const auto file = dir / "selection.xlsx";
    RoadmapRow a;
    a.uid = "5";
    a.task_name = "A";
    RoadmapRow b;
    b.uid = "6";
    b.task_name = "B";
    // UID 5 is task A, written to sheet row 3, so the link becomes "3FS". UID 77 isn't in the
    // selection and its link is dropped without a warning.
    b.pred_uids = {{"5", "FS"}, {"77", "SS"}};
    Lines out;
    const auto [stats, warnings] = write_excel_from_selection("Config", {a, b}, file, true, out.ctx());
    ImportStats expected;
    expected.new_ = 2;
    EXPECT_EQ(stats, expected);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(out.lines.back(), "  Saved (Active Selection): " + file.string());
    const auto wb = ooxml::WorkbookReader::open(file);
    // The roadmap here is itself called "Config", so its tab has to give way to the settings
    // sheet.
    EXPECT_EQ(wb.sheet_names(), (std::vector<std::string>{"Config", "Config_2"}));
    // The true passed above shows up as Yes in B33; write_excel leaves No there.
    EXPECT_EQ(wb.sheet("Config")->value(33, 2), ooxml::CellValue(std::string("Yes")));
    EXPECT_EQ(wb.sheet("Config_2")->value(4, 13), ooxml::CellValue(std::string("3FS")));
    EXPECT_TRUE(test::validate_package(file).empty());

    const auto [none_stats, none_warnings] = write_excel_from_selection("Empty", {}, dir / "empty.xlsx", false, {});
    EXPECT_EQ(none_stats.new_, 0);
    const auto empty = ooxml::WorkbookReader::open(dir / "empty.xlsx");
    // An empty selection still gets its header and title rows, hence 2.
    EXPECT_EQ(empty.sheet("Empty")->last_row(), 2);
}

TEST(TemplateWriter, AFileThatCannotBeWrittenStaysAsItWas) {
    test::TempDir dir;
    const auto file = dir / "held.xlsx";
    { std::ofstream(file) << "original bytes"; }
    // Without write permission on the directory no new file can be created in it or renamed over
    // the target. The execute bit stays so that the path can still be resolved, both for the next
    // call and for reading the file at the end. Root is not bound by these bits, so the refusal
    // needs an ordinary user.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    Lines out;
    const std::string text =
        test::error_text<FileInUseError>([&] { write_excel({{"R", {sample_row()}}}, file, out.ctx()); });
    EXPECT_EQ(text, "ERROR: Cannot save \xE2\x80\x94 'held.xlsx' is currently open in Excel.\n"
                    "  Please close the file and try again.");
    // The thrown text also goes to the log, split at its line break and set off by a blank line.
    // Only the last three entries are compared, which leaves earlier progress messages open.
    EXPECT_EQ(std::vector<std::string>(out.lines.end() - 3, out.lines.end()),
              (std::vector<std::string>{"", "ERROR: Cannot save \xE2\x80\x94 'held.xlsx' is currently open in Excel.",
                                        "  Please close the file and try again."}));
    // The target must not be truncated or partly overwritten before the failure shows.
    EXPECT_EQ(test::file_text(file), "original bytes");
}

}  // namespace template_writer_test
}  // namespace velvane::msproject
