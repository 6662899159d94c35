/*
 * Checks the header rows of a slide timeline in three steps: the arithmetic that places days, the
 * boxes cut for years, quarters and months, and the shapes that finally land on a slide. Positions
 * go in as points through a DayGrid (first day, last day, left edge, points per day) and are read
 * back from the slide as whole EMU, 12700 to the point. A layout is computed first and then drawn,
 * so the drawn tests can check the returned layout as well as the shapes. Shapes are compared in
 * drawing order, which makes that order part of what is tested.
 */
#include "render/timeline.h"

#include "render/errors.h"
#include "render/shapes.h"

#include "support/deck_check.h"
#include "support/libreoffice.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/slide_probe.h"
#include "support/kinds_print.h"
#include "support/timeline_header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace velvane::render {
namespace timeline_test {

using namespace std::chrono;
using ooxml::Presentation;

// Builds the date without checking it: chrono accepts 30 February here and only reports it through
// ok(). One test below relies on that to hand an impossible date to the layout.
constexpr Date ymd(int y, unsigned m, unsigned d) { return year{y} / month{m} / day{d}; }

// What a header box looks like once drawn, in EMU and hex colours.
struct Box {
    std::int64_t left, top, width, height;
    std::string label, fill, line, text_color;
    // Equality is exact on every member, integers included, so a box that is one EMU off counts as
    // different.
    bool operator==(const Box&) const = default;
};

// GoogleTest picks this up to print a mismatched Box in readable form; without it a failure would
// show raw bytes.
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{" << b.left << "," << b.top << "," << b.width << "," << b.height << ",'" << b.label << "',"
              << b.fill << "," << b.line << "," << b.text_color << "}";
}

// Reads the slide back instead of trusting the drawing calls. The result keeps the order of
// slide.shapes(), and callers index into it by the order in which they drew.
std::vector<Box> boxes(Slide& slide) {
    std::vector<Box> out;
    for (const Shape& s : slide.shapes()) {
        out.push_back({s.left(), s.top(), s.width(), s.height(), test::shape_text(s), test::fill_hex(s),
                       test::line_hex(s), test::run_color(s)});
    }
    return out;
}

std::vector<std::string> labels(Slide& slide) {
    std::vector<std::string> out;
    for (const Box& b : boxes(slide)) out.push_back(b.label);
    return out;
}

void expect_valid_deck(const Presentation& deck, const std::filesystem::path& file) {
    // The deck has to be on disk before validation, because the validator is given the path.
    // Comparing the description instead of a flag puts the validator's findings into the failure
    // message.
    deck.save(file);
    EXPECT_EQ(test::describe(test::validate_deck(file)), "") << file;
}

// ------------------------------------------------------------------ row geometry

TEST(HeaderRowCells, BoxesFollowTheCalendarAndTileTheRange) {
    using Cells = std::vector<HeaderCell>;
    struct Case {
        const char* what;
        // The row builders share one signature, so a plain function pointer lets a single table
        // drive years, quarters, months and month-year boxes.
        Cells (*row)(const DayGrid&);
        Date min, max;
        double left, px;
        Cells expected;
    };
    // Both end days count. From 1 November 2024 to 28 February 2025 at 2 points a day, 2024 has 30
    // + 31 = 61 days and so 122 points from 80; 2025 starts at 202 with 31 + 28 = 59 days, 118
    // points. Each box starts where the one before it ended, and the first and last are cut to the
    // range.
    const Case cases[] = {
        {"years across a year end", year_cells, ymd(2024, 11, 1), ymd(2025, 2, 28), 80, 2,
         {{80, 122, "2024"}, {202, 118, "2025"}}},
        {"months across a year end", month_cells, ymd(2024, 11, 1), ymd(2025, 2, 28), 80, 2,
         {{80, 60, "Nov"}, {140, 62, "Dec"}, {202, 62, "Jan"}, {264, 56, "Feb"}}},
        {"years cut at both ends of the range", year_cells, ymd(2024, 10, 1), ymd(2025, 3, 31), 0, 1,
         {{0, 92, "2024"}, {92, 90, "2025"}}},
        {"one calendar year is one box", year_cells, ymd(2025, 3, 1), ymd(2025, 8, 31), 10, 1,
         {{10, 184, "2025"}}},
        {"a month cut short by the range's end; leap February", month_cells, ymd(2024, 2, 1), ymd(2024, 3, 10), 0,
         1, {{0, 29, "Feb"}, {29, 10, "Mar"}}},
        {"quarters", quarter_cells, ymd(2023, 1, 1), ymd(2025, 6, 30), 0, 1,
         {{0, 90, "Q1"}, {90, 91, "Q2"}, {181, 92, "Q3"}, {273, 92, "Q4"}, {365, 91, "Q1"}, {456, 91, "Q2"},
          {547, 92, "Q3"}, {639, 92, "Q4"}, {731, 90, "Q1"}, {821, 91, "Q2"}}},
        {"month-year boxes of a weekly range", month_year_cells, ymd(2025, 1, 28), ymd(2025, 2, 3), 80, 10,
         {{80, 40, "January 2025"}, {120, 30, "February 2025"}}},
        {"month-year boxes across a year end", month_year_cells, ymd(2024, 12, 30), ymd(2025, 1, 2), 0, 20,
         {{0, 40, "December 2024"}, {40, 40, "January 2025"}}},
        {"a one-day range", month_year_cells, ymd(2025, 5, 7), ymd(2025, 5, 7), 5, 12, {{5, 12, "May 2025"}}},
        {"a reversed range draws nothing", year_cells, ymd(2025, 5, 7), ymd(2025, 5, 6), 5, 12, {}},
        {"a reversed range draws nothing", month_year_cells, ymd(2025, 5, 7), ymd(2025, 5, 6), 5, 12, {}},
    };
    for (const Case& c : cases) {
        const Cells got = c.row(DayGrid{c.min, c.max, c.left, c.px});
        // The sizes must agree before the loop indexes both vectors. ASSERT leaves the whole test,
        // so the cases after a count mismatch do not run.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].left, c.expected[i].left) << c.what << " #" << i;
            EXPECT_DOUBLE_EQ(got[i].width, c.expected[i].width) << c.what << " #" << i;
            EXPECT_EQ(got[i].label, c.expected[i].label) << c.what << " #" << i;
        }
    }
}

TEST(HeaderRowCells, MonthNamesAreEnglishWhateverTheLocale) {
    // One point per day from a left edge of 0 makes positions equal day counts, which is why the
    // last box must end at 365.
    const auto months = month_cells(DayGrid{ymd(2025, 1, 1), ymd(2025, 12, 31), 0, 1});
    std::vector<std::string> names;
    for (const auto& c : months) names.push_back(c.label);
    EXPECT_EQ(names, (std::vector<std::string>{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                                               "Nov", "Dec"}));
    // The last box ends where the timeline does.
    EXPECT_DOUBLE_EQ(months.back().left + months.back().width, 365);
}

TEST(DayClasses, StatusDateBeatsHolidayBeatsWeekend) {
    struct Case {
        Date day;
        std::optional<Date> status;
        std::vector<Date> holidays;
        DayClass expected;
    };
    // The same Sunday appears as a plain weekend, as a holiday and as the status date, so each
    // step of the precedence is tried on one day.
    const Date sunday = ymd(2025, 2, 2);
    // Whole dates are compared. In the last case 31 January 2025 shares its day number with the
    // status date and its day and month with a holiday in 2026, yet stays Ordinary. A holiday
    // listed twice has the same effect as one listed once.
    const Case cases[] = {
        {ymd(2025, 1, 28), std::nullopt, {}, DayClass::Ordinary},
        {ymd(2025, 2, 1), std::nullopt, {}, DayClass::Weekend},
        {sunday, std::nullopt, {}, DayClass::Weekend},
        {ymd(2025, 2, 3), std::nullopt, {ymd(2025, 2, 3), ymd(2025, 2, 3)}, DayClass::Holiday},
        {sunday, std::nullopt, {sunday}, DayClass::Holiday},
        {sunday, sunday, {sunday}, DayClass::StatusDate},
        {ymd(2025, 1, 31), ymd(2025, 1, 31), {}, DayClass::StatusDate},
        {ymd(2025, 1, 31), ymd(2025, 3, 31), {ymd(2026, 1, 31)}, DayClass::Ordinary},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(day_class(c.day, c.status, c.holidays), c.expected) << static_cast<unsigned>(c.day.day());
    }
}

// ------------------------------------------------------------------ primitives

TEST(HeaderCellPrimitives, RectangleOutlineAndTruncatedGeometry) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    // The fractions are chosen to tell truncation from rounding: 30.527142857142856 * 12700 is
    // about 387694.71 and becomes 387694, and the width comes to about 29740.96 and becomes 29740.
    // Rounding would give 387695 and 29741.
    Shape plain = _add_rect(slide, 30.527142857142856, 40, 2.3418082191780822, 10, {38, 100, 130});
    Shape white = _add_rect(slide, 0, 0, 10, 10, {1, 2, 3}, ooxml::Rgb{255, 255, 255});
    // Black is all zeros, so this case shows that a zero colour is still a colour and is not
    // mistaken for an absent outline.
    Shape black = _add_rect(slide, 0, 0, 10, 10, {1, 2, 3}, ooxml::Rgb{0, 0, 0});

    EXPECT_EQ(plain.left(), 387694);
    EXPECT_EQ(plain.width(), 29740);
    EXPECT_TRUE(test::line_hidden(plain)) << "an absent outline colour removes the outline";
    EXPECT_EQ(test::line_hex(plain), "");

    // 6350 EMU is half a point.
    EXPECT_EQ(test::line_width(white), 6350);
    EXPECT_EQ(test::line_hex(white), "FFFFFF");
    EXPECT_EQ(test::line_hex(black), "000000");
    for (const Shape& s : {plain, white, black}) EXPECT_EQ(test::text_wrap(s), "none");
}

TEST(HeaderCellPrimitives, LabelRewritesOnlyTheFirstRun) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    Shape fresh = _add_rect(slide, 0, 0, 20, 10, {0, 0, 0}, ooxml::Rgb{255, 255, 255});
    _label_box(fresh, "2025", 9);
    Shape used = _add_rect(slide, 0, 0, 20, 10, {0, 0, 0}, ooxml::Rgb{255, 255, 255});
    // The paragraph is a handle onto the shape: runs added through p show up in the text of used
    // afterwards. Two runs are needed to see that only the first is replaced, turning "old kept"
    // into "new kept".
    ooxml::Paragraph p = used.text_frame().paragraphs().front();
    p.add_run("old");
    p.add_run(" kept");
    _label_box(used, "new", 7, {64, 64, 64});
    Shape empty = _add_rect(slide, 0, 0, 20, 10, {0, 0, 0}, ooxml::Rgb{255, 255, 255});
    // An empty label still leaves one run in the paragraph, though the shape's text stays empty.
    _label_box(empty, "", 8);

    auto paragraphs = fresh.text_frame().paragraphs();
    ASSERT_EQ(paragraphs.size(), 1u);
    auto runs = paragraphs.front().runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text(), "2025");
    EXPECT_EQ(runs[0].size(), 9.0);
    EXPECT_EQ(test::text_anchor(fresh), "ctr");
    EXPECT_EQ(test::text_wrap(fresh), "none");
    EXPECT_EQ(test::alignment(fresh), "ctr");
    // No colour was passed for this label, so white is the default; the second box passes 64, 64,
    // 64 and reads back as 404040.
    EXPECT_EQ(boxes(slide)[0].text_color, "FFFFFF");

    EXPECT_EQ(used.text_frame().text(), "new kept");
    EXPECT_EQ(boxes(slide)[1].text_color, "404040");
    EXPECT_EQ(empty.text_frame().paragraphs().front().runs().size(), 1u);
    EXPECT_EQ(empty.text_frame().text(), "");
    test::TempDir dir;
    expect_valid_deck(deck, dir / "primitives.pptx");
}

// ------------------------------------------------------------------ drawn rows

TEST(WeeklyHeader, DaysAreColouredByStatusDateHolidayAndWeekend) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    // Tuesday 28 January to Monday 3 February is 7 days, so a width of 70 gives 10 points a day.
    // The timeline top of 40 is where the weekday letters start; the month boxes sit one row
    // height above at 30 and the day numbers one below at 50.
    const timeline_layout layout = test::lay_out_and_draw(slide, ymd(2025, 1, 28), ymd(2025, 2, 3), 80, 70, 40, 10, tmpl::ViewMode::Weekly,
                                                 ymd(2025, 1, 31), {ymd(2025, 2, 1), ymd(2024, 2, 1)});
    EXPECT_DOUBLE_EQ(layout.grid.px_per_day, 10);
    // EMU per point. Inside this test the constant hides the pt() function that another test
    // calls.
    const std::int64_t pt = 12700;
    const std::vector<Box> got = boxes(slide);
    std::vector<Box> expected = {
        {80 * pt, 30 * pt, 40 * pt, 10 * pt, "January 2025", "266482", "FFFFFF", "FFFFFF"},
        {120 * pt, 30 * pt, 30 * pt, 10 * pt, "February 2025", "266482", "FFFFFF", "FFFFFF"},
    };
    struct Day {
        const char *letter, *number, *wday_fill, *day_fill, *text;
    };
    // Saturday the 1st is also a holiday and takes the holiday greys, while Sunday the 2nd keeps
    // the lighter weekend ones. Friday the 31st is the status date and has the same orange in both
    // rows.
    const Day days[] = {
        {"T", "28", "3283AC", "E0ECF4", "404040"}, {"W", "29", "3283AC", "E0ECF4", "404040"},
        {"T", "30", "3283AC", "E0ECF4", "404040"}, {"F", "31", "FFA500", "FFA500", "FFFFFF"},
        {"S", "1", "A0A0A0", "B4B4B4", "FFFFFF"},  {"S", "2", "D2D2D2", "EBEBEB", "000000"},
        {"M", "3", "3283AC", "E0ECF4", "404040"},
    };
    std::int64_t x = 80;
    // The two rows are drawn day by day, letter box and then number box, so the expected list
    // alternates between them instead of finishing one row first.
    for (const Day& d : days) {
        expected.push_back({x * pt, 40 * pt, 10 * pt, 10 * pt, d.letter, d.wday_fill, "FFFFFF", d.text});
        expected.push_back({x * pt, 50 * pt, 10 * pt, 10 * pt, d.number, d.day_fill, "C8C8C8", d.text});
        x += 10;
    }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "box " << i;

    test::TempDir dir;
    expect_valid_deck(deck, dir / "weekly.pptx");
}

TEST(WeeklyHeader, NoStatusDateAndNoHolidaysLeaveOnlyWeekendsMarked) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    draw_daily_rows(slide, DayGrid{ymd(2024, 12, 30), ymd(2025, 1, 5), 0, 20}, 40, 50, 10, std::nullopt, {});
    std::string weekday_fills, letters;
    for (const Box& b : boxes(slide)) {
        // Keeps the weekday-letter row, whose top is 40 points, and skips the number row at 50.
        if (b.top == 40 * 12700) {
            // Any other fill becomes a question mark, so a wrong colour shows up at the position
            // of its day.
            weekday_fills += b.fill == "3283AC" ? '.' : b.fill == "D2D2D2" ? 'w' : '?';
            letters += b.label;
        }
    }
    EXPECT_EQ(letters, "MTWTFSS");
    EXPECT_EQ(weekday_fills, ".....ww");
}

// ------------------------------------------------------------------ driver

TEST(TimelineDriver, LayoutRecordsAndTheRowsChosen) {
    struct Case {
        const char* what;
        Date min, max;
        tmpl::ViewMode view;
        double px_per_day;
        int months;
        double swimlane_top, day_box_top;
        std::vector<std::string> second_row_first_labels;  // the labels drawn below the top row, first few
        std::size_t shapes;
    };
    // The scale is the width over the inclusive day count: 854.76 / 365 for 2025, and 854.76 / 731
    // for two years with one leap day. Weekly views have two rows below the top one, so the
    // swimlanes start at 40 + 2 * 10 = 60 instead of 50. The shape count follows the rows: 27
    // months give 3 years and 9 quarters, a 28-day weekly range 1 month and 2 * 28 day boxes.
    const Case cases[] = {
        {"a monthly year", ymd(2025, 1, 1), ymd(2025, 12, 31), tmpl::ViewMode::Monthly, 2.3418082191780822, 12, 50, 40,
         {"2025", "Jan", "Feb"}, 13},
        {"24 months keep the month row", ymd(2024, 1, 1), ymd(2025, 12, 31), tmpl::ViewMode::Monthly, 854.76 / 731, 24, 50, 40,
         {"2024", "2025", "Jan"}, 26},
        {"27 months take the quarter row", ymd(2024, 1, 1), ymd(2026, 3, 31), tmpl::ViewMode::Monthly, 854.76 / 821, 27, 50, 40,
         {"2024", "2025", "2026", "Q1", "Q2"}, 3 + 9},
        {"a weekly month", ymd(2025, 3, 3), ymd(2025, 3, 30), tmpl::ViewMode::Weekly, 30.527142857142856, 1, 60, 50,
         {"March 2025", "M", "3"}, 1 + 2 * 28},
        {"a one-day range", ymd(2025, 6, 9), ymd(2025, 6, 9), tmpl::ViewMode::Monthly, 854.76, 1, 50, 40, {"2025", "Jun"}, 2},
    };
    for (const Case& c : cases) {
        Presentation deck;
        Slide& slide = deck.add_slide();
        const timeline_layout layout =
            test::lay_out_and_draw(slide, c.min, c.max, 80, 854.76, 40, 10, c.view, ymd(2025, 3, 12), {ymd(2025, 3, 14)});
        EXPECT_DOUBLE_EQ(layout.grid.px_per_day, c.px_per_day) << c.what;
        EXPECT_EQ(layout.total_months, c.months) << c.what;
        EXPECT_DOUBLE_EQ(layout.year_top, 30) << c.what;
        EXPECT_DOUBLE_EQ(layout.timeline_top, 40) << c.what;
        EXPECT_DOUBLE_EQ(layout.swimlane_top, c.swimlane_top) << c.what;
        EXPECT_DOUBLE_EQ(layout.day_box_top, c.day_box_top) << c.what;
        EXPECT_DOUBLE_EQ(layout.timeline_width, 854.76) << c.what;
        EXPECT_EQ(layout.view_mode, c.view) << c.what;
        const auto drawn = labels(slide);
        EXPECT_EQ(drawn.size(), c.shapes) << c.what;
        ASSERT_GE(drawn.size(), c.second_row_first_labels.size()) << c.what;
        // The comparison starts at the first shape drawn, so the expected labels begin with the
        // top row's boxes. The ASSERT above keeps the end iterator within the vector.
        EXPECT_EQ(std::vector<std::string>(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(
                                                                             c.second_row_first_labels.size())),
                  c.second_row_first_labels)
            << c.what;
    }
}

TEST(TimelineDriver, EveryRowEndsWhereTheTimelineEnds) {
    for (tmpl::ViewMode view : {tmpl::ViewMode::Monthly, tmpl::ViewMode::Weekly}) {
        Presentation deck;
        Slide& slide = deck.add_slide();
        const Date min = view == tmpl::ViewMode::Weekly ? ymd(2025, 3, 3) : ymd(2024, 1, 1);
        test::lay_out_and_draw(slide, min, ymd(2025, 3, 30), 80, 854.76, 65, 10, view, std::nullopt, {});
        std::map<std::int64_t, std::int64_t> right_end_by_row;
        for (const Box& b : boxes(slide)) {
            // Rows are told apart by their top edge. A new key starts at 0, which any box on this
            // timeline exceeds, so the maximum is that row's rightmost edge.
            right_end_by_row[b.top] = std::max(right_end_by_row[b.top], b.left + b.width);
        }
        EXPECT_EQ(right_end_by_row.size(), view == tmpl::ViewMode::Weekly ? 3u : 2u);
        for (const auto& [top, right] : right_end_by_row) {
            // Each box is truncated to whole EMU on its own, so the end may fall short by
            // a few EMU, never past the timeline.
            EXPECT_LE(right, pt(80 + 854.76)) << view << " row at " << top;
            EXPECT_GT(right, pt(80 + 854.76) - 100) << view << " row at " << top;
        }
    }
}

TEST(TimelineDriver, TheLayoutNeedsNoSlideAndDrawingKeepsIt) {
    const TimelineRequest request{.min_date = ymd(2025, 1, 1),
                                  .max_date = ymd(2025, 6, 30),
                                  .timeline_left = 112,
                                  .timeline_width = 822.76,
                                  .timeline_top = 65,
                                  .row_height = 10,
                                  .view_mode = tmpl::ViewMode::Monthly};
    const timeline_layout a = layout_timeline(request);
    // January to June 2025 is 181 days, hence the divisor.
    EXPECT_EQ(a.grid, (DayGrid{ymd(2025, 1, 1), ymd(2025, 6, 30), 112, 822.76 / 181}));
    EXPECT_DOUBLE_EQ(a.year_top, 55);
    EXPECT_DOUBLE_EQ(a.swimlane_top, 75);

    Presentation deck;
    Slide& slide = deck.add_slide();
    draw_timeline(slide, a, std::nullopt, {});
    EXPECT_EQ(slide.shapes().size(), 1u + 6u);  // the year and its six months
    // Laying out and drawing in one go must return the same layout as computing it alone, so
    // drawing cannot alter what later code positions against.
    EXPECT_EQ(test::lay_out_and_draw(deck.add_slide(), ymd(2025, 1, 1), ymd(2025, 6, 30), 112, 822.76, 65, 10,
                                     tmpl::ViewMode::Monthly),
              a);
}

TEST(DayGrid, DaysStandSideBySideFromTheLeftEdge) {
    // x counts days from the first one and width includes both ends. 28 February to 1 March 2024
    // is 3 days through the leap day, 7.5 points; reversed it is -2 + 1 = -1 day, or -2.5. Dates
    // outside the grid are not clamped: the day before it lands at 77.5.
    const DayGrid grid{ymd(2024, 2, 27), ymd(2024, 3, 2), 80, 2.5};
    struct Case {
        const char* what;
        Date from, to;
        double x, width;
    };
    const Case cases[] = {
        {"the first day", ymd(2024, 2, 27), ymd(2024, 2, 27), 80, 2.5},
        {"across the leap day", ymd(2024, 2, 28), ymd(2024, 3, 1), 82.5, 7.5},
        {"the last day", ymd(2024, 3, 2), ymd(2024, 3, 2), 90, 2.5},
        {"a day before the grid continues it", ymd(2024, 2, 26), ymd(2024, 2, 26), 77.5, 2.5},
        {"a reversed span comes out negative", ymd(2024, 3, 1), ymd(2024, 2, 28), 87.5, -2.5},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(grid.x(c.from), c.x) << c.what;
        EXPECT_DOUBLE_EQ(grid.width(c.from, c.to), c.width) << c.what;
    }
}

TEST(TimelineDriver, AReversedRangeIsAnErrorAndDrawsNothing) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    for (tmpl::ViewMode view : {tmpl::ViewMode::Monthly, tmpl::ViewMode::Weekly}) {
        try {
            test::lay_out_and_draw(slide, ymd(2025, 3, 1), ymd(2025, 2, 28), 80, 854.76, 40, 10, view, std::nullopt, {});
            // Reached only if the call returned normally, since a missing exception would
            // otherwise let the test pass unnoticed.
            ADD_FAILURE() << "no error for a reversed range in the " << view << " view";
        } catch (const RenderError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The timeline cannot be drawn: its last date (2025-02-28) is before its first date "
                      "(2025-03-01).");
        }
    }
    // 30 February is not a calendar date, and it is refused with the same error type as a reversed
    // range.
    EXPECT_THROW(test::lay_out_and_draw(slide, ymd(2025, 2, 30), ymd(2025, 3, 1), 80, 854.76, 40, 10, tmpl::ViewMode::Monthly,
                               std::nullopt, {}),
                 RenderError);
    // The slide is shared by all the failed attempts above, so a single shape drawn before any of
    // the errors would show here.
    EXPECT_EQ(slide.shape_count(), 0u);
}

TEST(TimelineDriver, AWidthThatIsNoNumberIsRefused) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    // NaN compares false with everything, so a plain test for a width of zero or less would let it
    // through to the geometry.
    EXPECT_THROW(test::lay_out_and_draw(slide, ymd(2025, 1, 1), ymd(2025, 1, 31), 80, std::nan(""), 40, 10, tmpl::ViewMode::Monthly,
                               std::nullopt, {}),
                 RenderError);
}

// Every view in one deck, as LibreOffice shows it.
TEST(TimelineDriver, EachViewOpensInLibreOffice) {
    // The three slides cover the month row, the quarter row that 27 months bring, and the weekly
    // rows. The weekly one has a Friday status date, a Monday holiday and a Sunday holiday, so
    // each kind of day colouring is present.
    Presentation deck;
    test::lay_out_and_draw(deck.add_slide(), ymd(2025, 1, 1), ymd(2025, 12, 31), 80, 854.76, 40, 10, tmpl::ViewMode::Monthly,
                  std::nullopt, {});
    test::lay_out_and_draw(deck.add_slide(), ymd(2024, 1, 1), ymd(2026, 3, 31), 112, 822.76, 65, 10, tmpl::ViewMode::Monthly,
                  std::nullopt, {});
    test::lay_out_and_draw(deck.add_slide(), ymd(2025, 1, 20), ymd(2025, 2, 16), 80, 854.76, 40, 10, tmpl::ViewMode::Weekly,
                  ymd(2025, 1, 31), {ymd(2025, 2, 3), ymd(2025, 2, 9)});
    test::expect_valid_deck_that_renders(deck, "timeline.pptx");
}

}  // namespace timeline_test
}  // namespace velvane::render
