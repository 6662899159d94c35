/*
 * Follows the legend from the sheet to the slide. collect_legend_items scans the task rows and the
 * configuration and returns items in a fixed order, legend_height_pts turns their number into a
 * height, and draw_legend lays out a title, a box and one cell per item. The collecting tests
 * compare lists of kinds built by types, while the drawing tests describe shapes as short strings
 * with look. Shape positions in the slide's list matter throughout: title and box come first, then
 * the symbol shapes of an item followed by its label.
 */
#include "render/legend.h"
#include "render/shapes.h"
#include "template/format.h"

#include "support/cells.h"
#include "support/fake_sheet.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/slide_probe.h"
#include "support/kinds_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <functional>

namespace velvane::render {
namespace legend_test {

using test::FakeSheet;
using test::text;
using test::ymd;
namespace col = tmpl::col;

// Calls the collector with a context of its own. dates is declared before ctx because ctx is built
// from it, and ctx stays reachable so that a test can read the warnings gathered during a call.
struct Collect {
    tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    SheetReaderContext ctx{dates};
    std::vector<LegendItem> operator()(const FakeSheet& ws, const tmpl::Config& config) {
        return collect_legend_items(ws, config, ctx);
    }
};

// A sheet of task rows from row 3 on (row 2 is the title row, tagged so it adds nothing).
FakeSheet tasks(const std::vector<std::function<void(FakeSheet&, int)>>& rows) {
    FakeSheet ws;
    // The tag "Title" gives a swatch of its own, which is why the expected lists below contain
    // "swatch:Title".
    ws.set(2, col::task_name, text("Roadmap")).set(2, col::color, text("Title"));
    int row = 3;
    for (const auto& fill : rows) {
        // Name and tag are written before fill runs, so a case can overwrite or clear them, as
        // blank_row does.
        ws.set(row, col::task_name, text("Task " + std::to_string(row))).set(row, col::color, text("Blue"));
        fill(ws, row);
        ++row;
    }
    return ws;
}

std::string label_of(tmpl::LegendKind kind) {
    std::ostringstream out;
    out << kind;
    return out.str();
}

std::vector<std::string> types(const std::vector<LegendItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) {
        std::ostringstream name;
        name << i.type;
        // Swatches differ only by their label, so it becomes part of the text. The other kinds
        // print their name alone.
        out.push_back(i.type == tmpl::LegendKind::Swatch ? "swatch:" + i.label : name.str());
    }
    return out;
}

// Switches off the four optional parts, so that a case turns on just what it is about. Milestones,
// significant dates and progress appear without one of these switches.
tmpl::Config quiet_config() {
    tmpl::Config c;
    c.enable_dependencies = false;
    c.enable_critical_path = false;
    c.show_baseline = false;
    c.taskbar_status_on = false;
    return c;
}

TEST(CollectLegendItems, EachKindComesFromItsColumnAndItsSwitch) {
    using Cell = std::function<void(FakeSheet&, int)>;
    const auto put = [](int column, ooxml::CellValue v) -> Cell {
        // Column and value are captured by copy because the returned function runs later, when
        // put's own arguments are gone.
        return [column, v](FakeSheet& ws, int row) { ws.set(row, column, v); };
    };
    struct Case {
        std::string what;
        std::vector<Cell> rows;
        std::function<void(tmpl::Config&)> configure;
        std::vector<std::string> expected;
    };
    const auto none = [](tmpl::Config&) {};
    // Clears the name as well as the tag. The row is still read and yields the default swatch,
    // "General".
    const Cell blank_row = [](FakeSheet& ws, int row) {
        ws.set(row, col::task_name, ooxml::CellValue{}).set(row, col::color, ooxml::CellValue{});
    };
    const Cell untagged_sd = [](FakeSheet& ws, int row) {
        ws.set(row, col::flag, text("SD")).set(row, col::color, ooxml::CellValue{});
    };
    // Flags and statuses are trimmed and matched without regard to case, but only as the whole
    // short code, so "Milestone" is nothing. The default swatch leads the list even when the
    // untagged row stands below the title row. The dependency entry depends on its switch alone,
    // while critical, baseline and status entries need both a switch and a cell.
    const std::vector<Case> cases = {
        {"plain tagged rows", {put(col::flag, text(""))}, none, {"swatch:Title", "swatch:Blue"}},
        {"an empty row between tasks is read too", {blank_row, put(col::flag, text(""))}, none,
         {"swatch:General", "swatch:Title", "swatch:Blue"}},
        {"a significant date without a tag", {untagged_sd}, none, {"swatch:General", "swatch:Title", "sd"}},
        {"milestone flag in any case, blanks around", {put(col::flag, text(" ms "))}, none,
         {"swatch:Title", "swatch:Blue", "milestone"}},
        {"a flag written out is nothing", {put(col::flag, text("Milestone"))}, none, {"swatch:Title", "swatch:Blue"}},
        {"significant date", {put(col::flag, text("SD"))}, none, {"swatch:Title", "swatch:Blue", "sd"}},
        {"dependencies listed without any row having one", {}, [](tmpl::Config& c) { c.enable_dependencies = true; },
         {"swatch:Title", "dependency"}},
        {"critical needs its switch", {put(col::critical, text("y"))}, none, {"swatch:Title", "swatch:Blue"}},
        {"critical with its switch", {put(col::critical, text("Y"))},
         [](tmpl::Config& c) { c.enable_critical_path = true; }, {"swatch:Title", "swatch:Blue", "critical"}},
        {"baseline start alone", {put(col::bl_start, ooxml::CellValue{ymd(2026, 1, 5)})},
         [](tmpl::Config& c) { c.show_baseline = true; }, {"swatch:Title", "swatch:Blue", "baseline"}},
        {"baseline finish as text", {put(col::bl_finish, text("2026-02-01"))},
         [](tmpl::Config& c) { c.show_baseline = true; }, {"swatch:Title", "swatch:Blue", "baseline"}},
        {"baseline without its switch", {put(col::bl_start, ooxml::CellValue{ymd(2026, 1, 5)})}, none,
         {"swatch:Title", "swatch:Blue"}},
        {"statuses without the switch", {put(col::status, text("Y")), put(col::status, text("R"))}, none,
         {"swatch:Title", "swatch:Blue"}},
        {"statuses with the switch, green adds nothing",
         {put(col::status, text("r")), put(col::status, text("G")), put(col::status, text(" y "))},
         [](tmpl::Config& c) { c.taskbar_status_on = true; }, {"swatch:Title", "swatch:Blue", "at_risk", "behind"}},
        {"every kind in the fixed order",
         {put(col::status, text("R")), put(col::pct_complete, ooxml::CellValue{0.5}),
          put(col::bl_start, ooxml::CellValue{ymd(2026, 1, 5)}), put(col::critical, text("Y")),
          put(col::flag, text("SD")), put(col::flag, text("MS")), put(col::status, text("Y"))},
         [](tmpl::Config& c) {
             // The rows list R before Y and SD before MS, yet the result has milestone before sd
             // and at_risk before behind: the order belongs to the kinds, not to the rows.
             c.enable_critical_path = c.show_baseline = c.taskbar_status_on = c.enable_dependencies = true;
         },
         {"swatch:Title", "swatch:Blue", "milestone", "sd", "dependency", "critical", "baseline", "progress", "at_risk",
          "behind"}},
    };
    for (const auto& c : cases) {
        // Config and context are fresh for each case, so a switch set by one cannot reach the
        // next.
        tmpl::Config config = quiet_config();
        c.configure(config);
        Collect collect;
        EXPECT_EQ(types(collect(tasks(c.rows), config)), c.expected) << c.what;
    }
}

TEST(CollectLegendItems, ProgressCountsOnlyAFractionAboveZero) {
    struct Case {
        ooxml::CellValue value;
        bool listed;
    };
    // The value only has to be a number above zero. 50 and 150 count just as 0.01 does, and so
    // does the text "25", while a negative number or a word does not.
    const std::vector<Case> cases = {
        {ooxml::CellValue{}, false},       {ooxml::CellValue{std::int64_t{0}}, false},
        {ooxml::CellValue{-5.0}, false},   {text("lots"), false},
        {ooxml::CellValue{0.01}, true},    {ooxml::CellValue{std::int64_t{1}}, true},
        {ooxml::CellValue{50.0}, true},    {ooxml::CellValue{150.0}, true},
        {text("25"), true},
    };
    for (const auto& c : cases) {
        // Capturing c by reference is enough here because tasks calls the function before it
        // returns.
        FakeSheet ws = tasks({[&](FakeSheet& s, int row) { s.set(row, col::pct_complete, c.value); }});
        Collect collect;
        const auto t = types(collect(ws, quiet_config()));
        EXPECT_EQ(std::find(t.begin(), t.end(), "progress") != t.end(), c.listed) << testing::PrintToString(c.value);
    }
}

TEST(CollectLegendItems, SwatchesKeepTagsAsWrittenAndTakeTheTableColour) {
    FakeSheet ws;
    ws.set(2, col::task_name, text("Roadmap"));  // title row: empty colour gives the default swatch
    ws.set(3, col::task_name, text("A")).set(3, col::color, text("Blue"));
    // Differs from row 3 only in case and gets a swatch of its own. The "_DELETED_" prefix in the
    // name does not keep the row's tag or its milestone flag out of the legend.
    ws.set(4, col::task_name, text("_DELETED_ B")).set(4, col::color, text("blue")).set(4, col::flag, text("MS"));
    // Trimmed to "Blue", which is already listed, so it adds nothing.
    ws.set(5, col::task_name, text("C")).set(5, col::color, text(" Blue "));
    // row 6 empty: scanned like any other, the rows below too
    ws.set(7, col::task_name, text("D")).set(7, col::color, text("Unknown"));
    // A tag of blanks counts as no tag and shares the default swatch that row 2 brought in.
    ws.set(8, col::task_name, text("E")).set(8, col::color, text("   "));

    tmpl::Config config = quiet_config();
    config.legend_label = "";
    // The tag is looked up without regard to case, so "Blue" and "blue" both find this entry. The
    // swatch takes the first of its two colours, and a tag missing from the table falls back to
    // DEFAULT_PRIMARY.
    config.color_table = {{"BLUE", {10, 20, 30}, {1, 2, 3}}};
    Collect collect;
    const std::vector<LegendItem> expected = {
        {tmpl::LegendKind::Swatch, "General", DEFAULT_PRIMARY},
        {tmpl::LegendKind::Swatch, "Blue", ooxml::Rgb{10, 20, 30}},
        {tmpl::LegendKind::Swatch, "blue", ooxml::Rgb{10, 20, 30}},
        {tmpl::LegendKind::Swatch, "Unknown", DEFAULT_PRIMARY},
        {tmpl::LegendKind::Milestone, "Milestone", std::nullopt},
    };
    EXPECT_EQ(collect(ws, config), expected);

    // The configured label renames the default swatch, which stays in first place.
    config.legend_label = "Core work";
    EXPECT_EQ(collect(ws, config).front().label, "Core work");
}

TEST(CollectLegendItems, SheetWithoutTasksListsOnlyTheDependencySwitch) {
    FakeSheet ws;
    // Row 1 holds the column heading and is not scanned as a task, so its name brings in no
    // swatch.
    ws.set(1, col::task_name, text("Task Name"));
    Collect collect;
    tmpl::Config config = quiet_config();
    EXPECT_TRUE(collect(ws, config).empty());
    config.enable_dependencies = true;
    EXPECT_EQ(types(collect(ws, config)), std::vector<std::string>{"dependency"});
    EXPECT_TRUE(collect.ctx.text_date_warnings().empty());
}

TEST(LegendHeight, GrowsByRowsOfFiveUpToFourRows) {
    // Title and box frame take 20 pt and a row adds 20, with the row count rounded up: 6 items
    // need 2 rows, so 20 + 2 x 20 = 60. 37 items would need 8 rows but stop at 4, which gives 100.
    // No items means no height at all.
    const std::vector<std::pair<std::size_t, double>> cases = {
        {0, 0.0}, {1, 40.0}, {5, 40.0}, {6, 60.0}, {10, 60.0}, {11, 80.0}, {15, 80.0}, {16, 100.0}, {37, 100.0}};
    for (const auto& [count, height] : cases) EXPECT_DOUBLE_EQ(legend_height_pts(count), height) << count;
}

std::vector<LegendItem> swatches(std::size_t n) {
    std::vector<LegendItem> items;
    // The labels start with "Item ", the prefix that labels() searches for, so the two have to
    // change together.
    for (std::size_t i = 0; i < n; ++i) items.push_back({tmpl::LegendKind::Swatch, "Item " + std::to_string(i + 1), ooxml::Rgb{1, 2, 3}});
    return items;
}

// The label boxes of a slide (the text boxes holding an item's label), in drawing order.
std::vector<Shape> labels(Slide& slide) {
    std::vector<Shape> out;
    // Asks for a text frame before reading the text, because a slide may hold shapes without one.
    // rfind with position 0 tests the prefix only.
    for (const Shape& s : slide.shapes())
        if (s.has_text_frame() && s.text_frame().text().rfind("Item ", 0) == 0) out.push_back(s);
    return out;
}

TEST(DrawLegend, LaysOutTitleBoxAndCellsFiveToARow) {
    ooxml::Presentation prs;
    Slide& slide = prs.add_slide();
    // An empty legend leaves the slide untouched, not even a title, which lets the next call start
    // on the same slide with shape 0.
    EXPECT_DOUBLE_EQ(draw_legend(slide, {}, 80, 400, 854.76), 0.0);
    EXPECT_EQ(slide.shape_count(), 0u);

    EXPECT_DOUBLE_EQ(draw_legend(slide, swatches(1), 80, 400, 854.76), 40.0);
    auto shapes = slide.shapes();
    ASSERT_EQ(shapes.size(), 4u);  // title, box, swatch, label
    EXPECT_EQ(shapes[0].text_frame().text(), "Legend");
    EXPECT_EQ(std::make_tuple(shapes[0].left(), shapes[0].top(), shapes[0].height()),
              std::make_tuple(pt(80), pt(400), pt(12)));
    // The box follows the 12 pt title and takes the rest of the 40 pt, so it starts at 412 and is
    // 28 high: one 18 pt row with 5 pt above and below.
    EXPECT_EQ(std::make_tuple(shapes[1].left(), shapes[1].top(), shapes[1].width(), shapes[1].height()),
              std::make_tuple(pt(80), pt(412), pt(854.76), pt(28)));
    // The symbol starts 6 pt inside the box. It is 10 high and centred in the 18 pt row that
    // starts at 417, hence 421.
    EXPECT_EQ(std::make_tuple(shapes[2].left(), shapes[2].top()), std::make_tuple(pt(86), pt(421)));
    // A cell is a fifth of the width left after 6 pt on both sides, (854.76 - 12) / 5 = 168.552.
    // The label starts 25 pt into the cell and is 26 pt narrower than it, 142.552.
    EXPECT_EQ(std::make_tuple(shapes[3].left(), shapes[3].top(), shapes[3].width(), shapes[3].height()),
              std::make_tuple(pt(111), pt(417), pt(142.552), pt(18)));

    Slide& many = prs.add_slide();
    EXPECT_DOUBLE_EQ(draw_legend(many, swatches(23), 80, 100, 854.76), 100.0);
    const auto boxes = labels(many);
    // Four rows of five are the limit, and further items are dropped without an error.
    ASSERT_EQ(boxes.size(), 20u);  // items 21 to 23 appear nowhere
    EXPECT_EQ(boxes[5].left(), boxes[0].left());            // the sixth starts the second row
    EXPECT_EQ(boxes[5].top() - boxes[0].top(), pt(20));     // 18 pt row and 2 pt gap
    // The offset is not a whole number of EMU per cell and positions are rounded, so a difference
    // of 1 EMU is accepted.
    EXPECT_NEAR(static_cast<double>(boxes[4].left() - boxes[0].left()), 4 * 168.552 * 12700, 1.0);
    EXPECT_EQ(boxes[19].text_frame().text(), "Item 20");
}

TEST(DrawLegend, NarrowLegendGivesLabelBoxesNoNegativeWidth) {
    ooxml::Presentation prs;
    Slide& slide = prs.add_slide();
    // A cell is only (100 - 12) / 5 = 17.6 wide here, less than the 26 pt taken off for the label.
    // The width stops at zero instead of going to -8.4.
    EXPECT_DOUBLE_EQ(draw_legend(slide, swatches(3), 10, 10, 100), 40.0);
    for (const Shape& label : labels(slide)) EXPECT_EQ(label.width(), 0);
}

// A symbol shape as the legend's table of symbols describes it: geometry, box in
// points, fill, outline and effects.
std::string look(const ooxml::ShapeView& s) {
    // Hides the namespace's pt inside this function and works the other way round, from EMU to
    // text in points.
    const auto pt = [](long long emu_value) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", ooxml::to_points(emu_value));
        return std::string(buf);
    };
    std::string out = test::preset(s);
    out += " " + pt(s.left()) + "," + pt(s.top()) + " " + pt(s.width()) + "x" + pt(s.height());
    if (const std::string rot = test::rotation_attr(s); !rot.empty()) out += " rot=" + rot;
    // At most one fill is reported: a solid colour first, then an explicit "none", then a pattern
    // as preset:foreground/background. A shape that states no fill at all adds nothing.
    if (const std::string fill = test::fill_hex(s); !fill.empty()) {
        out += " fill=" + fill;
    } else if (test::no_fill(s)) {
        out += " fill=none";
    } else if (const test::Pattern patt = test::pattern(s); !patt.preset.empty()) {
        out += " fill=" + patt.preset + ":" + patt.fg + "/" + patt.bg;
    }
    if (test::has_line(s)) {
        // A line that is present but hidden is reported as "none", so it can be told apart from a
        // shape without a line element. Dash and arrowheads are read only when there is a line.
        if (test::line_hidden(s)) {
            out += " line=none";
        } else {
            out += " line=" + test::line_hex(s) + "@" + pt(test::outline(s).attribute("w").as_llong());
        }
        if (const std::string dash = test::dash(s); !dash.empty()) out += " " + dash;
        if (const test::LineEndProbe head = test::head_end(s); head.present) out += " head=" + head.type;
        if (const test::LineEndProbe tail = test::tail_end(s); tail.present)
            out += " tail=" + tail.type + "/" + tail.width + "/" + tail.length;
    }
    // Effects are listed in the order they stand in the XML. DrawingML wants the glow before the
    // inner shadow, so the expected "glow=... shadow" also checks that order.
    for (const pugi::xml_node effect : test::effect_list(s).children()) {
        const std::string name = effect.name();
        if (name == "a:innerShdw") out += " shadow";
        if (name == "a:glow")
            out += " glow=" + test::color_of(effect) + "@" + pt(effect.attribute("rad").as_llong()) + "/" +
                   test::alpha_of(effect);
    }
    return out;
}

TEST(DrawLegend, EachSymbolTakesItsShapesColoursAndEffects) {
    // One item at (80, 300): its cell starts at x 86, its symbol at y 321.
    struct Case {
        LegendItem item;
        std::vector<std::string> shapes;
    };
    // The plain bar that several kinds build on. Its y is 300 + 12 for the title, 5 for the box
    // margin and 4 to centre 10 pt in an 18 pt row.
    const std::string bar = "roundRect 86,321 22x10 fill=87B8E5 line=none shadow";
    // Narrower symbols are centred in the 22 pt of the bar: the 9 pt diamond starts at 86 + 6.5 =
    // 92.5 and the 20 pt line at 87. The progress overlay covers half the bar, 11 pt. The
    // triangle's rotation is in 60000ths of a degree, so 10800000 turns it upside down. The
    // baseline bracket is three rectangles whose right leg ends at 98.5 + 1.5 = 100, level with
    // its 6 pt base from 94.
    const std::vector<Case> cases = {
        {{tmpl::LegendKind::Swatch, "Tag", ooxml::Rgb{1, 2, 3}}, {"roundRect 86,321 22x10 fill=010203 line=none shadow"}},
        {{tmpl::LegendKind::Swatch, "No colour", std::nullopt}, {bar}},
        {{tmpl::LegendKind::Progress, "% Complete", std::nullopt}, {bar, "roundRect 86,321 11x10 fill=trellis:2F6CA0/87B8E5 line=none"}},
        {{tmpl::LegendKind::Milestone, "Milestone", std::nullopt}, {"diamond 92.5,321 9x9 fill=87B8E5 line=none"}},
        {{tmpl::LegendKind::SignificantDate, "Sig. Date", std::nullopt}, {"triangle 93,321 8x10 rot=10800000 fill=C00000 line=none"}},
        {{tmpl::LegendKind::Dependency, "Dependency", std::nullopt},
         {"line 87,326 20x0 line=505050@0.75 head=none tail=stealth/med/med"}},
        {{tmpl::LegendKind::Critical, "Critical", std::nullopt}, {"roundRect 86,321 22x10 fill=87B8E5 line=C00000@1.5 shadow"}},
        {{tmpl::LegendKind::Baseline, "Baseline (Planned)", std::nullopt},
         {"roundRect 86,322 6x8 fill=none line=787878@0.5 dash", "rect 94,329 6x1.5 fill=787878 line=none",
          "rect 94,327 1.5x3.5 fill=787878 line=none", "rect 98.5,327 1.5x3.5 fill=787878 line=none",
          "diamond 102.6,323.6 4.8x4.8 fill=none line=787878@0.5"}},
        {{tmpl::LegendKind::AtRisk, "At Risk", std::nullopt},
         {"roundRect 86,321 22x10 fill=87B8E5 line=none glow=FFA500@2/70000 shadow"}},
        {{tmpl::LegendKind::Behind, "Behind Schedule", std::nullopt},
         {"roundRect 86,321 22x10 fill=87B8E5 line=none glow=FF0000@2/70000 shadow"}},
    };
    for (const Case& c : cases) {
        ooxml::Presentation prs;
        Slide& slide = prs.add_slide();
        draw_legend(slide, {c.item}, 80, 300, 854.76);
        const std::vector<Shape> shapes = slide.shapes();
        // Fatal on purpose of the loop below: a wrong count would shift which shapes are taken for
        // the symbol and which for the label.
        ASSERT_EQ(shapes.size(), 2 + c.shapes.size() + 1) << c.item.type;  // title, box, symbol, label
        std::vector<std::string> got;
        // Starts after the title and the box and stops before the last shape, the label.
        for (std::size_t i = 2; i + 1 < shapes.size(); ++i) got.push_back(look(shapes[i]));
        EXPECT_EQ(got, c.shapes) << c.item.type;
        EXPECT_EQ(shapes.back().text_frame().text(), c.item.label);
    }
}

TEST(DrawLegend, EveryKindDrawsItsSymbolAndTheDeckIsValid) {
    // The number beside a kind is how many shapes its symbol takes. The walk below needs it to
    // find the next label, so it has to change whenever a symbol gains or loses a shape.
    const std::vector<std::pair<tmpl::LegendKind, std::size_t>> kinds = {
        {tmpl::LegendKind::Swatch, 1}, {tmpl::LegendKind::Progress, 2}, {tmpl::LegendKind::Milestone, 1}, {tmpl::LegendKind::SignificantDate, 1},      {tmpl::LegendKind::Dependency, 1},
        {tmpl::LegendKind::Critical, 1}, {tmpl::LegendKind::Baseline, 5}, {tmpl::LegendKind::AtRisk, 1},  {tmpl::LegendKind::Behind, 1}};
    ooxml::Presentation prs;
    Slide& slide = prs.add_slide();
    std::vector<LegendItem> items;
    // Labels are the printed kind names, which makes them distinct and lets the walk recognise
    // whose label it has reached.
    for (const auto& [type, n] : kinds) items.push_back({type, label_of(type), std::nullopt});
    draw_legend(slide, items, 80, 300, 854.76);

    // After the title and the box: each item's symbol shapes, then its label.
    auto shapes = slide.shapes();
    std::size_t at = 2;
    for (const auto& [type, n] : kinds) {
        // Stops the test before shapes[at] is read past the end.
        ASSERT_LT(at + n, shapes.size()) << type;
        at += n;
        EXPECT_EQ(shapes[at].text_frame().text(), label_of(type));
        ++at;
    }
    // Nothing may follow the last label, so a stray extra shape fails here.
    EXPECT_EQ(at, shapes.size());

    // These indices follow from the counts above. The swatch is shape 2 and its label 3, progress
    // takes 4 to 6, milestone 7 and 8, and the significant date 9 and 10, so the dependency line
    // is 11. The baseline symbol starts at 15 and the at-risk bar is 21. Reordering kinds or
    // changing a count moves them.
    EXPECT_EQ(test::fill_hex(shapes[2]), "87B8E5");
    EXPECT_EQ(test::head_end(shapes[11]).type, "none");
    EXPECT_EQ(test::tail_end(shapes[11]).type, "stealth");
    EXPECT_EQ(test::tail_end(shapes[11]).width, "med");
    EXPECT_EQ(test::dash(shapes[15]), "dash");
    EXPECT_TRUE(test::effect(shapes[21], "a:glow"));

    test::TempDir dir;
    // Saved to disk because the validator reads a finished file, which also covers how the shapes
    // are written out.
    prs.save(dir / "legend.pptx");
    const auto problems = test::validate_deck(dir / "legend.pptx");
    EXPECT_TRUE(problems.empty()) << test::describe(problems);
}

}  // namespace legend_test
}  // namespace velvane::render
