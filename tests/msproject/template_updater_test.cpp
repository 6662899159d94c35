/*
 * Tests the update of a template workbook from the plan's roadmaps, through the file route and
 * through the entry that chooses a route. A typical test builds a small workbook with
 * make_workbook, describes the plan with rec and input, runs the update and reads the saved file
 * back. Lines collects what the update reports and must outlive the context it hands out. Row
 * numbers matter throughout: the header is row 1, the title row 2 and the first task row 3, and
 * dependency texts name those rows. Sheet matching, regrouping and dependency remapping are also
 * called directly.
 */
#include "msproject/errors.h"
#include "msproject/template_lookup.h"
#include "msproject/template_updater.h"
#include "ooxml/error.h"
#include "ooxml/package.h"
#include "ooxml/workbook.h"
#include "ooxml/workbook_editor.h"
#include "support/error_text.h"
#include "support/ooxml_validator.h"
#include "support/parser_memory_budget.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velvane::msproject {
namespace template_updater_test {

using namespace std::chrono;
using ooxml::CellValue;

CellValue t(std::string s) { return CellValue(std::move(s)); }
CellValue n(std::int64_t v) { return CellValue(v); }
CellValue d(Date date) { return CellValue(date); }

// A sheet of a hand-made template: row 1 the header, then the rows given, each a list of
// cells from column A.
struct SheetSpec {
    std::string name;
    // Index 0 lands in row 2, so the task after a title row stands in row 3.
    std::vector<std::vector<CellValue>> rows;  // from row 2
};

// A data row: A name, Q uid, other cells empty.
std::vector<CellValue> task(const std::string& name, CellValue uid) {
    // Seventeen cells are columns A to Q, with index = column - 1: 0 is A and 16 is Q. The UID
    // comes as a cell so that a test can give it as a number, a text or nothing.
    std::vector<CellValue> row(17);
    row[0] = t(name);
    row[16] = std::move(uid);
    return row;
}

std::vector<CellValue> title_row(const std::string& name) {
    std::vector<CellValue> row(17);
    row[0] = t(name);
    // This text in H marks row 2 as the title; a sheet without it gets a title row inserted.
    row[7] = t("Roadmap Title");
    return row;
}

// Writes each sheet with its header in row 1 and the given rows below. The order of the list is
// also the order of the tabs.
void make_workbook(const std::filesystem::path& file, const std::vector<SheetSpec>& sheets) {
    auto wb = ooxml::WorkbookEditor::create();
    for (const auto& spec : sheets) {
        auto& ws = wb.add_sheet(spec.name);
        // Goes by the exact spelling: a sheet "CONFIG" gets the usual headers here, yet the update
        // is expected to treat it as a settings sheet as well.
        if (spec.name == "Config") {
            ws.set_value(1, 1, t("As-Of Date"));
        } else {
            for (int c = 1; c <= 17; ++c) ws.set_value(1, c, t(std::string(tmpl::kHeaders[c - 1].header)));
        }
        for (std::size_t r = 0; r < spec.rows.size(); ++r) {
            for (std::size_t c = 0; c < spec.rows[r].size(); ++c) {
                if (!ooxml::is_empty(spec.rows[r][c])) ws.set_value(static_cast<int>(r) + 2, static_cast<int>(c) + 1, spec.rows[r][c]);
            }
        }
    }
    wb.save(file);
}

RoadmapRow rec(const std::string& name, const std::string& uid) {
    RoadmapRow r;
    r.task_name = name;
    r.uid = uid;
    return r;
}

struct Lines {
    std::vector<std::string> lines;
    // The callback captures this object, so it must neither be moved nor go away while the context
    // is in use.
    UpdateContext ctx() {
        UpdateContext c;
        c.writer = WriterContext{"DD/MM/YYYY", [this](std::string_view l) { lines.emplace_back(l); }};
        return c;
    }
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// The UIDs are those of the whole plan. When a template row is marked because its roadmap lacks
// it, this set decides how: removed if the UID is in it, deleted if it is not.
UpdateInput input(const std::filesystem::path& file, Roadmaps roadmaps, std::set<std::string> uids = {}) {
    UpdateInput in;
    in.template_path = file;
    in.roadmaps = std::move(roadmaps);
    in.all_task_uids = std::move(uids);
    return in;
}

ImportStats counts(int updated, int new_, int deleted, int removed, int inactive, int skipped) {
    return ImportStats{updated, new_, deleted, removed, inactive, skipped};
}

const std::string kRemovedFill = "FFFFC7CE";
const std::string kInactiveFill = "FFFFEB9C";
const std::string kNewFill = "FFC6EFCE";
const std::string kWhite = "FFFFFFFF";

// Rows 3 to 8 hold Design, Build, Test, Run, Ship and the note. The marks follow from three
// inputs: the roadmap's records, the set of plan UIDs and each record's active field.
TEST(TemplateUpdate, RowStatesAcrossUpdates) {
    test::TempDir dir;
    const auto file = dir / "states.xlsx";
    make_workbook(file, {{"Config", {}},
                         {"Work",
                          {title_row("Work"), task("Design", n(1)), task("_DELETED_  Build", n(2)),
                           task("_INACTIVE_ Test", n(3)), task("Run", n(4)), task("_INACTIVE_Ship", n(5)),
                           task("note without uid", CellValue())}}});
    RoadmapRow build = rec("Build", "2"), run = rec("Run", "4"), ship = rec("Ship", "5");
    run.active = false;
    Lines out;
    // Design left the roadmap but is still in the plan; Test left both.
    auto [first, warnings] = update_excel_file(input(file, {{"Work", {build, run, ship}}}, {"1", "2", "4", "5"}), out.ctx());
    EXPECT_TRUE(warnings.empty());
    // Test is the deleted one, Design the removed, Run the inactive and the note the skipped one.
    // Build and Ship lose their marks without being counted.
    EXPECT_EQ(first, counts(0, 0, 1, 1, 1, 1)) << "state changes alone are no update; the note skipped, not the title row";
    {
        const auto wb = ooxml::WorkbookReader::open(file);
        const auto& ws = *wb.sheet("Work");
        EXPECT_EQ(ws.value(3, 1), t("_REMOVED_ Design"));
        EXPECT_EQ(ws.fill(3, 17).argb, kRemovedFill);
        EXPECT_EQ(ws.value(4, 1), t("Build")) << "back from deletion, prefix and blanks gone";
        EXPECT_EQ(ws.fill(4, 1).argb, kWhite);
        EXPECT_EQ(ws.value(5, 1), t("_DELETED_ _INACTIVE_ Test"));
        EXPECT_EQ(ws.value(6, 1), t("_INACTIVE_ Run"));
        EXPECT_EQ(ws.fill(6, 9).argb, kInactiveFill);
        // The mark is taken off although the template has no blank after it.
        EXPECT_EQ(ws.value(7, 1), t("Ship"));
        EXPECT_EQ(ws.value(8, 1), t("note without uid")) << "a row without UID is never changed";
    }
    EXPECT_TRUE(out.has("  Saved: " + file.string() + " (filebook)"));

    // Design is now gone from the plan too, twice over; Run stays inactive.
    auto [second, w2] = update_excel_file(input(file, {{"Work", {build, run, ship}}}, {"2", "4", "5"}), out.ctx());
    // UID 1 is now missing from the plan's set, so Design goes from removed to deleted; with Test
    // that makes two.
    EXPECT_EQ(second, counts(0, 0, 2, 0, 1, 1));
    auto [third, w3] = update_excel_file(input(file, {{"Work", {build, run, ship}}}, {"2", "4", "5"}), out.ctx());
    EXPECT_EQ(third, counts(0, 0, 2, 0, 1, 1)) << "a marked row is counted again";
    const auto wb = ooxml::WorkbookReader::open(file);
    // The new mark replaces _REMOVED_ and is not put in front of it.
    EXPECT_EQ(wb.sheet("Work")->value(3, 1), t("_DELETED_ Design"));
    EXPECT_EQ(wb.sheet("Work")->value(5, 1), t("_DELETED_ _INACTIVE_ Test")) << "no second prefix";
    EXPECT_EQ(wb.sheet("Work")->value(6, 1), t("_INACTIVE_ Run"));
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
}

// Counting and writing are separate: a row can be written without being counted as updated, and a
// matched row turns white either way. Each case checks the count, the listed cells and the fill.
TEST(TemplateUpdate, WhatCountsAsAChange) {
    struct Case {
        const char* why;
        bool dates_only;
        bool remap;
        // Laid over a row that has just the name and UID 7. Column numbers start at 1.
        std::vector<std::pair<int, CellValue>> cells;  // column -> value in the template row
        std::function<void(RoadmapRow&)> record;
        bool updated;
        std::vector<std::pair<int, CellValue>> after;  // column -> value expected afterwards
    };
    const Date day = 2024y / March / 1;
    const ooxml::DateTime eight{day, hours(8)};
    // Gives the record the day and the percentage that the template rows below hold in C, D and E,
    // so that a case differs in the one point it is about.
    auto same_row = [&](RoadmapRow& r) {
        r.start = day;
        r.finish = day;
        r.pct_complete = 50;
    };
    // A dependency text has three states. A text is compared with M and written, an empty text
    // clears M, and no text leaves M alone; without remap M stays whatever the record holds.
    // Percentages are compared after rounding, so 50.4 equals 50, but 50.4 is what gets written.
    const std::vector<Case> cases = {
        {"the same date at 08:00 is no change", true, false,
         {{3, CellValue(eight)}, {4, d(day)}, {5, n(50)}}, same_row, false, {{3, d(day)}}},
        {"a text that looks like a date differs", true, false,
         {{3, t("2024-03-01")}, {4, d(day)}, {5, n(50)}}, same_row, true, {{3, d(day)}}},
        {"50 and 50.4 are both 50; the record's value is written", true, false,
         {{3, d(day)}, {4, d(day)}, {5, n(50)}}, [&](RoadmapRow& r) { same_row(r); r.pct_complete = 50.4; }, false,
         {{5, CellValue(50.4)}}},
        {"a lower-case y differs from Y", true, false,
         {{3, d(day)}, {4, d(day)}, {5, n(50)}, {16, t("y")}}, [&](RoadmapRow& r) { same_row(r); r.critical = true; }, true,
         {{16, t("Y")}}},
        {"dates-only leaves the name and lane", true, false,
         {{3, d(day)}, {4, d(day)}, {5, n(50)}, {8, t("Old lane")}}, [&](RoadmapRow& r) { same_row(r); r.swimlane = "New"; },
         false, {{8, t("Old lane")}, {1, t("Row")}}},
        {"full: an empty H and an empty lane are alike", false, false,
         {{3, d(day)}, {4, d(day)}, {5, n(50)}}, same_row, false, {{8, CellValue()}}},
        {"full: only B differs, not counted, written all the same", false, false,
         {{2, t("3 days")}, {3, d(day)}, {4, d(day)}, {5, n(50)}}, [&](RoadmapRow& r) { same_row(r); r.duration = "5 days"; },
         false, {{2, t("5 days")}}},
        {"full: a new lane", false, false,
         {{3, d(day)}, {4, d(day)}, {5, n(50)}}, [&](RoadmapRow& r) { same_row(r); r.swimlane = "Eng;API"; }, true,
         {{8, t("Eng;API")}}},
        {"remap: the same text", true, true,
         {{3, d(day)}, {4, d(day)}, {5, n(50)}, {13, t("3FS")}}, [&](RoadmapRow& r) { same_row(r); r.dep_str = DepStr::of("3FS"); },
         false, {{13, t("3FS")}}},
        {"remap: another text", true, true,
         {{3, d(day)}, {4, d(day)}, {5, n(50)}, {13, t("4FS")}}, [&](RoadmapRow& r) { same_row(r); r.dep_str = DepStr::of("3FS"); },
         true, {{13, t("3FS")}}},
        {"remap: an empty text clears M", true, true,
         {{3, d(day)}, {4, d(day)}, {5, n(50)}, {13, t("5SS")}}, [&](RoadmapRow& r) { same_row(r); r.dep_str = DepStr::of(""); },
         true, {{13, CellValue()}}},
        {"remap: no text leaves M", true, true,
         {{3, d(day)}, {4, d(day)}, {5, n(50)}, {13, t("5SS")}}, same_row, false, {{13, t("5SS")}}},
        {"no remap: M is never touched", true, false,
         {{3, d(day)}, {4, d(day)}, {5, n(50)}, {13, t("5SS")}}, [&](RoadmapRow& r) { same_row(r); r.dep_str = DepStr::of(""); },
         false, {{13, t("5SS")}}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const auto file = dir / "change.xlsx";
        auto row = task("Row", n(7));
        for (const auto& [column, value] : c.cells) row[static_cast<std::size_t>(column - 1)] = value;
        make_workbook(file, {{"S", {title_row("S"), row}}});
        RoadmapRow r = rec("Row", "7");
        c.record(r);
        UpdateInput in = input(file, {{"S", {r}}}, {"7"});
        in.dates_only = c.dates_only;
        in.remap_deps = c.remap;
        Lines out;
        const auto [stats, warnings] = update_excel_file(in, out.ctx());
        EXPECT_EQ(stats.updated, c.updated ? 1 : 0) << c.why;
        const auto wb = ooxml::WorkbookReader::open(file);
        for (const auto& [column, value] : c.after) EXPECT_EQ(wb.sheet("S")->value(3, column), value) << c.why;
        EXPECT_EQ(wb.sheet("S")->fill(3, 1).argb, kWhite) << c.why;
    }
}

TEST(TemplateUpdate, NewRowsFollowTheLastValueRow) {
    test::TempDir dir;
    const auto file = dir / "append.xlsx";
    make_workbook(file, {{"S", {title_row("S"), task("A", n(1)), task("B", n(2))}}});
    {
        // Rows 10 to 12 hold formatting only.
        auto wb = ooxml::WorkbookEditor::open(file);
        // Gives the rows a fill without a value. They raise the sheet's last row to 12, which
        // therefore cannot tell where the tasks end.
        for (int r = 10; r <= 12; ++r) wb.sheet("S")->set_fill(r, 3, ooxml::Fill{"DDDDDD"});
        wb.save(file);
    }
    // "12.0" and "12" are read as one UID, so c and dup compete for one row; dup comes later and
    // wins, which puts D in row 5.
    RoadmapRow a = rec("A", "1"), b = rec("B", "2"), c = rec("C", "12.0"), dup = rec("D", "12");
    c.start = 2024y / May / 2;
    c.flag = "MS";
    c.swimlane = "Lane";
    c.critical = true;
    Lines out;
    const auto [stats, warnings] = update_excel_file(input(file, {{"S", {a, b, c, dup}}}), out.ctx());
    EXPECT_EQ(stats, counts(0, 1, 0, 0, 0, 0)) << "12.0 and 12 are one UID, the later record kept";
    {
        const auto wb = ooxml::WorkbookReader::open(file);
        const auto& ws = *wb.sheet("S");
        EXPECT_EQ(ws.value(5, 1), t("D")) << "right after the last task row, not after formatted rows";
        EXPECT_EQ(ws.value(5, 17), t("12"));
        EXPECT_EQ(ws.fill(5, 10).argb, kNewFill);
        EXPECT_EQ(ws.value(6, 1), CellValue());
    }
    c.task_name = "C";
    auto [again, w] = update_excel_file(input(file, {{"S", {a, b, c}}}), out.ctx());
    // The record's UID "12.0" matches the stored "12". Its name, date and lane differ from what D
    // left there, which makes one update and no new row.
    EXPECT_EQ(again, counts(1, 0, 0, 0, 0, 0)) << "the appended row is matched, not appended twice";
    const auto wb = ooxml::WorkbookReader::open(file);
    const auto& ws = *wb.sheet("S");
    EXPECT_EQ(ws.value(5, 1), t("C"));
    EXPECT_EQ(ws.value(5, 3), d(2024y / May / 2));
    EXPECT_EQ(ws.value(5, 9), CellValue()) << "the flag is written only for a new row";
    EXPECT_EQ(ws.fill(5, 10).argb, kWhite) << "the new fill turns white once matched";
    EXPECT_EQ(ws.last_row(), 12);
    EXPECT_EQ(ws.value(6, 1), CellValue());
}

// A roadmap finds its sheet by name in any letter case, then by shared UIDs, and gets a new tab if
// neither works. A sheet serves one roadmap only, so one that is already claimed is out of reach
// for the others.
TEST(TemplateUpdate, SheetsByNameByUidsOrNew) {
    test::TempDir dir;
    const auto file = dir / "sheets.xlsx";
    // Excel allows 31 characters in a tab name. The template has the first 31 of these 40, and
    // that must be enough to match.
    const std::string long_name = std::string(40, 'R');
    std::vector<std::vector<CellValue>> plan_a = {title_row("Plan A")};
    for (int i = 1; i <= 6; ++i) plan_a.push_back(task("a" + std::to_string(i), n(100 + i)));
    make_workbook(file, {{"Config", {}},
                         {"X", {title_row("X")}},
                         {"ALPHA", {title_row("Alpha"), task("one", n(1))}},
                         {std::string(31, 'R'), {title_row("long")}},
                         {"Plan A", plan_a},
                         {"plan b", {title_row("plan b"), task("b", n(200))}},
                         {"Z", {title_row("Z")}}});
    // Config was added first and so is sheet1.xml. Its bytes are kept to compare at the end.
    const auto config_before = ooxml::Package::open(file).part("xl/worksheets/sheet1.xml");

    std::vector<RoadmapRow> renamed;
    for (int i = 1; i <= 6; ++i) renamed.push_back(rec("a" + std::to_string(i), std::to_string(100 + i)));
    std::vector<RoadmapRow> twelve;
    // Ten records have UIDs and the last two have none; all twelve must still be appended.
    for (int i = 0; i < 12; ++i) twelve.push_back(rec("y" + std::to_string(i), i < 10 ? std::to_string(900 + i) : ""));
    // "Plan B" shares UIDs 101 to 106 with the tab Plan A but its name, in another letter case,
    // with plan b, which has a roadmap of its own. The second "alpha" shares both its name and UID
    // 1 with ALPHA, which is already taken.
    Roadmaps roadmaps = {{"X", {}},          {"Y", twelve},         {"Z", {}},           {"Alpha", {rec("one", "1")}},
                         {long_name, {}},    {"plan b", {rec("b", "200")}}, {"Plan B", renamed},
                         {"config", {rec("c", "300")}}, {"alpha", {rec("other", "1")}}};
    Lines out;
    const auto [stats, warnings] = update_excel_file(input(file, roadmaps, {"1"}), out.ctx());
    EXPECT_EQ(stats.new_, 12 + 1 + 1) << "Y's twelve records, config's one and the second alpha's one";
    const auto wb = ooxml::WorkbookReader::open(file);
    // Y is the second roadmap and comes third, behind Config and X. The tab Plan A keeps its place
    // under its new name, and config_2 and alpha_2 end up last.
    const std::vector<std::string> tabs = {"Config", "X", "Y", "ALPHA", std::string(31, 'R'), "Plan B_2",
                                           "plan b", "Z", "config_2", "alpha_2"};
    EXPECT_EQ(wb.sheet_names(), tabs);
    EXPECT_TRUE(out.has("  Sheet 'Y' not found \xE2\x80\x94 creating new sheet"));
    EXPECT_TRUE(out.has("  Sheet 'Plan A' matched by UID overlap for renamed roadmap 'Plan B'"));
    EXPECT_EQ(wb.sheet("Y")->last_row(), 14) << "header, title and twelve rows";
    EXPECT_EQ(wb.sheet("ALPHA")->value(2, 1), t("Alpha")) << "matched in any letter case, A2 the roadmap's name";
    EXPECT_EQ(wb.sheet(std::string(31, 'R'))->value(2, 1), t(long_name)) << "the full name in A2";
    EXPECT_EQ(wb.sheet("Plan B_2")->value(2, 1), t("Plan B"));
    EXPECT_EQ(wb.sheet("plan b")->value(3, 1), t("b")) << "claimed by its own roadmap, so Plan B's tab gets _2";
    EXPECT_EQ(ooxml::Package::open(file).part("xl/worksheets/sheet1.xml"), config_before) << "Config is never a data sheet";
    EXPECT_EQ(wb.sheet("config_2")->value(3, 1), t("c"));
    EXPECT_EQ(wb.sheet("alpha_2")->value(3, 1), t("other")) << "a claimed sheet serves no second roadmap";
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
}

TEST(TemplateUpdate, UidOverlapThreshold) {
    test::TempDir dir;
    const auto file = dir / "overlap.xlsx";
    make_workbook(file, {{"Config", {task("all", n(1)), task("all", n(2)), task("all", n(3))}},
                         {"First", {title_row("F"), task("a", n(1)), task("b", n(2))}},
                         {"Second", {title_row("S"), task("a", n(1)), task("b", t(" 2 "))}}});
    auto wb = ooxml::WorkbookEditor::open(file);
    // The pointers belong to wb, so it must stay alive as long as they are used.
    std::vector<ooxml::SheetEditor*> sheets = {wb.sheet("First"), wb.sheet("Second")};
    auto rows = [](int count) {
        std::vector<RoadmapRow> out;
        for (int i = 1; i <= count; ++i) out.push_back(rec("r", std::to_string(i)));
        return out;
    };
    // Both sheets hold the UIDs 1 and 2. The two limits fit a share of one fifth, rounded up: 10
    // UIDs need 2, while 11 need 2.2 and so 3.
    EXPECT_EQ(find_sheet_by_uid(sheets, rows(10)), wb.sheet("First")) << "2 of 10 suffice; the earlier sheet on a tie";
    EXPECT_EQ(find_sheet_by_uid(sheets, rows(11)), nullptr) << "11 need 3";
    EXPECT_EQ(find_sheet_by_uid({wb.sheet("Second")}, rows(5)), wb.sheet("Second")) << "a text UID with blanks matches";
    // Without a single UID there is nothing to compare, and no sheet is chosen, although zero of
    // zero might pass for a full match.
    EXPECT_EQ(find_sheet_by_uid(sheets, {rec("x", ""), rec("y", "")}), nullptr);
    const auto map = build_global_uid_map(sheets);
    EXPECT_EQ(map.at("1"), (UidPlace{wb.sheet("Second"), 3})) << "the later sheet holds";
    // The number 2 and the text " 2 " give the same key, so four rows make two entries.
    EXPECT_EQ(map.size(), 2u) << "the settings sheet adds nothing";
}

// Without a title row the tasks stand in rows 2 to 4. The update inserts one at row 2, and each
// row number in M and N has to go up by one.
TEST(TemplateUpdate, OlderTemplateGetsATitleRowAndItsReferencesMove) {
    test::TempDir dir;
    const auto file = dir / "old.xlsx";
    auto a = task("A", n(1));
    auto b = task("B", n(2));
    // Index 12 is M and 13 is N. N is given once as a number and once as text, and the kind must
    // survive: 2 becomes 3, "3" becomes "4".
    b[12] = t("2FS");
    b[13] = n(2);
    auto c = task("C", n(3));
    c[12] = t("2FS, 3SS");
    c[13] = t("3");
    c[7] = t("Lane");
    make_workbook(file, {{"Old", {a, b, c}}});
    RoadmapRow ra = rec("A", "1"), rb = rec("B", "2"), rc = rec("C", "3");
    // Names row 3 as it was before the title row came in, so it must be shifted too: 3FS ends as
    // 4FS.
    ra.dep_str = DepStr::of("3FS");  // remapped from the template as it stood
    rc.dep_str = DepStr::of("2FS,3SS");
    UpdateInput in = input(file, {{"Old", {ra, rb, rc}}});
    in.dates_only = true;
    in.remap_deps = true;
    Lines out;
    const auto [stats, warnings] = update_excel_file(in, out.ctx());
    const auto wb = ooxml::WorkbookReader::open(file);
    const auto& ws = *wb.sheet("Old");
    EXPECT_EQ(ws.value(2, 1), t("Old"));
    EXPECT_EQ(ws.value(2, 8), t("Roadmap Title"));
    EXPECT_EQ(ws.fill(2, 1).pattern_type, "none") << "the inserted row has no style";
    EXPECT_EQ(ws.value(3, 1), t("A"));
    EXPECT_EQ(ws.value(3, 13), t("4FS")) << "the remapped text moves with the rows";
    EXPECT_EQ(ws.value(4, 13), t("3FS"));
    EXPECT_EQ(ws.value(4, 14), n(3));
    EXPECT_EQ(ws.value(5, 13), t("3FS,4SS"));
    EXPECT_EQ(ws.value(5, 14), t("4"));
    // B's text went from 2FS to 3FS by the shift alone, which is no update. C's differs from the
    // template's by the blank after the comma, and that counts.
    EXPECT_EQ(stats, counts(2, 0, 0, 0, 0, 0)) << "M of A and C changed; B has no remapped text";

    // Full update of another old sheet: the swimlane pass finds rows where they now stand.
    const auto full = dir / "full.xlsx";
    make_workbook(full, {{"Old", {a, b, c}}, {"Other", {title_row("Other"), task("D", n(4))}}});
    // Task A now belongs to the roadmap Other, so its old row is marked and a new one appended.
    // Both must show the new lane.
    RoadmapRow moved = rec("A", "1");
    moved.swimlane = "Moved lane";
    RoadmapRow stay = rec("D", "4");
    Lines out2;
    update_excel_file(input(full, {{"Old", {rb, rc}}, {"Other", {stay, moved}}}, {"1", "2", "3", "4"}), out2.ctx());
    const auto wb2 = ooxml::WorkbookReader::open(full);
    // A stood in row 2 before the title row came in, so the lane has to be written to row 3.
    EXPECT_EQ(wb2.sheet("Old")->value(3, 1), t("_REMOVED_ A"));
    EXPECT_EQ(wb2.sheet("Old")->value(3, 8), t("Moved lane")) << "the removed row takes its task's new lane";
    EXPECT_EQ(wb2.sheet("Old")->value(5, 8), CellValue()) << "C's record has no lane";
    EXPECT_EQ(wb2.sheet("Other")->value(4, 1), t("A")) << "appended on its new roadmap's sheet";
    EXPECT_EQ(wb2.sheet("Other")->value(4, 8), t("Moved lane"));
}

// The roadmap's one UID is on the sheet Old name, which is therefore matched and renamed. B has
// moved to Other, and its old row must still get the new lane, when the old name finds no sheet
// any more.
TEST(TemplateUpdate, RenamedSheetIsReachedByTheSwimlanePass) {
    test::TempDir dir;
    const auto file = dir / "renamed.xlsx";
    make_workbook(file, {{"Old name", {title_row("Old name"), task("A", n(1)), task("B", n(2))}},
                         {"Other", {title_row("Other")}}});
    RoadmapRow a = rec("A", "1"), b = rec("B", "2");
    a.swimlane = "Lane A";
    RoadmapRow b_elsewhere = rec("B", "2");
    b_elsewhere.swimlane = "Lane B";
    Lines out;
    update_excel_file(input(file, {{"New name", {a}}, {"Other", {b_elsewhere}}}, {"1", "2"}), out.ctx());
    const auto wb = ooxml::WorkbookReader::open(file);
    EXPECT_EQ(wb.sheet_names(), (std::vector<std::string>{"New name", "Other"}));
    EXPECT_EQ(wb.sheet("New name")->value(4, 1), t("_REMOVED_ B"));
    EXPECT_EQ(wb.sheet("New name")->value(4, 8), t("Lane B")) << "found by identity after the rename";
}

// A dates-only update gets its rows in one list, so the template decides which sheet each belongs
// to.
TEST(TemplateUpdate, DatesOnlyRegrouping) {
    test::TempDir dir;
    const auto file = dir / "regroup.xlsx";
    // Spelled in capitals and still a settings sheet: UID 9 is found nowhere else, so t9 belongs
    // to no group.
    make_workbook(file, {{"CONFIG", {task("x", n(9))}},
                         {"Alpha", {title_row("Alpha"), task("t2", n(2)), task("t4", n(4))}},
                         {"Beta", {title_row("Beta"), task("t1", CellValue(1.0)), task("t3", t(" 3 "))}},
                         {"Gamma", {title_row("Gamma"), task("t4 again", n(4))}}});
    RoadmapRow t1 = rec("t1", "1"), t2 = rec("t2", "2"), t3 = rec("t3", "3"), t4 = rec("t4", "4"), t9 = rec("t9", "9");
    Lines out;
    // Groups come in the order in which the rows first reach them: t1 opens Beta, t2 Alpha, t4
    // Gamma. UID 4 stands on two sheets and the later one is taken; the row without a UID is
    // dropped.
    const Roadmaps groups = expand_dates_only_roadmaps({t1, t2, t3, t4, t9, rec("none", "")}, file, out.ctx().writer.diagnostics);
    const Roadmaps expected = {{"Beta", {t1, t3}}, {"Alpha", {t2}}, {"Gamma", {t4}}};
    EXPECT_EQ(groups, expected);

    // A template that cannot be read: every row in one group, and the failure reported.
    Lines unread;
    const Roadmaps fallback = expand_dates_only_roadmaps({t1}, dir / "absent.xlsx", unread.ctx().writer.diagnostics);
    EXPECT_EQ(fallback, (Roadmaps{{"Updates", {t1}}}));
    ASSERT_EQ(unread.lines.size(), 1u);
    EXPECT_EQ(unread.lines[0].rfind("  Could not read the template's sheets to group the updates by: ", 0), 0u)
        << unread.lines[0];

    // No UID matches: the warning, zero counts and not a byte written.
    const std::string before = test::file_text(file);
    // The key stands in place of a roadmap name and tells the entry that the rows still have to be
    // grouped by sheet.
    UpdateInput in = input(file, {{std::string(DATES_ONLY_KEY), {t9}}});
    in.dates_only = true;
    const auto [stats, warnings] = update_excel(in, out.ctx());
    EXPECT_EQ(stats, ImportStats{});
    EXPECT_TRUE(out.has("  Warning: No UIDs matched in dates_only mode. Check that col Q (UID) is populated in the template."));
    EXPECT_EQ(test::file_text(file), before);

    // A template that does not exist: every row goes to "Updates", whose opening fails.
    UpdateInput absent = input(dir / "absent.xlsx", {{std::string(DATES_ONLY_KEY), {t1}}});
    absent.dates_only = true;
    const std::string text = test::error_text<ImportError>([&] { update_excel(absent, out.ctx()); });
    EXPECT_TRUE(text.starts_with("ERROR: Could not open template: ")) << text;

    // Dates-only through the entry: a task whose tags now name another roadmap stays put,
    // and one on this sheet but given to another sheet's group is updated from the map.
    // The warning of a task whose rows it writes comes once, however many rows hold it.
    t2.start = 2025y / January / 6;
    t4.start = 2025y / February / 3;
    UpdateInput regrouped = input(file, {{std::string(DATES_ONLY_KEY), {t2, t4}}}, {"2", "4"});
    regrouped.dates_only = true;
    // The grouping gives t4 to Gamma, but Alpha has a row for it too. The map supplies the record,
    // so that row is dated and not passed over.
    regrouped.all_tasks_map = {{"2", t2}, {"4", t4}};
    // Keyed by UID, in an order other than the sheets': "2.0" must be read as 2, and 9 has no row
    // that gets written. The lines come back in the order of the rows.
    regrouped.row_warnings = {{"9", "  Warning: Task 't9' (UID 9): ..."},
                              {"4", "  Warning: Task 't4' (UID 4): ..."},
                              {"2.0", "  Warning: Task 't2' (UID 2.0): ..."}};
    const auto [dates, w] = update_excel(regrouped, out.ctx());
    EXPECT_EQ(dates, counts(3, 0, 0, 0, 0, 0)) << "t2 and t4 on Alpha, t4 again on Gamma";
    EXPECT_EQ(w, (std::vector<std::string>{"  Warning: Task 't2' (UID 2.0): ...", "  Warning: Task 't4' (UID 4): ..."}))
        << "down Alpha, t4 not again on Gamma, t9 in no row of the template";
    const auto wb = ooxml::WorkbookReader::open(file);
    EXPECT_EQ(wb.sheet("Alpha")->value(4, 3), d(2025y / February / 3));
    EXPECT_EQ(wb.sheet("Alpha")->value(4, 1), t("t4")) << "dates-only leaves names";
    EXPECT_EQ(wb.sheet("Beta")->value(3, 1), t("t1")) << "a sheet no group names is left alone";
    EXPECT_EQ(wb.sheet("CONFIG")->value(2, 1), t("x"));
}

TEST(TemplateUpdate, ATemplateThatCannotBeReadOrWrittenStaysAsItWas) {
    test::TempDir dir;
    const auto file = dir / "held.xlsx";
    make_workbook(file, {{"S", {title_row("S"), task("A", n(1))}}});
    const std::string before = test::file_text(file);
    const std::string in_use = "ERROR: The template file is currently open in Excel.\n"
                               "  Please close 'held.xlsx' and try again.";
    // The first round makes the file unreadable, so opening fails. In the second it can be read,
    // but neither the file nor its folder can be written, so saving fails. The permission bits
    // must be enforced for this, which they are not for root.
    for (const auto perms : {std::filesystem::perms::none, std::filesystem::perms::owner_read}) {
        std::filesystem::permissions(file, perms);
        std::filesystem::permissions(dir.path(), perms == std::filesystem::perms::none
                                                     ? std::filesystem::perms::owner_all
                                                     : std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        Lines out;
        const std::string text =
            test::error_text<FileInUseError>([&] { update_excel_file(input(file, {{"S", {rec("B", "2")}}}), out.ctx()); });
        EXPECT_EQ(text, in_use);
        EXPECT_EQ(std::vector<std::string>(out.lines.end() - 3, out.lines.end()),
                  (std::vector<std::string>{"", "ERROR: The template file is currently open in Excel.",
                                            "  Please close 'held.xlsx' and try again."}));
        // Both are opened up again inside the loop: the bytes have to be readable for the
        // comparison, and the next round and the clean-up need the folder.
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(test::file_text(file), before);
    }
    const auto bad = dir / "bad.xlsx";
    { std::ofstream(bad) << "not a workbook"; }
    Lines out;
    const std::string text = test::error_text<ImportError>([&] { update_excel_file(input(bad, {}), out.ctx()); });
    EXPECT_TRUE(text.starts_with("ERROR: Could not open template: ")) << text;
    EXPECT_EQ(out.lines.back(), text);
    EXPECT_EQ(test::file_text(bad), "not a workbook");

    // Memory running out while the template is read is no fault of the template.
    {
        // The limit is tied to this object and so to this block; the update further down must run
        // without it.
        const test::ParserMemoryBudget budget(1 << 10);
        Lines short_of_memory;
        EXPECT_THROW(update_excel_file(input(file, {{"S", {rec("B", "2")}}}), short_of_memory.ctx()),
                     ooxml::OutOfMemoryError);
        EXPECT_EQ(short_of_memory.lines, std::vector<std::string>{}) << "no error line of a template that cannot be opened";
    }
    EXPECT_EQ(test::file_text(file), before);

    // An empty mapping still loads and saves.
    Lines saved;
    // The set of plan UIDs is empty too, but no roadmap opens sheet S, so A's row is not marked as
    // deleted and the counts stay at zero.
    EXPECT_EQ(update_excel_file(input(file, {}), saved.ctx()).first, ImportStats{});
    EXPECT_EQ(saved.lines, (std::vector<std::string>{"", "  Saved: " + file.string() + " (filebook)"}));
}

// Beta's UIDs 3 and 4 are now on Alpha, which calls for the warning. Gamma's UID 5 is in no
// roadmap, so its leftover sheet is not mentioned.
TEST(TemplateUpdate, ASheetWhoseRoadmapLostItsOpeningTaskIsNamedInAWarning) {
    test::TempDir dir;
    const auto file = dir / "left.xlsx";
    make_workbook(file, {{"Config", {}},
                         {"Alpha", {title_row("Alpha"), task("a1", n(1)), task("a2", n(2))}},
                         {"Beta", {title_row("Beta"), task("b1", n(3)), task("b2", n(4))}},
                         {"Gamma", {title_row("Gamma"), task("g1", n(5))}}});
    // Beta's opening task left the plan: its tasks follow Alpha's in the plan. Gamma's
    // tasks left the plan with it.
    Lines out;
    const auto [stats, warnings] = update_excel_file(
        input(file, {{"Alpha", {rec("a1", "1"), rec("a2", "2"), rec("b1", "3"), rec("b2", "4")}}}, {"1", "2", "3", "4"}),
        out.ctx());
    const std::string line = "  Warning: Sheet 'Beta' was left as it was: no roadmap of the plan opens it any more, "
                             "and its tasks now stand on sheet 'Alpha'.";
    EXPECT_EQ(warnings, std::vector<std::string>{line});
    EXPECT_TRUE(out.has(line));
    const auto wb = ooxml::WorkbookReader::open(file);
    EXPECT_EQ(wb.sheet("Beta")->value(3, 1), t("b1")) << "the old sheet is left as it was";
    // The title, a1 and a2 take rows 2 to 4, so b1 is appended in row 5 and now stands on both
    // sheets.
    EXPECT_EQ(wb.sheet("Alpha")->value(5, 1), t("b1"));

    // A dates-only update goes by the sheets themselves: nothing to say.
    UpdateInput dates = input(file, {{"Alpha", {rec("b1", "3")}}});
    dates.dates_only = true;
    EXPECT_TRUE(update_excel_file(dates, out.ctx()).second.empty());
}

// Two steps: remap_deps_from_template turns predecessor UIDs into row numbers of the template as
// it stands, and attach_remapped_deps hands the texts to the records, keeping an empty text apart
// from none.
TEST(TemplateUpdate, DependencyRemap) {
    test::TempDir dir;
    const auto file = dir / "remap.xlsx";
    // On A the tasks stand in rows 3 (UID 10), 5 (42), 6 (11) and 7 (12); row 4 has no UID but
    // still takes up a number. On B they stand in rows 3 (20) and 4 (12).
    make_workbook(file, {{"Config", {task("c", n(1))}},
                         {"A", {title_row("A"), task("x", n(10)), task("inserted", CellValue()), task("y", CellValue(42.0)),
                                task("z", n(11)), task("w", n(12))}},
                         {"B", {title_row("B"), task("v", n(20)), task("w again", n(12))}}});
    auto plan_task = [](std::string uid, std::vector<PredecessorLink> preds) {
        MSPTask task;
        task.uid = std::move(uid);
        task.predecessors = std::move(preds);
        return task;
    };
    // For 11, UID 10 is in row 3 and 42 in row 5, while 99 has no row and is dropped: "3FS,5SF".
    // For 10 the sole predecessor is on B, which a row number on A cannot name, so the text is
    // empty.
    const std::vector<MSPTask> tasks = {
        plan_task("11", {{"10", "FS"}, {"42", "SF"}, {"99", "FS"}}),  // one gone from the template
        plan_task("10", {{"20", "FS"}}),                            // only on another sheet
        plan_task("42", {}),                                        // no predecessors
        plan_task("77", {{"10", "FS"}}),                            // not in the template
        plan_task("20", {{"12", "SS"}}),                            // 12 stands last on B
        plan_task("20", {{"12", "FF"}}),                            // the later task holds
    };
    const DependencyRemap remap = remap_deps_from_template(file, tasks);
    const std::map<std::string, std::map<int, std::string>> expected = {{"A", {{6, "3FS,5SF"}, {3, ""}}},
                                                                        {"B", {{3, "4FF"}}}};
    EXPECT_EQ(remap.result, expected);
    // UID 12 is in row 7 of A and row 4 of B, and the later sheet is kept.
    EXPECT_EQ(remap.uid_to_row.at("12"), (std::pair<std::string, int>{"B", 4}));
    EXPECT_FALSE(remap.uid_to_row.count("1")) << "Config holds no rows";

    std::vector<RoadmapRow> rows = {rec("z", "11"), rec("x", "10"), rec("y", "42"), rec("new", "77"), rec("none", "")};
    rows[3].dep_str = DepStr::of("2FS");  // a fresh row's text, for a row the template lacks
    attach_remapped_deps(rows, remap);
    EXPECT_EQ(rows[0].dep_str, DepStr::of("3FS,5SF"));
    EXPECT_EQ(rows[1].dep_str, DepStr::of(""));
    EXPECT_EQ(rows[2].dep_str, DepStr::none()) << "held, but no text: M is left";
    EXPECT_EQ(rows[3].dep_str, DepStr::of("2FS")) << "a row the template lacks keeps its text";
    EXPECT_EQ(rows[4].dep_str, DepStr()) << "a row without UID is not touched";

    // Unlike the regrouping of a dates-only update, this has no fallback: an absent template
    // throws.
    EXPECT_ANY_THROW(remap_deps_from_template(dir / "absent.xlsx", tasks));
}

// The entry hands the input to the context's live update, if there is one, and does not write the
// file itself.
TEST(TemplateUpdate, EntryUsesTheLiveUpdateWhenThereIsOne) {
    test::TempDir dir;
    const auto file = dir / "live.xlsx";
    make_workbook(file, {{"S", {title_row("S"), task("A", n(1))}}});
    const std::string before = test::file_text(file);
    UpdateContext ctx;
    UpdateInput seen;
    // Keeps the input it was given and answers with a count of 5, which the file route could not
    // reach with one row, so the check below proves which route ran.
    ctx.live_update = [&](const UpdateInput& in, const UpdateContext&) {
        seen = in;
        return UpdateResult{counts(5, 0, 0, 0, 0, 0), {}};
    };
    UpdateInput in = input(file, {{"S", {rec("A", "1")}}});
    in.dates_only = false;
    // The special key without a dates-only update: the group must reach the callback as a second
    // roadmap and not be split up by sheet.
    in.roadmaps.push_back({std::string(DATES_ONLY_KEY), {rec("B", "1")}});
    EXPECT_EQ(update_excel(in, ctx).first.updated, 5);
    EXPECT_EQ(seen.roadmaps.size(), 2u) << "no regrouping outside a dates-only update";
    EXPECT_EQ(test::file_text(file), before);
}


// The chart sheet is called Beta, so that name is taken, though it has no rows to update. The
// roadmap of the same name gets the tab Beta_2.
TEST(TemplateUpdate, AChartSheetIsNoDataSheet) {
    test::TempDir dir;
    const auto file = dir / "charted.xlsx";
    std::filesystem::copy_file(test::fixture("msproject/update_chartsheet.xlsx"), file);
    const auto chart_sheet = ooxml::Package::open(file).part("xl/chartsheets/sheet1.xml");
    Lines out;
    const auto [stats, warnings] =
        update_excel_file(input(file, {{"Beta", {rec("B", "2")}}, {"Alpha", {rec("Design", "1")}}}), out.ctx());
    EXPECT_EQ(stats.new_, 1);
    const auto wb = ooxml::WorkbookReader::open(file);
    EXPECT_EQ(wb.sheet_names(), (std::vector<std::string>{"Alpha", "Beta_2", "Beta"}));
    EXPECT_EQ(wb.sheet("Beta_2")->value(3, 1), t("B"));
    EXPECT_EQ(ooxml::Package::open(file).part("xl/chartsheets/sheet1.xml"), chart_sheet);
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
}

}  // namespace template_updater_test
}  // namespace velvane::msproject
