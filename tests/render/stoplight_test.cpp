/*
 * Checks which status a lane gets from its rows and what the stoplight drawn for it looks like.
 * Both lane_status and draw_stoplight take a list of row numbers and a sheet; drawing adds five
 * shapes in a fixed order: frame, housing, then the red, yellow and green lights. The cases index
 * into that order, so a shape added or moved in the drawing code shifts the expectations here. One
 * case uses a sheet that records its reads, and the last one renders a whole deck.
 */
#include "render/stoplight.h"

#include "render/shapes.h"

#include "support/cells.h"
#include "support/deck_check.h"
#include "support/fake_sheet.h"
#include "support/slide_probe.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velvane::render {
namespace stoplight_test {

using ooxml::CellValue;
using ooxml::Presentation;
using test::FakeSheet;

// The column the statuses are written to. It has to be the one lane_status reads, or the lanes
// would come out as 'G' whatever their rows say.
constexpr int kStatus = 11;

// A sheet that remembers which rows were asked for.
class CountingSheet : public FakeSheet {
public:
    CellValue value(int row, int column) const override {
        // value() is const in the interface, so the record it keeps has to be mutable.
        rows_read.insert(row);
        return FakeSheet::value(row, column);
    }
    mutable std::set<int> rows_read;
};

using test::fill_hex;

TEST(Stoplight, TheWorstStatusOfTheLaneIsLit) {
    struct Case {
        const char* what;
        std::vector<CellValue> statuses;  // rows 2, 3, ... in order
        char status;
    };
    // Red outranks yellow and yellow outranks green, whatever the row order. A cell counts only if
    // it is exactly one of the letters after trimming, in either case, so "Red" and "YY" are
    // ignored. A lane with no usable status is green.
    const Case cases[] = {
        {"no rows", {}, 'G'},
        {"all empty", {CellValue{}, std::string(), CellValue{}}, 'G'},
        {"G, y and empty", {std::string("G"), std::string("y"), CellValue{}}, 'Y'},
        {"spaced r before Y and G", {std::string(" r "), std::string("Y"), std::string("G")}, 'R'},
        {"R after Y", {std::string("Y"), std::string("R")}, 'R'},
        {"words are no status",
         {std::string("Red"), std::string("Amber"), std::string("Green"), std::string("X"), std::string("YY")}, 'G'},
        {"a date, zero, false and true change nothing",
         {test::ymd(2024, 3, 1), std::int64_t{0}, 0.0, false,
          true},
         'G'},
        {"a no-break space around Y still reads Y", {std::string("\u00A0Y\u00A0")}, 'Y'},
    };
    for (const Case& c : cases) {
        FakeSheet ws;
        std::vector<int> rows;
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            // Data begins in row 2, so the status at index 0 goes to row 2.
            const int row = static_cast<int>(i) + 2;
            ws.set(row, kStatus, c.statuses[i]);
            rows.push_back(row);
        }
        EXPECT_EQ(lane_status(rows, ws), c.status) << c.what;

        Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        draw_stoplight(slide, rows, ws, 80, 800, 100, 60);
        const std::vector<ooxml::Shape> shapes = slide.shapes();
        ASSERT_EQ(shapes.size(), 5u) << c.what;
        // Position of the lit lamp from the top. The other two must be white, so a lane with
        // status Y reads FFFFFF, FFD14F, FFFFFF.
        const int lit = c.status == 'R' ? 0 : c.status == 'Y' ? 1 : 2;
        const char* on[] = {"D52F2F", "FFD14F", "45BB4B"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(fill_hex(shapes[static_cast<std::size_t>(2 + i)]), i == lit ? on[i] : "FFFFFF") << c.what << " light " << i;
        }
    }
}

TEST(Stoplight, RowsAfterARedOneAreNotRead) {
    CountingSheet ws;
    ws.set(2, kStatus, std::string("G")).set(3, kStatus, std::string("R")).set(4, kStatus, std::string("Y"));
    const std::vector<int> rows{2, 3, 4, 5};
    EXPECT_EQ(lane_status(rows, ws), 'R');
    // Nothing can outrank red, so reading stops at row 3. The green in row 2 does not end the
    // search.
    EXPECT_EQ(ws.rows_read, (std::set<int>{2, 3}));
}

TEST(Stoplight, HousingAndLightsFitTheLane) {
    struct Case {
        double lane_height;
        double housing_top;  // below the lane's top
        double housing_height;
        double light_tops[3];  // below the lane's top
    };
    // The housing is 40 pt high, or the lane height less 2 pt if that is lower, and is centred in
    // the lane. The three 11 pt lights share what is left in four equal gaps. For a lane of 60 the
    // gap is (40 - 33) / 4 = 1.75, so the lights start at 10 + 1.75 = 11.75 and follow every 12.75
    // pt. For a lane of 30 it is (28 - 33) / 4 = -1.25, which makes them overlap.
    const Case cases[] = {
        {60, 10, 40, {11.75, 24.5, 37.25}},
        {39, 1, 37, {2, 14, 26}},
        {42, 1, 40, {2.75, 15.5, 28.25}},
        {30, 1, 28, {-0.25, 9.5, 19.25}},  // the lights overlap and stand out of the housing
        {1, 1, -1, {-7.5, -5, -2.5}},      // a housing of no height: nothing negative is written
    };
    const double left = 80, width = 800, top = 100;
    for (const Case& c : cases) {
        Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        // No rows and an empty sheet will do here, because the positions do not depend on the
        // status.
        draw_stoplight(slide, {}, FakeSheet(), left, width, top, c.lane_height);
        const std::vector<ooxml::Shape> s = slide.shapes();
        ASSERT_EQ(s.size(), 5u);
        const std::string at = "lane height " + std::to_string(c.lane_height);

        // The frame spans the whole lane in the stoplight column.
        EXPECT_EQ(s[0].left(), pt(880)) << at;
        EXPECT_EQ(s[0].top(), pt(top)) << at;
        EXPECT_EQ(s[0].width(), pt(15)) << at;
        EXPECT_EQ(s[0].height(), pt(c.lane_height)) << at;

        EXPECT_EQ(s[1].left(), pt(880)) << at;
        EXPECT_EQ(s[1].top(), pt(top + c.housing_top)) << at;
        EXPECT_EQ(s[1].width(), pt(15)) << at;
        // The lane of 1 pt gives a housing of -1 pt, which is written as 0 because an extent
        // cannot be negative.
        EXPECT_EQ(s[1].height(), std::max<ooxml::Emu>(0, pt(c.housing_height))) << at;

        for (int i = 0; i < 3; ++i) {
            const ooxml::Shape& light = s[static_cast<std::size_t>(2 + i)];
            EXPECT_EQ(light.left(), pt(882)) << at;
            EXPECT_EQ(light.top(), pt(top + c.light_tops[i])) << at << " light " << i;
            EXPECT_EQ(light.width(), pt(11)) << at;
            EXPECT_EQ(light.height(), pt(11)) << at;
        }
    }
}

TEST(Stoplight, ShapesTakeTheirKindsOutlinesAndShadows) {
    Presentation deck;
    ooxml::Slide& slide = deck.add_slide();
    draw_stoplight(slide, {}, FakeSheet(), 80, 800, 100, 60);
    const std::vector<ooxml::Shape> s = slide.shapes();
    ASSERT_EQ(s.size(), 5u);
    struct Expect {
        const char* preset;
        bool no_fill;
        const char* line;
        long long line_width;
        bool shadow;
    };
    // In drawing order. Widths are in EMU: 6350 is half a point for frame and housing, 3175 a
    // quarter point for the lights. The frame has neither fill nor shadow.
    const Expect expect[] = {
        {"rect", true, "C8C8C8", 6350, false},
        {"roundRect", false, "C8C8C8", 6350, true},
        {"ellipse", false, "000000", 3175, true},
        {"ellipse", false, "000000", 3175, true},
        {"ellipse", false, "000000", 3175, true},
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(test::preset(s[i]), expect[i].preset) << i;
        // No guide is written, so the housing's corners keep the rounding its preset has by
        // default.
        EXPECT_TRUE(test::adjustments(s[i]).empty()) << "no corner adjustment " << i;
        EXPECT_EQ(test::no_fill(s[i]), expect[i].no_fill) << i;
        EXPECT_EQ(test::line_hex(s[i]), expect[i].line) << i;
        EXPECT_EQ(test::line_width(s[i]), expect[i].line_width) << i;
        EXPECT_EQ(static_cast<bool>(test::effect(s[i], "a:innerShdw")), expect[i].shadow) << i;
    }
    EXPECT_EQ(fill_hex(s[1]), "000000");
}

TEST(Stoplight, ADeckOfStoplightsIsValidAndOpensInLibreOffice) {
    FakeSheet ws;
    ws.set(2, kStatus, std::string("R")).set(3, kStatus, std::string("Y")).set(4, kStatus, std::string("G"));
    Presentation deck;
    ooxml::Slide& slide = deck.add_slide();
    // Gives red, yellow, green and, for the lane without rows, green again. The lanes start 70 pt
    // apart and are 60 pt high, so they do not touch.
    const std::vector<std::vector<int>> lanes{{2, 3}, {3, 4}, {4}, {}};
    double top = 60;
    for (const auto& rows : lanes) {
        draw_stoplight(slide, rows, ws, 80, 800, top, 60);
        top += 70;
    }
    const std::vector<int> red{2};
    draw_stoplight(slide, red, ws, 80, 800, top, 30);  // a lane lower than the housing's lights

    test::expect_valid_deck_that_renders(deck, "stoplights.pptx");
}

}  // namespace stoplight_test
}  // namespace velvane::render
