// A template written by openpyxl and saved again by LibreOffice (charts, tables,
// comments, merges, conditional formats, validations, formulas, defined names) through
// the workbook-file update: what the update does not need stays byte for byte, what it
// edits keeps what we do not model, a second update changes nothing but its counts, and
// the refreshed template still becomes a deck. VELVANE_KEEP_OUTPUT names a folder to
// keep the refreshed workbook and its deck in.
#include "generate/generate.h"
#include "msproject/template_updater.h"
#include "ooxml/package.h"
#include "ooxml/workbook.h"
#include "support/libreoffice.h"
#include "support/linux_tools.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velvane::msproject {
namespace template_update_roundtrip_test {

using namespace std::chrono;
using ooxml::CellValue;

// The finish is four days after the start, which with both ends counted is the "5 days" of the
// duration. The sum goes through sys_days because a year_month_day has no day arithmetic.
RoadmapRow task(std::string name, std::string uid, Date start, double pct, std::string lane) {
    RoadmapRow r;
    r.task_name = std::move(name);
    r.uid = std::move(uid);
    r.start = start;
    r.finish = sys_days(start) + days(4);
    r.pct_complete = pct;
    r.duration = "5 days";
    r.swimlane = std::move(lane);
    return r;
}

// The plan of the fixture's tasks: Build moved by two days, Retire gone from its roadmap
// but not from the plan, Review new.
UpdateInput plan(const std::filesystem::path& file) {
    const Date monday = 2025y / March / 3;
    // week(n) is the Monday n weeks after 3 March. Build takes week(1) = 10 March plus two days =
    // 12 March, the date the first test reads back from C4.
    auto week = [&](int n) { return Date(sys_days(monday) + days(7 * n)); };
    UpdateInput in;
    in.template_path = file;
    in.roadmaps = {{"Alpha",
                    {task("Design", "101", week(0), 100, "Eng"), task("Build", "102", Date(sys_days(week(1)) + days(2)), 40, "Eng"),
                     task("Test", "103", week(2), 0, "QA"), task("Launch", "104", week(3), 0, "Ops"),
                     task("Review", "106", week(4), 0, "Ops")}},
                   {"Beta", {task("Plan", "201", week(0), 100, "Core"), task("Code", "202", week(1), 50, "Core"),
                             task("Ship", "203", week(2), 0, "Core")}}};
    // 105 stands here but in no roadmap above. That is what makes Retire removed and not deleted;
    // without it the row would be marked _DELETED_.
    in.all_task_uids = {"101", "102", "103", "104", "105", "106", "201", "202", "203"};
    return in;
}

UpdateContext quiet() {
    UpdateContext ctx;
    ctx.writer.excel_date_fmt = "MM/DD/YYYY";
    return ctx;
}

// Reads the parts unpacked, so that a difference in zip packing alone is not taken for a change.
std::map<std::string, std::string> parts_of(const std::filesystem::path& file) {
    const auto pkg = ooxml::Package::open(file);
    std::map<std::string, std::string> parts;
    for (const auto& name : pkg.part_names()) parts[name] = pkg.part(name);
    return parts;
}

// Names the parts that differ, that b has lost or that b has gained. The first loop finds the
// first two kinds, the second can add only the third.
std::set<std::string> changed_parts(const std::map<std::string, std::string>& a,
                                    const std::map<std::string, std::string>& b) {
    std::set<std::string> changed;
    for (const auto& [name, bytes] : a) {
        if (!b.count(name) || b.at(name) != bytes) changed.insert(name);
    }
    for (const auto& [name, bytes] : b) {
        if (!a.count(name)) changed.insert(name);
    }
    return changed;
}

// Every cell value of columns A to W of every sheet.
std::map<std::string, CellValue> cells_of(const std::filesystem::path& file) {
    // Keys look like "Alpha!4:3": sheet, row and column. Empty cells are left out, so a cell that
    // merely has a fill does not count; fills need a check of their own.
    const auto wb = ooxml::WorkbookReader::open(file);
    std::map<std::string, CellValue> cells;
    for (const auto& name : wb.worksheet_names()) {
        const auto& ws = *wb.sheet(name);
        for (int r = 1; r <= ws.last_row(); ++r) {
            for (int c = 1; c <= 23; ++c) {
                const CellValue v = ws.value(r, c);
                if (!ooxml::is_empty(v)) cells[name + "!" + std::to_string(r) + ":" + std::to_string(c)] = v;
            }
        }
    }
    return cells;
}

TEST(TemplateUpdateRoundTrip, KeepsWhatItDoesNotNeed) {
    test::TempDir dir;
    const auto file = dir / "template.xlsx";
    // The update writes over its template, so each test works on a copy.
    std::filesystem::copy_file(test::fixture("msproject/update_template_lo.xlsx"), file);
    const auto before = parts_of(file);

    const auto [stats, warnings] = update_excel(plan(file), quiet());
    // The counts stand in the order updated, new, deleted, removed, inactive, skipped.
    EXPECT_EQ(stats, (ImportStats{1, 1, 0, 1, 0, 0})) << "Build moved, Review new, Retire removed";
    EXPECT_TRUE(warnings.empty());

    const auto after = parts_of(file);
    const std::set<std::string> expected = {
        "xl/worksheets/sheet2.xml",  // Alpha: rows rewritten, Retire marked, Review appended
        "xl/worksheets/sheet3.xml",  // Beta: the title row
        "xl/worksheets/sheet4.xml",  // _Summary: formulas into Beta moved with its rows
        "xl/sharedStrings.xml",      "xl/styles.xml",
        "xl/workbook.xml",           // BetaNames moved; recalculation on load
    };
    // Set equality works both ways: a part that changes without being listed fails, and so does a
    // listed one that stays the same.
    EXPECT_EQ(changed_parts(before, after), expected);
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));

    const std::string& alpha = after.at("xl/worksheets/sheet2.xml");
    for (const char* kept : {"<mergeCell ref=\"S1:T1\"", "<conditionalFormatting", "<tablePart ", "<legacyDrawing ",
                             "<drawing ", "E3*2", "E7*2"}) {
        EXPECT_NE(alpha.find(kept), std::string::npos) << kept;
    }
    const std::string& beta = after.at("xl/worksheets/sheet3.xml");
    // Beta had no title row. Inserting one at row 2 puts its three tasks in rows 3 to 5, so the
    // formula and the defined name must follow.
    EXPECT_NE(beta.find("E3+1"), std::string::npos) << "Beta's formulas moved down with their rows";
    EXPECT_NE(after.at("xl/workbook.xml").find("Beta!$A$3:$A$5"), std::string::npos);

    const auto wb = ooxml::WorkbookReader::open(file);
    const auto& a = *wb.sheet("Alpha");
    EXPECT_EQ(a.value(4, 3), CellValue(Date(2025y / March / 12)));
    EXPECT_EQ(a.value(7, 1), CellValue(std::string("_REMOVED_ Retire")));
    EXPECT_EQ(a.value(8, 1), CellValue(std::string("Review")));
    EXPECT_EQ(a.value(8, 17), CellValue(std::string("106")));
    const auto& b = *wb.sheet("Beta");
    EXPECT_EQ(b.value(2, 1), CellValue(std::string("Beta")));
    EXPECT_EQ(b.value(2, 8), CellValue(std::string("Roadmap Title")));
    // Columns M and N refer to rows by number. Code in row 4 depends on row 3, where Plan stands
    // after the move. N is expected as a number, not as text.
    EXPECT_EQ(b.value(4, 13), CellValue(std::string("3FS")));
    EXPECT_EQ(b.value(5, 14), CellValue(std::int64_t{3}));

    // LibreOffice recalculates: formulas over untouched cells give what they gave, the
    // count over column Q sees the appended row.
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto recalculated = ooxml::WorkbookReader::open(test::libreoffice_convert_recalculated(file, "xlsx", dir / "lo"));
    const auto& s = *recalculated.sheet("_Summary");
    // A result may be stored as an integer or a double; both become a double. Anything else gives
    // -1, which no check below expects, so an error text fails.
    auto number = [](const CellValue& v) {
        if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
        if (const auto* d = std::get_if<double>(&v)) return *d;
        return -1.0;
    };
    EXPECT_EQ(number(s.value(1, 2)), 150.0);
    EXPECT_EQ(number(s.value(2, 2)), 50.0);
    EXPECT_EQ(number(s.value(3, 2)), 3.0);
    EXPECT_EQ(number(s.value(4, 2)), 150.0);
    EXPECT_EQ(s.value(5, 2), CellValue(std::string("Plan")));
    EXPECT_EQ(number(s.value(6, 2)), 6.0);
    // Code is at 50 percent and Build at 40, so the formulas beside them give 50 + 1 = 51 and 40 *
    // 2 = 80.
    EXPECT_EQ(number(recalculated.sheet("Beta")->value(4, 18)), 51.0);
    EXPECT_EQ(number(recalculated.sheet("Alpha")->value(4, 18)), 80.0);
}

TEST(TemplateUpdateRoundTrip, ASecondUpdateChangesNothingButItsCounts) {
    test::TempDir dir;
    const auto file = dir / "template.xlsx";
    std::filesystem::copy_file(test::fixture("msproject/update_template_lo.xlsx"), file);
    update_excel(plan(file), quiet());
    const auto first_cells = cells_of(file);
    const auto [stats, warnings] = update_excel(plan(file), quiet());
    EXPECT_EQ(stats, (ImportStats{0, 0, 0, 1, 0, 0})) << "Retire is removed again; Review is matched now";
    EXPECT_EQ(cells_of(file), first_cells) << "no duplicated row, no second prefix, no moved reference";
    const auto wb = ooxml::WorkbookReader::open(file);
    // cells_of compares values alone, so the change of fill is checked here.
    EXPECT_EQ(wb.sheet("Alpha")->fill(8, 1).argb, "FFFFFFFF") << "the appended row, matched, turns white";
    EXPECT_EQ(wb.sheet("Alpha")->last_row(), 8);
    EXPECT_EQ(wb.sheet("Beta")->value(3, 1), CellValue(std::string("Plan"))) << "one title row only";

    // The byte comparison starts from the second result, since the second update still turns
    // Review's row white. From the third on there is nothing left to change.
    const auto second = parts_of(file);
    update_excel(plan(file), quiet());
    EXPECT_EQ(changed_parts(second, parts_of(file)), std::set<std::string>{}) << "from then on the file stays the same";
}

TEST(TemplateUpdateRoundTrip, TheRefreshedTemplateBecomesADeck) {
    test::TempDir dir;
    const auto file = dir / "template.xlsx";
    std::filesystem::copy_file(test::fixture("msproject/update_template_lo.xlsx"), file);
    update_excel(plan(file), quiet());

    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    generate::GenerateOptions options;
    // options keeps a pointer to dates, so dates must outlive the call that generates the deck.
    options.dates = &dates;
    // The day and the as-of date are both fixed, so the deck does not depend on when the test
    // runs.
    options.today = 2025y / March / 17;
    options.config_override = [](tmpl::Config config) {
        config.as_of_date = 2025y / March / 17;
        return config;
    };
    std::optional<std::filesystem::path> deck;
    std::vector<std::string> errors;
    // The three callbacks take progress, which is ignored, the finished deck's path, and error
    // messages. A failure shows as a filled list or as a path that was not set.
    generate::generate_roadmap(
        file, tmpl::ViewMode::Monthly, [](const std::string&) {},
        [&](const std::filesystem::path& p, const std::vector<std::string>&) { deck = p; },
        [&](const std::string& m) { errors.push_back(m); }, options);
    // The errors come first so that a failure shows its message; the second check guards the
    // dereference of deck below.
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(deck);
    EXPECT_TRUE(test::validate_deck(*deck).empty()) << test::describe(test::validate_deck(*deck));
    const auto pkg = ooxml::Package::open(*deck);
    std::string slides;
    for (const auto& name : pkg.part_names()) {
        // The slides' relationship parts have other paths and are skipped. The slides are joined
        // into one text, because it does not matter which of them holds a name.
        if (name.starts_with("ppt/slides/slide")) slides += pkg.part(name);
    }
    // The search minds letter case: roadmap titles come out in capitals, task names as in the
    // plan.
    for (const char* text : {"ALPHA", "BETA", "Build", "Review", "Ship"}) EXPECT_NE(slides.find(text), std::string::npos) << text;
    EXPECT_EQ(slides.find("Retire"), std::string::npos) << "a removed row is not drawn";
    // The folder must exist already, since copy_file creates none.
    if (const char* keep = std::getenv("VELVANE_KEEP_OUTPUT")) {
        for (const auto& f : {file, *deck}) {
            std::filesystem::copy_file(f, std::filesystem::path(keep) / ("updated_" + f.filename().string()),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
}

}  // namespace template_update_roundtrip_test
}  // namespace velvane::msproject
