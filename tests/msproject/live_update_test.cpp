/*
 * Checks that updating a roadmap template through Excel automation leaves the same cell values,
 * counts and warnings as updating the workbook file directly. Most update tests prepare a template
 * on disk, run an update with a context that collects its messages, then reopen the saved workbook
 * to read cells, fills and sheet order. Excel is played by an in-process emulation that logs
 * starts, saves and quits and can be told to fail at a chosen operation; on Windows one test goes
 * through COM instead. Comparisons of the two routes need two identical templates, because each
 * update rewrites its own file.
 */
#include "msproject/errors.h"
#include "msproject/import_plan.h"
#include "msproject/import_worker.h"
#include "msproject/live_update.h"
#include "msproject/uid_form.h"
#include "ooxml/workbook.h"
#include "ooxml/workbook_editor.h"
#include "template/cell_text.h"
#include "template/date_checks.h"
#include "template/format.h"
#include "template/text.h"
#include "support/automation_server_run.h"
#include "support/excel_emulation.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>

namespace velvane::msproject {
namespace live_update_test {

using namespace std::chrono;
using ooxml::CellValue;
using test::EmulatedExcel;
using test::fail_at;

// Makes a text cell explicitly, so that in the tables below t("7") and CellValue(7.0) stay
// different kinds of value even where they should end in the same result.
CellValue t(std::string s) { return CellValue(std::move(s)); }

// The table pins three rules. A number, or a text that reads wholly as a finite number, loses its
// fraction towards zero, so 12.9 gives "12" and -3.5 gives "-3". Other text is merely trimmed, so
// "1,234" and "inf" stay as written. Blank text and an empty cell both give "", which must stay
// apart from the UID "0".
TEST(LiveValues, UidFormsPercentAndDates) {
    // What Excel gives for column Q, in the UID normal form the update compares.
    struct Case {
        CellValue v;
        std::string uid;
        const char* what;
    };
    const std::vector<Case> cases = {
        {CellValue(), "", "none"},
        {t(""), "", "empty text"},
        {t("   "), "", "blanks"},
        {CellValue(0.0), "0", "the number 0"},
        {CellValue(std::int64_t{0}), "0", "the whole number 0"},
        {t("0"), "0", "the text 0"},
        {CellValue(0.4), "0", "0.4"},
        {CellValue(false), "False", "false"},
        {CellValue(true), "True", "true"},
        {CellValue(12.0), "12", "12.0"},
        {t(" 12 "), "12", "text with blanks"},
        {t("12.0"), "12", "text 12.0"},
        {t("12.9"), "12", "text 12.9"},
        {CellValue(-3.5), "-3", "-3.5"},
        {t("-0"), "0", "-0"},
        {t("1e3"), "1000", "exponent"},
        {t("+7"), "7", "sign"},
        {t("A-7 "), "A-7", "text UID"},
        {t("1,234"), "1,234", "separator"},
        {t("inf"), "inf", "inf"},
        {t("nan"), "nan", "nan"},
        {t(" 0012 "), "12", "leading zeros"},
    };
    // The description is printed on failure because several cases share the same expected UID,
    // which alone would not tell them apart.
    for (const Case& c : cases) {
        EXPECT_EQ(uid_normal_form(c.v), c.uid) << c.what;
    }

    // The same day with and without a time of day, so that cutting an evening back to midnight
    // changes something that can be seen.
    const ooxml::DateTime evening{2024y / March / 5, hours(18) + minutes(30)};
    const ooxml::DateTime midnight{2024y / March / 5, {}};
    // Percentages are cut towards zero and not scaled: 45.9 gives 45, and 0.45 gives 0 rather than
    // 45. Text counts when the whole of it is a number, so " 45 " gives 45 while "45%" gives 0. A
    // date gives 0 as well, not its serial number.
    const std::vector<std::pair<CellValue, long long>> pct = {
        {CellValue(), 0},     {CellValue(false), 0}, {t(""), 0},         {CellValue(0.0), 0},
        {CellValue(45.9), 45}, {t(" 45 "), 45},       {t("45%"), 0},      {CellValue(0.45), 0},
        {CellValue(true), 1}, {CellValue(-5.5), -5}, {t("1e2"), 100},    {CellValue(evening), 0},
        {t("nan"), 0}};
    for (const auto& [v, want] : pct) EXPECT_EQ(truncated_percent(v), want) << tmpl::text_form(v);

    EXPECT_EQ(live::at_midnight(evening), CellValue(midnight));
    EXPECT_EQ(live::at_midnight(CellValue(2024y / March / 5)), CellValue(midnight));
    EXPECT_EQ(live::at_midnight(t(" x ")), t(" x ")) << "text comes back with its blanks";
    // A plain number is not taken for a date serial; it passes through unchanged.
    EXPECT_EQ(live::at_midnight(CellValue(7.0)), CellValue(7.0));
    // Through Excel's value kinds and back.
    EXPECT_EQ(live::cell_value(live::excel_value(evening)), CellValue(evening));
    // Whole numbers go out as reals, so an integer does not return from Excel as the same kind of
    // value. This is why values_of turns integers into reals before two workbooks are compared.
    EXPECT_EQ(live::excel_value(CellValue(std::int64_t{7})), platform::ExcelValue(7.0));
    // The apostrophe in front is Excel's marker for text and not part of the value. Without it
    // Excel would evaluate the entry and the cell would hold 2.
    EXPECT_EQ(live::excel_value(t("=1+1")), platform::ExcelValue(std::string("'=1+1"))) << "set as text";
    EXPECT_EQ(live::excel_value(t("")), platform::ExcelValue(std::string()));
}

// Offers just the name() that the sheet search needs, so the search can be tested on a plain list
// of pointers without opening a workbook.
struct Named {
    std::string n;
    std::string name() const { return n; }
};

TEST(LiveValues, ExactNameSearch) {
    Named a{"Settings"}, b{"config"}, c{"Work"};
    const std::vector<Named*> sheets{&a, &b, &c};
    EXPECT_EQ(live::find_sheet_exact(sheets, "Config"), nullptr) << "letter case counts";
    EXPECT_EQ(live::find_sheet_exact(sheets, "config"), &b);
    EXPECT_EQ(live::find_sheet_exact(sheets, "Work "), nullptr) << "nothing trimmed";
    EXPECT_EQ(live::find_sheet_exact(std::vector<Named*>{}, "Work"), nullptr);
}

// --- the update through the emulation -------------------------------------------------

std::vector<CellValue> row_of(std::initializer_list<std::pair<int, CellValue>> cells) {
    // Starts from 17 empty cells and fills those named. Columns are counted from 1 as in the
    // sheet, hence the shift: {17, t("1")} lands at index 16. A column must lie between 1 and 17,
    // as the indexing does no bounds check.
    std::vector<CellValue> row(17);
    for (const auto& [c, v] : cells) row[c - 1] = v;
    return row;
}

// Builds a workbook with the sheets in the order given. A sheet named config in any letter case
// gets one label in A1 and its rows are ignored; the others get the 17 headers in row 1 and their
// data from row 2 down.
void make_template(const std::filesystem::path& file,
                   const std::vector<std::pair<std::string, std::vector<std::vector<CellValue>>>>& sheets) {
    auto wb = ooxml::WorkbookEditor::create();
    for (const auto& [name, rows] : sheets) {
        auto& ws = wb.add_sheet(name);
        if (tmpl::to_lower(name) == "config") {
            ws.set_value(1, 1, t("As-Of Date"));
            continue;
        }
        for (int c = 1; c <= 17; ++c) ws.set_value(1, c, t(std::string(tmpl::kHeaders[c - 1].header)));
        // Row index 0 goes to sheet row 2, below the headers. A title row given first therefore
        // sits in row 2 and the first task in row 3, which is where the row numbers in the tests
        // come from.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                // Empty cells are left unwritten, so that a gap in row_of stays a gap in the
                // sheet.
                if (!ooxml::is_empty(rows[r][c])) ws.set_value(static_cast<int>(r) + 2, static_cast<int>(c) + 1, rows[r][c]);
            }
        }
    }
    wb.save(file);
}

// Makes a task row with every field filled that the comparisons need; tests then alter the one or
// two fields they are about. With the default start of 6 January 2025 the finish is 6 February
// 2025.
RoadmapRow rec(const std::string& name, const std::string& uid, Date start = 2025y / January / 6) {
    RoadmapRow r;
    r.task_name = name;
    r.uid = uid;
    r.start = start;
    r.finish = start + months(1);
    r.pct_complete = 40;
    r.swimlane = "Lane";
    r.duration = "5 days";
    return r;
}

// Gathers the messages an update writes, in order, so that tests can look for a line or compare
// positions. The context from ctx() holds a pointer to this object, so the object must stay in
// place for as long as the context is used.
struct Lines {
    std::vector<std::string> lines;
    UpdateContext ctx() {
        UpdateContext c;
        // The line arrives as a view, so it is copied into a string of its own before the callback
        // returns.
        c.writer = WriterContext{"DD/MM/YYYY", [this](std::string_view l) { lines.emplace_back(l); }};
        return c;
    }
    // The whole line must match, leading blanks included: "  Saved: ..." is not found without its
    // two blanks. has_prefix serves for lines whose end varies, such as an error with its reason.
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    bool has_prefix(const std::string& p) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(p); });
    }
};

// Every sheet's values, numbers as Excel holds them (whole numbers as reals).
std::map<std::string, std::vector<std::vector<CellValue>>> values_of(const std::filesystem::path& file) {
    const auto wb = ooxml::WorkbookReader::open(file);
    std::map<std::string, std::vector<std::vector<CellValue>>> out;
    for (const std::string& name : wb.worksheet_names()) {
        const auto& ws = *wb.sheet(name);
        auto& rows = out[name];
        // Reads the 17 template columns of each row up to the last one. Rows without any value at
        // the bottom are dropped afterwards, so two sheets that differ merely in how far their
        // empty rows reach still compare equal.
        for (int r = 1; r <= ws.last_row(); ++r) {
            std::vector<CellValue> row;
            for (int c = 1; c <= 17; ++c) {
                CellValue v = ws.value(r, c);
                // Two cell values of different kinds are unequal even when the number is the same,
                // so a UID held as integer 1 in one file and real 1.0 in the other would show as a
                // difference.
                if (const auto* n = std::get_if<std::int64_t>(&v)) v = static_cast<double>(*n);
                // An empty text and an empty cell look the same to a reader of the sheet, so both
                // are treated as no value.
                if (const auto* s = std::get_if<std::string>(&v); s && s->empty()) v = CellValue();
                row.push_back(v);
            }
            rows.push_back(std::move(row));
        }
        while (!rows.empty() && std::all_of(rows.back().begin(), rows.back().end(), ooxml::is_empty)) rows.pop_back();
    }
    return out;
}

// The fit's warning of a task whose plan gives no start.
std::string no_start_warning(const std::string& name, const std::string& uid) {
    // The text has to match the product's message letter by letter, since the tests compare whole
    // warnings and not parts of them.
    return "  Warning: Task '" + name + "' (UID " + uid +
           "): no start in the plan \u2014 left blank; the row must be completed before a deck can be made";
}

// A template with a sheet that has a title row, one of an older kind without, a renamed
// roadmap's sheet and the settings sheet; a plan that changes, marks, appends and adds.
// In a dates-only update some tasks lack their start, one of them in no roadmap.
struct Scenario {
    // Members are initialised in the order they are declared, and both paths are built from dir,
    // so dir has to stay first.
    test::TempDir dir;
    std::filesystem::path file_path = dir / "file.xlsx";
    std::filesystem::path live_path = dir / "live.xlsx";
    UpdateInput in;

    explicit Scenario(bool dates_only = false) {
        const CellValue jan6 = CellValue(2025y / January / 6);
        // Both files get the same content from one description, so any difference found after the
        // updates comes from the route taken and not from the starting point.
        for (const auto& path : {file_path, live_path}) {
            make_template(path, {{"Config", {}},
                                 {"Work",
                                  {row_of({{1, t("Work")}, {8, t("Roadmap Title")}}),
                                   row_of({{1, t("Design")}, {3, jan6}, {5, CellValue(10.0)}, {17, CellValue(1.0)}}),
                                   row_of({{1, t("_REMOVED_ Build")}, {17, t(" 2 ")}}),
                                   row_of({{1, t("Test")}, {17, t("3")}}),
                                   row_of({{1, t("a note")}})}},
                                 {"Old", {row_of({{1, t("Legacy")}, {13, t("3FS")}, {17, t("7")}})}},
                                 {"Former", {row_of({{1, t("Former")}, {8, t("Roadmap Title")}}),
                                             row_of({{1, t("Kept")}, {17, t("20")}})}}});
        }
        // Design and Build have rows on Work, found by UIDs stored as the number 1.0 and the text
        // " 2 "; Build's row carries the removal mark. Fresh and Idle have no row there and must
        // be appended.
        RoadmapRow design = rec("Design", "1"), build = rec("Build", "2"), fresh = rec("Fresh", "4");
        RoadmapRow idle = rec("Idle", "5");
        idle.active = false;
        design.critical = true;
        // Legacy's row is on the sheet without a title row, and its new swimlane shows whether the
        // update still finds the row once it has moved. Kept's UID 20 is on the sheet Former, the
        // sole link between that sheet and the roadmap Renamed.
        RoadmapRow legacy = rec("Legacy", "7"), kept = rec("Kept", "20");
        legacy.swimlane = "Moved";
        RoadmapRow brand = rec("Brand new", "30");
        brand.notes = "a note";
        brand.dep_str = DepStr::of("3FS");
        if (dates_only) {
            // Rewritten, appended, on a renamed sheet, on a new sheet, and in no roadmap.
            RoadmapRow gone = rec("Gone", "99");
            // The starts are cleared before the rows are copied into plan_order and the roadmaps,
            // so the fit and the update see the same gaps. Finishes stay, which leaves one missing
            // date to tell of per task.
            for (RoadmapRow* r : {&build, &idle, &kept, &brand, &gone}) r->start.reset();
            // This order differs on purpose from the order of the sheets: warnings told as Build,
            // Idle, Kept, Brand new can then come from the rows written and not from the order of
            // the plan.
            std::vector<RoadmapRow> plan_order = {brand, gone, idle, build, kept};
            in.row_warnings = fit_rows_to_template_by_task(plan_order, FitColumns::dates_only);
        }
        in.template_path = file_path;
        in.dates_only = dates_only;
        // Each roadmap leads to a different case: Work is found by name, Old is found but lacks
        // its title row, Renamed is matched through the UID on Former, and Extra needs a new
        // sheet.
        in.roadmaps = {{"Work", {design, build, fresh, idle}}, {"Old", {legacy}}, {"Renamed", {kept}},
                       {"Extra", {brand, rec("Second", "31")}}};
        // UID 3 is listed although no roadmap holds it. In a full update the row of Test then
        // stays on its sheet, marked "_REMOVED_ Test".
        in.all_task_uids = {"1", "2", "3", "4", "5", "7", "20", "30", "31"};
    }
    // Copies the input and changes just the template path, so both routes work from the same plan
    // data on their own file.
    UpdateInput live_input() const {
        UpdateInput l = in;
        l.template_path = live_path;
        return l;
    }
};

TEST(LiveUpdate, GivesTheSameValuesAsTheFileUpdate) {
    for (const bool dates_only : {false, true}) {
        // A new scenario for each mode, because an update rewrites its template and a second run
        // would start from the result of the first.
        Scenario s(dates_only);
        Lines file_out, live_out;
        // The file update is the yardstick: its counts, warnings and values are what the live
        // update is measured against below.
        const auto [file_stats, file_warnings] = update_excel_file(s.in, file_out.ctx());
        EmulatedExcel excel;
        const auto [live_stats, live_warnings] = update_excel_live(s.live_input(), live_out.ctx(), excel);
        EXPECT_EQ(live_stats, file_stats) << "dates only: " << dates_only;
        // The rows written, once each, sheet after sheet and down each: rewritten, appended,
        // on a sheet renamed, on a new sheet; not the task in no roadmap.
        const std::vector<std::string> told =
            dates_only ? std::vector<std::string>{no_start_warning("Build", "2"), no_start_warning("Idle", "5"),
                                                  no_start_warning("Kept", "20"), no_start_warning("Brand new", "30")}
                       : std::vector<std::string>{};
        EXPECT_EQ(file_warnings, told) << "dates only: " << dates_only;
        EXPECT_EQ(live_warnings, file_warnings) << "dates only: " << dates_only;
        EXPECT_EQ(values_of(s.live_path), values_of(s.file_path)) << "dates only: " << dates_only;
        EXPECT_FALSE(live_out.has_prefix("ERROR in livebook update")) << "dates only: " << dates_only;
        // The ending tells which route wrote the file: "(livebook)" for Excel and "(filebook)" for
        // the workbook file. Without this check a silent fall-back would still pass the comparison
        // of values.
        EXPECT_TRUE(live_out.has("  Saved: " + s.live_path.string() + " (livebook)"));
        EXPECT_EQ(excel.log().started, 1);
        EXPECT_EQ(excel.log().quit, 1) << "the instance is quit";
        EXPECT_EQ(excel.log().saves, 1);
    }
}

#ifdef _WIN32
// The same update through the product's COM code, against our automation server backed
// by the same emulation in a process of its own: rows inserted, sheets added after
// others, whole rows set as arrays, colours, fonts and frozen panes all by member name.
// (Every other test whose product code may look for Excel over COM holds the server's
// turn too, with nothing registered. Else one started in the middle of this turn could
// take the server COM launched for this test; the server then ended within the second in
// which Wine's COM watches the process it launched, and COM answered this test's start
// with E_NOINTERFACE.)
TEST(LiveUpdate, GivesTheSameValuesThroughExcelOverCom) {
    for (const bool dates_only : {false, true}) {
        // The server is set up before the update asks for Excel, and each mode gets its own, so
        // the counters read at the end belong to one update.
        test::ServerRun server;
        Scenario s(dates_only);
        Lines file_out, live_out;
        const auto [file_stats, file_warnings] = update_excel_file(s.in, file_out.ctx());
        // Excel's automation sets up COM on this thread itself.
        const UpdateResult live = update_excel_live(s.live_input(), live_out.ctx(), *platform::make_excel_automation());
        EXPECT_EQ(live.first, file_stats) << "dates only: " << dates_only;
        EXPECT_EQ(live.second, file_warnings) << "dates only: " << dates_only;
        EXPECT_EQ(values_of(s.live_path), values_of(s.file_path)) << "dates only: " << dates_only;
        EXPECT_FALSE(live_out.has_prefix("ERROR in livebook update"))
            << "dates only: " << dates_only << "\n" << ::testing::PrintToString(live_out.lines);
        EXPECT_TRUE(live_out.has("  Saved: " + s.live_path.string() + " (livebook)"));
        EXPECT_EQ(server.ending(), "exit quit") << "the instance is quit";
        const auto log = server.lines();
        // Must stop the test here: with fewer than two lines, log.size() - 2 would wrap round to a
        // huge index in the next check.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "started=1 quit=1 saves=1");
    }
}
#endif

TEST(LiveUpdate, PlanTextsStayTextsThatExcelWouldReadAsSomethingElse) {
    // Names, lanes, notes and UIDs that Excel would take for a formula, a number or a
    // truth value, or whose apostrophe it would drop, on a row updated, a row appended
    // and a new sheet.
    test::TempDir dir;
    // The same two-file arrangement as in Scenario, with a smaller template: title in row 2 of
    // Work and one task with UID 1 in row 3.
    const auto file_path = dir / "file.xlsx", live_path = dir / "live.xlsx";
    for (const auto& path : {file_path, live_path}) {
        make_template(path, {{"Config", {}},
                             {"Work", {row_of({{1, t("Work")}, {8, t("Roadmap Title")}}),
                                       row_of({{1, t("Old name")}, {17, t("1")}})}}});
    }
    // UID 1 is already in row 3, so this name replaces "Old name" there. UID 2 has no row and is
    // appended, while UIDs 3 and 4 go to a sheet yet to be made; the three ways of writing a cell
    // are thus covered.
    RoadmapRow updated = rec("=HYPERLINK(\"http://example.com\")", "1");
    updated.swimlane = "-lane";
    RoadmapRow appended = rec("2024", "2");
    appended.swimlane = "@team";
    RoadmapRow quoted = rec("'quoted", "3");
    quoted.notes = "+note";
    quoted.duration = "5";
    UpdateInput in;
    in.template_path = file_path;
    in.roadmaps = {{"Work", {updated, appended}}, {"Extra", {quoted, rec("TRUE", "4")}}};
    in.all_task_uids = {"1", "2", "3", "4"};
    Lines file_out, live_out;
    update_excel_file(in, file_out.ctx());
    // The same input is pointed at the second file, so the live update gets exactly the texts the
    // file update got.
    in.template_path = live_path;
    EmulatedExcel excel;
    update_excel_live(in, live_out.ctx(), excel);
    EXPECT_EQ(excel.log().retyped, std::vector<std::string>{});
    EXPECT_EQ(values_of(live_path), values_of(file_path));
    const auto wb = ooxml::WorkbookReader::open(live_path);
    // Comparing the two files would not notice a text that both routes changed in the same way, so
    // the cells are also checked against the plan's own texts.
    EXPECT_EQ(wb.sheet("Work")->value(3, 1), t("=HYPERLINK(\"http://example.com\")"));
    EXPECT_EQ(wb.sheet("Work")->value(4, 1), t("2024"));
    // This apostrophe belongs to the name. Excel takes a leading one as its text marker, so
    // written as it stands the name would come back as "quoted" without it.
    EXPECT_EQ(wb.sheet("Extra")->value(3, 1), t("'quoted"));
    EXPECT_EQ(wb.sheet("Extra")->value(3, 12), t("+note"));
}

TEST(LiveUpdate, RowsSheetsAndColoursAsExcelMakesThem) {
    Scenario s;
    Lines out;
    EmulatedExcel excel;
    const auto [stats, warnings] = update_excel_live(s.live_input(), out.ctx(), excel);
    // Design, Build, Legacy and Kept are the four tasks that already have rows; Fresh, Idle, Brand
    // new and Second are the four new ones.
    EXPECT_EQ(stats, (ImportStats{4, 4, 0, 1, 0, 1})) << "an appended inactive row is new, not counted inactive, as in the file update";
    EXPECT_TRUE(out.has("  Sheet 'Former' matched by UID overlap for renamed roadmap 'Renamed'"));
    EXPECT_TRUE(out.has("  Sheet 'Extra' not found \xE2\x80\x94 creating new sheet"));
    EXPECT_TRUE(out.has("  Sheet 'Extra': 2 rows written (livebook)"));
    const auto wb = ooxml::WorkbookReader::open(s.live_path);
    // Former has been renamed in its place, so the tab order is otherwise kept. Extra comes after
    // Renamed because that is the roadmap before it in the plan.
    EXPECT_EQ(wb.sheet_names(), (std::vector<std::string>{"Config", "Work", "Old", "Renamed", "Extra"}))
        << "the new sheet right after the previous roadmap's";
    const auto& work = *wb.sheet("Work");
    // Read directly, without the conversion in values_of, so the UID is expected as a whole
    // number. Work has its headers in row 1 and its title in row 2, which puts Design in row 3.
    EXPECT_EQ(work.value(3, 17), CellValue(std::int64_t{1}));
    EXPECT_EQ(work.fill(3, 1).argb, "FFFFFFFF") << "an active row turns white";
    EXPECT_EQ(work.value(4, 1), t("Build")) << "back from removal";
    EXPECT_EQ(work.value(5, 1), t("_REMOVED_ Test")) << "still in the plan";
    // Looking at column 17 here and column 9 below shows that the colour runs along the row and is
    // not limited to the name.
    EXPECT_EQ(work.fill(5, 17).argb, "FFFFC7CE");
    // Row 6 holds "a note" and no UID, yet it counts as used. Appending therefore starts at row 7
    // and does not overwrite what someone has written under the tasks.
    EXPECT_EQ(work.value(7, 1), t("Fresh")) << "appended right after the last row with a value";
    EXPECT_EQ(work.fill(7, 9).argb, "FFC6EFCE");
    EXPECT_EQ(work.value(8, 1), t("_INACTIVE_ Idle"));
    const auto& old = *wb.sheet("Old");
    EXPECT_EQ(old.value(2, 8), t("Roadmap Title")) << "a title row inserted";
    EXPECT_EQ(old.value(3, 1), t("Legacy"));
    // The title row goes in at row 2 and pushes Legacy from row 2 to row 3. A reference to row 3
    // must become one to row 4, or it would now name Legacy itself.
    EXPECT_EQ(old.value(3, 13), t("4FS")) << "the row reference moved with its row";
    EXPECT_EQ(old.value(3, 8), t("Moved")) << "the swimlane reached the row that moved";
    const auto& extra = *wb.sheet("Extra");
    // The new sheet has its own title row with the roadmap's name, so its first task is in row 3.
    EXPECT_EQ(extra.value(2, 1), t("Extra"));
    EXPECT_EQ(extra.value(3, 12), t("a note")) << "notes reach a new sheet";
    EXPECT_EQ(extra.value(3, 13), t("3FS")) << "and dependency texts";
    EXPECT_EQ(extra.fill(1, 1).argb, "FF1A6080");
}

// Checks where a new sheet is placed among the tabs. The position depends on an exact search for
// the previous roadmap's name or for Config, so letter case matters here even where a roadmap
// still finds its sheet without regard to case.
TEST(LiveUpdate, NewSheetPlaces) {
    struct Case {
        std::vector<std::string> tabs;
        std::vector<std::string> roadmaps;
        std::vector<std::string> want;
        const char* what;
    };
    // In the last case roadmap X uses the tab "x", as no sheet X is made. The place for Y is then
    // looked up as exactly "X", which is not there, so Y ends up in front of Config.
    const std::vector<Case> cases = {
        {{"Config", "X"}, {"Y", "X"}, {"Config", "Y", "X"}, "the first roadmap right after Config"},
        {{"Settings", "X"}, {"Y", "X"}, {"Settings", "Y", "X"}, "after the first tab without Config"},
        {{"config", "X"}, {"Y", "X"}, {"config", "Y", "X"}, "config in lower case is not Config"},
        {{"Config", "X", "Z"}, {"X", "Y", "Z"}, {"Config", "X", "Y", "Z"}, "after the previous roadmap"},
        {{"Config", "x", "Z"}, {"X", "Y", "Z"}, {"Y", "Config", "x", "Z"},
         "no exact previous name: before the active sheet"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const auto path = dir / "t.xlsx";
        std::vector<std::pair<std::string, std::vector<std::vector<CellValue>>>> sheets;
        // Each roadmap sheet already has its title row, so no row needs inserting and the sheet
        // order is the one thing at stake.
        for (const auto& tab : c.tabs) sheets.push_back({tab, {row_of({{1, t(tab)}, {8, t("Roadmap Title")}})}});
        make_template(path, sheets);
        UpdateInput in;
        in.template_path = path;
        // The UID is left empty so that no tab can be matched to a roadmap by shared UIDs, which
        // would rename a sheet instead of adding one.
        for (const auto& r : c.roadmaps) in.roadmaps.push_back({r, {rec("task " + r, "")}});
        Lines out;
        EmulatedExcel excel;
        update_excel_live(in, out.ctx(), excel);
        // After a fall-back the file update would have placed the sheets, and the order checked
        // next would say nothing about the live route.
        EXPECT_FALSE(out.has_prefix("ERROR")) << c.what;
        EXPECT_EQ(ooxml::WorkbookReader::open(path).sheet_names(), c.want) << c.what;
    }
}

// When Excel fails before the file is saved, the whole update is done again on the workbook file.
// The result must equal that of a file update alone, with nothing left from the attempt in Excel.
TEST(LiveUpdate, FallsBackToTheFileUpdate) {
    struct Case {
        EmulatedExcel::Fault fault;
        const char* what;
    };
    // The faults follow the course of an update: start, open, write, save. The sixth fill colour
    // falls in the second roadmap, when Work has been changed in the open workbook but not yet
    // saved; those changes must be lost and not applied a second time.
    const std::vector<Case> cases = {
        {fail_at("start", 1, "Excel is not installed."), "Excel cannot start"},
        {fail_at("open", 1, "The file is damaged."), "opening fails for another reason"},
        {fail_at("set_fill_color", 6, "Excel stopped answering."), "a failure in the second roadmap drops the first's"},
        {fail_at("save", 1, "The disk is full."), "the save fails"},
    };
    for (const Case& c : cases) {
        Scenario s;
        Lines file_out, live_out;
        const auto file_result = update_excel_file(s.in, file_out.ctx());
        EmulatedExcel excel(c.fault);
        const auto live_result = update_excel_live(s.live_input(), live_out.ctx(), excel);
        // The counts must come from the file update alone. Adding those of the broken attempt
        // would count the tasks of the first roadmap twice.
        EXPECT_EQ(live_result.first, file_result.first) << c.what;
        EXPECT_EQ(values_of(s.live_path), values_of(s.file_path)) << c.what << ": the file rewritten once, as the file update does";
        // Compared with the number started and not with 1, since in the first case Excel does not
        // start and there may be nothing to quit.
        EXPECT_EQ(excel.log().quit, excel.log().started) << c.what << ": every instance quit";
        EXPECT_LE(excel.log().saves, 0) << c.what;
        EXPECT_TRUE(live_out.has_prefix("ERROR in livebook update: ")) << c.what;
        EXPECT_TRUE(live_out.has("  Falling back to filebook...")) << c.what;
        EXPECT_TRUE(live_out.has("  Saved: " + s.live_path.string() + " (filebook)")) << c.what;
    }
}

// Inserting the title row is an optional step: its failure is reported and the update carries on
// in Excel. This differs from a failing write or save, which sends the whole update to the file
// route.
TEST(LiveUpdate, ARefusedTitleRowLeavesTheSheetAsItIsAndTheUpdateGoesOn) {
    Scenario s;
    Lines out;
    EmulatedExcel excel(fail_at("insert_row", 1, "Excel refused to insert."));
    const auto [stats, warnings] = update_excel_live(s.live_input(), out.ctx(), excel);
    EXPECT_TRUE(out.has("  Title row of 'Old' left as it is: Excel refused to insert."));
    EXPECT_FALSE(out.has_prefix("ERROR in livebook update")) << "no fall-back";
    EXPECT_TRUE(out.has("  Saved: " + s.live_path.string() + " (livebook)"));
    // The same counts as when the insertion works, because Legacy is updated either way.
    EXPECT_EQ(stats, (ImportStats{4, 4, 0, 1, 0, 1}));
    const auto wb = ooxml::WorkbookReader::open(s.live_path);
    const auto& old = *wb.sheet("Old");
    EXPECT_EQ(old.value(2, 1), t("Legacy")) << "the row stays where it was, and is still rewritten";
    EXPECT_EQ(old.value(2, 13), t("3FS")) << "no reference moved";
    // The swimlane is written in row 2 here and in row 3 when the title row goes in, so the update
    // must use the row's actual position and not assume that it moved.
    EXPECT_EQ(old.value(2, 8), t("Moved")) << "the swimlane pass finds the row unmoved";
    // Nothing in row 3 shows that Legacy was not written again at the place it would have had
    // after an insertion.
    EXPECT_TRUE(ooxml::is_empty(old.value(3, 1)));
}

TEST(LiveUpdate, AFileInUseEndsTheUpdate) {
    Scenario s;
    // The file's content is kept as raw text, so even a save that left all cell values alone could
    // be noticed.
    const std::string before = test::file_text(s.live_path);
    Lines out;
    // The odd capitals show that a file in use is recognised without regard to letter case. "The
    // file is damaged." in the test above also fails at opening, but leads to the fall-back.
    EmulatedExcel excel(fail_at("open", 1, "Excel cannot ACCESS the file: it is locked for editing."));
    try {
        update_excel_live(s.live_input(), out.ctx(), excel);
        // Reached when the update returns normally. An exception of another type is not caught
        // here and fails the test as well.
        ADD_FAILURE() << "no error";
    } catch (const FileInUseError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ERROR: The template file is currently open in Excel.\n  Please close 'live.xlsx' and try again.");
    }
    // has() compares whole lines, so this also shows that the first line of the two-line message
    // is written as a line of its own.
    EXPECT_TRUE(out.has("ERROR: The template file is currently open in Excel."));
    EXPECT_FALSE(out.has("  Falling back to filebook..."));
    // The error leaves the update as an exception, and Excel must be quit on that way out too, or
    // an instance would stay behind.
    EXPECT_EQ(excel.log().quit, 1);
    EXPECT_EQ(test::file_text(s.live_path), before) << "nothing written";
}

TEST(LiveUpdate, AFailureAfterTheSaveKeepsTheLiveResult) {
    Scenario s;
    Lines out;
    // Closing comes after the save, so the file already holds the result when this fails. A
    // fall-back would run the file update on a template that has been updated, so the failure is
    // told as a warning and the live counts are kept.
    EmulatedExcel excel(fail_at("close", 1, "Excel stopped answering."));
    const auto [stats, warnings] = update_excel_live(s.live_input(), out.ctx(), excel);
    EXPECT_EQ(excel.log().saves, 1) << "never applied twice";
    EXPECT_FALSE(out.has("  Falling back to filebook..."));
    EXPECT_TRUE(out.has_prefix("  Warning: after the livebook save"));
    EXPECT_EQ(stats.new_, 4);
    EXPECT_EQ(excel.log().quit, 1);
}

TEST(LiveUpdate, TheEntryUsesExcelOnlyWhereThereIsOne) {
#ifndef _WIN32  // Windows has the automation itself
    EXPECT_FALSE(platform::make_excel_automation()->available()) << "no Excel on this platform";
    EXPECT_FALSE(make_live_update(platform::make_excel_automation())) << "the file update runs";
#endif
    // An empty function means that there is no live route, and update_excel then works on the
    // file. A null automation must give the same and not be called.
    EXPECT_FALSE(make_live_update(nullptr));
    Scenario s;
    // Shared, because the live update keeps the automation while the test still reads its log
    // afterwards.
    auto excel = std::make_shared<EmulatedExcel>();
    Lines out;
    UpdateContext ctx = out.ctx();
    // Setting this function is what brings Excel into play; update_excel is the common entry for
    // both routes.
    ctx.live_update = make_live_update(excel);
    update_excel(s.live_input(), ctx);
    EXPECT_EQ(excel->log().saves, 1);
    EXPECT_TRUE(out.has("  Saved: " + s.live_path.string() + " (livebook)"));
}

// Where Excel can be driven but is not installed, the update still tries it: the reason
// it could not start Excel and the fall-back are told, in this order, and then the file
// is updated as the workbook-file update updates it.
void expect_told_fall_back_then_file_update(const Lines& out, const std::filesystem::path& path, const char* what) {
    // Gives the position of the first matching line, or the number of lines if there is none. A
    // missing line thus compares equal to end, which the checks below rely on.
    const auto at = [&](auto&& match) {
        return std::find_if(out.lines.begin(), out.lines.end(), match) - out.lines.begin();
    };
    const auto error = at([](const std::string& l) { return l.starts_with("ERROR in livebook update: "); });
    const auto back = at([](const std::string& l) { return l == "  Falling back to filebook..."; });
    const auto saved = at([&](const std::string& l) { return l == "  Saved: " + path.string() + " (filebook)"; });
    const auto end = static_cast<std::ptrdiff_t>(out.lines.size());
    // Has to end this function on failure, since error is used as an index right after and would
    // point past the last line.
    ASSERT_LT(error, end) << what << ": " << ::testing::PrintToString(out.lines);
    EXPECT_TRUE(out.lines[error].starts_with("ERROR in livebook update: Excel is not installed"))
        << what << ": the reason\n" << out.lines[error];
    // The fall-back must be told directly after the reason. The saved line may come any distance
    // later, as the file update writes its own messages in between.
    EXPECT_EQ(back, error + 1) << what << ": " << ::testing::PrintToString(out.lines);
    EXPECT_LT(back, saved) << what << ": " << ::testing::PrintToString(out.lines);
    EXPECT_LT(saved, end) << what << ": " << ::testing::PrintToString(out.lines);
}

TEST(LiveUpdate, WithoutExcelInstalledTheUpdateTriesItThenUpdatesTheFile) {
    for (const bool dates_only : {false, true}) {
        Scenario s(dates_only);
        Lines file_out, out;
        const UpdateResult file_result = update_excel_file(s.in, file_out.ctx());
        auto excel = std::make_shared<EmulatedExcel>();
        // The automation can still be driven, but starting Excel fails. This is a different case
        // from a system without automation, where make_live_update gives an empty function and
        // nothing is tried.
        excel->uninstall();
        UpdateContext ctx = out.ctx();
        ctx.live_update = make_live_update(excel);
        const UpdateResult result = update_excel(s.live_input(), ctx);
        const char* what = dates_only ? "dates only" : "full";
        expect_told_fall_back_then_file_update(out, s.live_path, what);
        // One entry and no more: after the failed start no attempt is made to open, save or quit
        // anything.
        EXPECT_EQ(excel->log().operations, std::vector<std::string>{"start"}) << what << ": Excel was tried";
        EXPECT_EQ(result.first, file_result.first) << what;
        EXPECT_EQ(values_of(s.live_path), values_of(s.file_path)) << what;
    }
}

// The update the window's import runs, through this system's own Excel automation, with
// no Excel installed. On Windows it tries Excel over COM and tells why it falls back to
// the file; where there is no Excel automation at all (the stand-in) it updates the file
// without trying.
TEST(LiveUpdate, TheSystemsUpdateWithoutExcel) {
    // Declared first, so it is in force before the automation is created and stays so until the
    // test ends.
    test::NoAutomationServer no_server;  // on Windows: no Excel.Application registered
    Scenario s;
    Lines file_out, out;
    const UpdateResult file_result = update_excel_file(s.in, file_out.ctx());
    const auto automation = platform::make_msproject_automation();
    // The host and the automation are handed to the services and declared before them, so they
    // outlive the services that may use them.
    ExportHost host;
    const ImportServices services = make_import_services(*automation, host, tmpl::LocaleDates::fallback());
    const UpdateResult result = services.update_excel(s.live_input(), out.ctx());
#ifdef _WIN32
    expect_told_fall_back_then_file_update(out, s.live_path, "Windows without Excel");
#else
    // Without automation there is no attempt and so no reason to tell. An error line here would
    // mean that the update tried Excel on a system that has none.
    EXPECT_FALSE(out.has_prefix("ERROR")) << ::testing::PrintToString(out.lines);
    EXPECT_TRUE(out.has("  Saved: " + s.live_path.string() + " (filebook)")) << ::testing::PrintToString(out.lines);
#endif
    EXPECT_EQ(result.first, file_result.first);
    EXPECT_EQ(values_of(s.live_path), values_of(s.file_path));
}

// A plan of tasks tagged in Text1, each (UID, name, tag, predecessor UID or "").
std::string tagged_plan(const std::vector<std::array<std::string, 4>>& tasks) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?><Project xmlns="http://schemas.microsoft.com/project"><Tasks>)";
    // The texts go into the XML as they are, so names and tags must not contain characters such as
    // & or <. All tasks share the same dates, because these plans are about structure and links.
    for (const auto& [uid, name, tag, pred] : tasks) {
        xml += "<Task><UID>" + uid + "</UID><Name>" + name +
               "</Name><Start>2025-01-06T08:00:00</Start><Finish>2025-01-10T17:00:00</Finish>"
               "<ExtendedAttribute><FieldID>188743731</FieldID><Value>" + tag + "</Value></ExtendedAttribute>";
        // Without a predecessor the element is left out altogether, as an empty UID would be a
        // link to nothing. Type 1 is a finish-to-start link, which the template shows as FS.
        if (!pred.empty()) xml += "<PredecessorLink><PredecessorUID>" + pred + "</PredecessorUID><Type>1</Type></PredecessorLink>";
        xml += "</Task>";
    }
    return xml + "</Tasks></Project>";
}

// Writes the plan, then parses and imports it. The output stream is a temporary that closes at the
// end of its statement, so the file is complete before parse_xml reads it. No line callback is
// given; what the import has to tell comes back in the result's warnings.
PlanImportResult import_tagged_plan(const std::filesystem::path& plan_file, const std::string& xml,
                                    const PlanImport& request, const TemplateOutputs& outputs) {
    { std::ofstream(plan_file, std::ios::binary) << xml; }
    return import_plan(parse_xml(plan_file, {}, tmpl::LocaleDates::fallback()), request, outputs, {},
                       WriterContext{"DD/MM/YYYY", {}});
}

// The writers of file_outputs, but the update goes through `excel`.
TemplateOutputs outputs_through(EmulatedExcel& excel) {
    // Starts from the ordinary file writers and replaces just the update, so the other outputs are
    // the same for both routes. The emulation is held by reference and must outlive the returned
    // object.
    TemplateOutputs live = file_outputs();
    live.update_excel = [&excel](UpdateInput in, const UpdateContext& ctx) {
        // The context is received as const, so a copy takes the live function. Going on through
        // update_excel keeps the product's own choice between live update and fall-back in the
        // test.
        UpdateContext with_excel = ctx;
        with_excel.live_update = [&excel](const UpdateInput& i, const UpdateContext& c) { return update_excel_live(i, c, excel); };
        return update_excel(std::move(in), with_excel);
    };
    return live;
}

// A way the update goes, and its name for the test messages.
struct Route {
    TemplateOutputs outputs;
    const char* what;
};

// Both ways: on the workbook file, and through `excel`.
std::vector<Route> both_routes(EmulatedExcel& excel) {
    // Both routes are built at once around the same emulation, but the first does not touch it.
    // Its log therefore belongs to the second route alone.
    return {{file_outputs(), "the workbook file"}, {outputs_through(excel), "Excel"}};
}

// A sheet the update makes takes its dependency texts from its own rows, whichever way
// the update goes: the template's texts name the rows of the sheet the tasks left.
TEST(LiveUpdate, ANewSheetsLinksNameItsOwnRows) {
    // Alpha holds A <- B <- C <- D (finish-to-start); then C and D move to a new roadmap Beta.
    const std::string v1 = tagged_plan({{"1", "Alpha", "Roadmap", ""}, {"2", "Lane", "Swimlane", ""},
                                        {"3", "A", "Task", ""}, {"4", "B", "Task", "3"},
                                        {"5", "C", "Task", "4"}, {"6", "D", "Task", "5"}});
    // The links are unchanged from v1; just the tags' order moves C and D under Beta. C's
    // predecessor B is now on another sheet, while D's predecessor C has moved along with it.
    const std::string v2 = tagged_plan({{"1", "Alpha", "Roadmap", ""}, {"2", "Lane", "Swimlane", ""},
                                        {"3", "A", "Task", ""}, {"4", "B", "Task", "3"},
                                        {"7", "Beta", "Roadmap", ""}, {"8", "Lane", "Swimlane", ""},
                                        {"5", "C", "Task", "4"}, {"6", "D", "Task", "5"}});
    EmulatedExcel excel;
    for (const Route& c : both_routes(excel)) {
        test::TempDir dir;
        PlanImport request;
        request.template_path = dir / "t.xlsx";
        // The first import, in the request's default mode, produces the template in an empty
        // folder. The same request is then switched to an update, so the second import works on a
        // file the product itself made.
        import_tagged_plan(dir / "v1.xml", v1, request, c.outputs);
        request.mode = ImportMode::Update;
        request.include_deps = true;
        request.remap_deps = true;
        const PlanImportResult result = import_tagged_plan(dir / "v2.xml", v2, request, c.outputs);
        const auto wb = ooxml::WorkbookReader::open(request.template_path);
        const auto& beta = *wb.sheet("Beta");
        // These are conditions for the rest: if C and D were not in rows 3 and 4, the dependency
        // texts checked below would mean something else.
        ASSERT_EQ(beta.value(3, 1), t("C")) << c.what;
        ASSERT_EQ(beta.value(4, 1), t("D")) << c.what;
        EXPECT_TRUE(tmpl::text_form(beta.value(3, 13)).empty()) << c.what << ": B stays on Alpha, C's link goes";
        // On Alpha the tasks A to D stood in rows 3 to 6, so D's old text named C in row 5. On
        // Beta C is in row 3, and copying the template's text would have kept a reference to a row
        // that is not there.
        EXPECT_EQ(beta.value(4, 13), t("3FS")) << c.what << ": D follows C on Beta's own row 3";
        EXPECT_TRUE(std::any_of(result.warnings.begin(), result.warnings.end(), [](const std::string& w) {
            return w.find("predecessor UID 4 not in roadmap 'Beta'") != std::string::npos;
        })) << c.what << ": " << ::testing::PrintToString(result.warnings);
    }
}

// A dates-only update reads every task of the plan, most of them in no row of the
// template. It tells of each of the template's rows whose start or finish it leaves
// blank, however the plan fails to give the date, and of no task the template lacks,
// whichever way the update goes.
TEST(LiveUpdate, ADatesOnlyUpdateTellsOfTheTemplatesRowsItLeavesWithoutADate) {
    const CellValue jan6 = CellValue(2025y / January / 6), jan31 = CellValue(2025y / January / 31);
    // A template row with both dates filled and the flag in column 9. Since no row starts out
    // blank, each blank found afterwards was made by the update.
    const auto row = [&](const std::string& name, const std::string& uid, const std::string& flag = "") {
        return row_of({{1, t(name)}, {3, jan6}, {4, jan31}, {9, t(flag)}, {17, t(uid)}});
    };
    const auto task = [](const std::string& uid, const std::string& name, const std::string& dates) {
        return "<Task><UID>" + uid + "</UID><Name>" + name + "</Name>" + dates + "</Task>";
    };
    const std::string sound = "<Start>2025-02-03T08:00:00</Start><Finish>2025-02-28T17:00:00</Finish>";
    // The plan lists the tasks by UID, whereas the template has Gamma, Beta, Alpha, Gate, Delta.
    // Warnings in the template's order can therefore not come from simply following the plan.
    const std::string plan =
        R"(<?xml version="1.0" encoding="UTF-8"?><Project xmlns="http://schemas.microsoft.com/project"><Tasks>)" +
        task("1", "Outside", "<Start>bad</Start><Finish>2025-02-28T17:00:00</Finish>") +
        task("2", "Alpha", "<Finish>2025-02-28T17:00:00</Finish>") +
        task("3", "Beta", "<Start>2025-02-03T08:00:00</Start><Finish> </Finish>") +
        task("4", "Elsewhere", "<Finish>2025-02-28T17:00:00</Finish>") + task("5", "Delta", sound) +
        task("6", "Gamma", "<Start>bad</Start><Finish>2025-02-28T17:00:00</Finish>") +
        task("7", "Gate", "<Milestone>1</Milestone>") + "</Tasks></Project>";
    const std::string complete = "; the row must be completed before a deck can be made";
    struct Told {
        std::string task;
        std::string warning;  // "" where the task must not be named
        const char* what;
    };
    // In the template's row order.
    const std::vector<Told> told = {
        {"Gamma", "  Warning: Task 'Gamma' (UID 6): start 'bad' is not a date \u2014 left blank" + complete,
         "a start that is no date"},
        {"Beta", "  Warning: Task 'Beta' (UID 3): no finish in the plan \u2014 left blank" + complete,
         "a finish of white space"},
        {"Alpha", "  Warning: Task 'Alpha' (UID 2): no start in the plan \u2014 left blank" + complete,
         "no start at all"},
        {"Gate", "  Warning: Task 'Gate' (UID 7): no finish in the plan \u2014 left blank" + complete,
         "a milestone without its finish, which is its start too: told once"},
        {"Delta", "", "a row whose dates the plan gives well"},
        {"Outside", "", "a task with no row, its start no date"},
        {"Elsewhere", "", "a task with no row, without a start"},
    };
    EmulatedExcel excel;
    for (const Route& route : both_routes(excel)) {
        test::TempDir dir;
        PlanImport request;
        request.mode = ImportMode::Update;
        request.dates_only = true;
        request.template_path = dir / "t.xlsx";
        make_template(request.template_path,
                      {{"Config", {}},
                       {"Work", {row_of({{1, t("Work")}, {8, t("Roadmap Title")}}), row("Gamma", "6"), row("Beta", "3"),
                                 row("Alpha", "2"), row("Gate", "7", "MS"), row("Delta", "5")}}});
        const PlanImportResult result = import_tagged_plan(dir / "plan.xml", plan, request, route.outputs);
        std::vector<std::string> expected;
        for (const Told& c : told) {
            // The name is searched together with its quotes, and the hits are counted: one warning
            // per task that lacks a date, even where both dates are missing, and none for the
            // others.
            const auto named = std::count_if(result.warnings.begin(), result.warnings.end(), [&](const std::string& w) {
                return w.find("Task '" + c.task + "'") != std::string::npos;
            });
            EXPECT_EQ(named, c.warning.empty() ? 0 : 1) << route.what << ": " << c.what;
            if (!c.warning.empty()) expected.push_back(c.warning);
        }
        // Compares the complete list, which settles the order of the warnings and rules out
        // further ones that the counts by name would not notice.
        EXPECT_EQ(result.warnings, expected) << route.what;
        // Gamma, Beta, Alpha and Gate stand in rows 3 to 6 below the title, and Delta in row 7
        // must not be listed. Gate has both cells blank although it was told of once, because a
        // milestone takes its start from its finish.
        EXPECT_EQ(tmpl::check_dates(*ooxml::WorkbookReader::open(request.template_path).sheet("Work")),
                  std::vector<std::string>{"Invalid blanks in Start Date or Finish Date\nSheet: \"Work\"\nRows: row 3 "
                                           "(one blank), row 4 (one blank), row 5 (one blank), row 6 (both blank)"})
            << route.what << ": the rows the warnings name, and no other";
    }
    // One save for two routes, as the file route does not use the emulation. With 0 the second
    // route would have fallen back to the file and the loop would have tested the same thing
    // twice.
    EXPECT_EQ(excel.log().saves, 1) << "the update went through Excel";
}

}  // namespace live_update_test
}  // namespace velvane::msproject
