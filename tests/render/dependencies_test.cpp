/*
 * Exercises the pass that turns the dependency cells of a sheet into links between task bars. A
 * Page puts bars on one slide and cells in a fake sheet under the same row numbers;
 * draw_dependencies then reads a successor's cell, splits it into tokens and asks a LinkDrawer for
 * a link per token that names a drawn row. Several tests pass a RecordingDrawer and compare its
 * calls as text, which checks order and coordinates without looking at shapes. The others use the
 * real drawer, or one that throws, and inspect what lands on the slide.
 */
#include "render/dependencies.h"

#include "render/connectors.h"
#include "render/shapes.h"

#include "support/cells.h"
#include "support/connector_geometry.h"
#include "support/deck_check.h"
#include "support/fake_sheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace velvane::render {
namespace dependencies_test {

using ooxml::CellValue;
using ooxml::Presentation;
using test::FakeSheet;
using test::text;

// Both columns must match the ones draw_dependencies reads, or the cells set through Page go
// unnoticed and the expected links never appear.
constexpr int kDeps = 13;
constexpr int kCritical = 16;

// %g drops trailing zeros, so 105.0 prints as "105" and the expected strings can use plain whole
// numbers.
std::string pt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Writes down every link the pass hands over instead of drawing it.
class RecordingDrawer : public LinkDrawer {
public:
    // Only finish-to-start links carry a bar height and a top flag, as in "FS 150,105 165,113 h10
    // top". The flag words are added only when true, so a string without them also checks that the
    // flags were false.
    void finish_to_start(ooxml::Slide&, double fx, double fy, double tx, double ty, double bar_height, bool top,
                         bool critical) const override {
        calls.push_back("FS " + pt(fx) + "," + pt(fy) + " " + pt(tx) + "," + pt(ty) + " h" + pt(bar_height) +
                        (top ? " top" : "") + (critical ? " critical" : ""));
    }
    void start_to_start(ooxml::Slide&, double fx, double fy, double tx, double ty, bool critical) const override {
        calls.push_back("SS " + pt(fx) + "," + pt(fy) + " " + pt(tx) + "," + pt(ty) + (critical ? " critical" : ""));
    }
    void finish_to_finish(ooxml::Slide&, double fx, double fy, double tx, double ty, bool critical) const override {
        calls.push_back("FF " + pt(fx) + "," + pt(fy) + " " + pt(tx) + "," + pt(ty) + (critical ? " critical" : ""));
    }
    // Mutable because the LinkDrawer methods are const, yet the recorder has to append to this
    // list from inside them.
    mutable std::vector<std::string> calls;
};

// A page of bars, each 10 pt high, with its data sheet.
struct Page {
    Presentation deck;
    // Initialised from deck, so deck has to stay declared above it.
    ooxml::Slide& slide = deck.add_slide();
    TaskShapes shapes;
    FakeSheet ws;

    // The order of these calls is the drawing order the pass follows, whatever the row numbers
    // are. Returning the page lets calls be chained.
    Page& bar(int row, double left, double top, double width, double height = 10) {
        shapes.set(row, _rect(slide, left, top, width, height));
        return *this;
    }
    Page& deps(int row, CellValue v) {
        ws.set(row, kDeps, std::move(v));
        return *this;
    }
    Page& critical(int row, CellValue v) {
        ws.set(row, kCritical, std::move(v));
        return *this;
    }
    std::vector<std::string> record(bool enable_critical_path = true) {
        RecordingDrawer drawer;
        // A recorder never throws, so a skipped link here would mean the pass itself failed. The
        // check is not fatal, and the recorded calls are still returned for comparison.
        const auto skipped = draw_dependencies(slide, shapes, ws, enable_critical_path, drawer);
        EXPECT_TRUE(skipped.empty());
        return drawer.calls;
    }
};

TEST(DependencyTokens, OnlyARowNumberWithAnOptionalLinkTypeIsALink) {
    using Parsed = std::optional<std::pair<std::string, std::string>>;
    struct Case {
        const char* token;
        Parsed parsed;
    };
    const Case cases[] = {
        {"5", std::pair{"5", "FS"}},
        {"5FS", std::pair{"5", "FS"}},
        {"5fs", std::pair{"5", "FS"}},
        {" 5FS ", std::pair{"5", "FS"}},
        {"5SS", std::pair{"5", "SS"}},
        {"\u00A05ss\t", std::pair{"5", "SS"}},
        {"5FF", std::pair{"5", "FF"}},
        {"05", std::pair{"05", "FS"}},
        {"123ff", std::pair{"123", "FF"}},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"FS", std::nullopt},
        {"5 SS", std::nullopt},
        {"5;6", std::nullopt},
        {"5-6", std::nullopt},
        {"5FS+2d", std::nullopt},
        {"7SF", std::nullopt},
        {"+5", std::nullopt},
        {"5.0", std::nullopt},
        {"5FSX", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(_parse_dep(c.token), c.parsed) << "'" << c.token << "'";
}

// Row 9 is the successor in each case. With bars 10 pt high the links run at mid-height: row 8
// ends at 200 + 60 = 260 and is centred at 120 + 5 = 125, which gives the start point of ff8.
TEST(DependencyPass, LinksAreTakenInDrawingAndTokenOrderBetweenDrawnRowsOnly) {
    struct Case {
        const char* what;
        CellValue deps_of_row_9;
        std::vector<std::string> calls;
    };
    // Row 5 at x 100-150, row 8 at 200-260, row 12 at 300-330, row 9 at 400-480; all on
    // lines 20 pt apart; row 7 is not on this slide.
    const std::string ss5 = "SS 100,105 400,165";
    const std::string ff8 = "FF 260,125 480,165";
    const std::string fs12 = "FS 330,145 400,165 h10";
    const std::string fs5 = "FS 150,105 400,165 h10";
    // Tokens without a link or a drawn row drop out silently and do not stop the ones after them.
    // An integer cell 5 is a link but the real number 5.0 is not, and duplicates are not merged.
    const Case cases[] = {
        {"mixed types in token order", text("5SS,8FF,12"), {ss5, ff8, fs12}},
        {"a row not on the slide is passed over", text("7,5SS"), {ss5}},
        {"spaces and case around a token", text(" 5ss , 12fs"), {ss5, fs12}},
        {"tokens that are no link", text("5 SS,5;6,5-6,5FS+2d,7SF,,12,"), {fs12}},
        {"a leading zero names no drawn row", text("05"), {}},
        {"a row named twice draws twice", text("5,5"), {fs5, fs5}},
        {"a whole number", std::int64_t{5}, {fs5}},
        {"a number with a fraction", 5.5, {}},
        {"a whole real number is no row text", 5.0, {}},
        {"zero is no dependency", std::int64_t{0}, {}},
        {"false is no dependency", false, {}},
        {"empty", CellValue{}, {}},
    };
    for (const Case& c : cases) {
        Page p;
        p.bar(5, 100, 100, 50).bar(8, 200, 120, 60).bar(12, 300, 140, 30).bar(9, 400, 160, 80);
        p.deps(9, c.deps_of_row_9);
        EXPECT_EQ(p.record(), c.calls) << c.what;
    }
}

TEST(DependencyPass, SuccessorsAreVisitedInDrawingOrder) {
    Page p;
    // Bars are added as 12, 5, 9, and the expected calls follow that order by successor, not the
    // row numbers. The link from row 12 back to row 5 ends at y 100, the top edge of the bar,
    // instead of its centre at 105.
    p.bar(12, 300, 140, 30).bar(5, 100, 100, 50).bar(9, 400, 160, 80);
    p.deps(9, text("5")).deps(5, text("12")).deps(12, text("9FF"));
    EXPECT_EQ(p.record(), (std::vector<std::string>{"FF 480,165 330,145", "FS 330,145 100,100 h10 top",
                                                    "FS 150,105 400,165 h10"}));
}

TEST(DependencyPass, ALinkIsCriticalOnlyWhenBothRowsAndTheSettingSaySo) {
    struct Case {
        const char* what;
        CellValue pred, succ;
        bool enable;
        bool critical;
    };
    // The flag ignores case but is not trimmed, unlike a dependency token, so " Y" and "Y " do not
    // count.
    const Case cases[] = {
        {"both Y", text("Y"), text("Y"), true, true},
        {"lower-case y counts", text("y"), text("Y"), true, true},
        {"a leading space does not", text(" Y"), text("Y"), true, false},
        {"a trailing space does not", text("Y"), text("Y "), true, false},
        {"Yes does not", text("Yes"), text("Y"), true, false},
        {"only one row", text("Y"), CellValue{}, true, false},
        {"switched off", text("Y"), text("Y"), false, false},
    };
    for (const Case& c : cases) {
        Page p;
        p.bar(2, 100, 100, 50).bar(3, 200, 100, 50).bar(4, 300, 100, 50);
        p.critical(2, c.pred).critical(3, c.succ).critical(4, c.succ);
        // Row 4 links twice to row 2, so the same flag rule is checked for all three link types in
        // one page.
        p.deps(3, text("2")).deps(4, text("2SS,2FF"));
        const std::string tag = c.critical ? " critical" : "";
        EXPECT_EQ(p.record(c.enable), (std::vector<std::string>{"FS 150,105 200,105 h10" + tag,
                                                                 "SS 100,105 300,105" + tag,
                                                                 "FF 150,105 350,105" + tag}))
            << c.what;
    }
}

TEST(DependencyPass, CloseSuccessorsOnOtherLinesAreEnteredFromAbove) {
    // Predecessor row 2: x 100 to 150, y 100 to 110 (10 pt high, centre 105).
    struct Case {
        const char* what;
        double left, top, height;
        std::string call;
    };
    const Case cases[] = {
        {"15 pt right, 13 pt lower", 165, 113, 10, "FS 150,105 165,113 h10 top"},
        {"on the predecessor's line", 165, 100, 10, "FS 150,105 165,105 h10"},
        {"a horizontal gap of exactly 20", 170, 113, 10, "FS 150,105 170,118 h10"},
        {"a vertical gap of exactly 5", 165, 105, 10, "FS 150,105 165,110 h10"},
        {"starting 30 pt left of the finish", 120, 113, 10, "FS 150,105 120,113 h10 top"},
        {"far right", 300, 113, 10, "FS 150,105 300,118 h10"},
        {"above", 160, 80, 10, "FS 150,105 160,80 h10 top"},
    };
    for (const Case& c : cases) {
        Page p;
        p.bar(2, 100, 100, 50).bar(3, c.left, c.top, 60, c.height);
        p.deps(3, text("2"));
        EXPECT_EQ(p.record(), std::vector<std::string>{c.call}) << c.what;
    }
}

TEST(DependencyPass, TheBarHeightIsThePredecessorsDrawnHeight) {
    Page p;
    p.bar(2, 100, 100, 16, 16).bar(3, 200, 140, 60);  // a 16 pt milestone diamond's box
    // The link starts at 100 + 16 = 116 and at half height, 100 + 8 = 108. h16 comes from row 2,
    // since row 3 is only 10 high.
    p.deps(3, text("2"));
    EXPECT_EQ(p.record(), std::vector<std::string>{"FS 116,108 200,145 h16"});
}

TEST(DependencyPass, ARowNamingItselfCrossesItsOwnBarOrDrawsNothing) {
    Page p;
    p.bar(4, 100, 100, 50);
    // Start-to-start and finish-to-finish on one bar begin and end at the same point, so they add
    // no shape. Finish-to-start runs from x 150 back to 100, and its segment ends one EMU lower
    // than it starts.
    p.deps(4, text("4,4SS,4FF"));
    draw_dependencies(p.slide, p.shapes, p.ws);
    const std::vector<ooxml::Shape> drawn = p.slide.shapes();
    ASSERT_EQ(drawn.size(), 2u);  // the bar and one leftward segment across it
    EXPECT_EQ(test::connector_line(drawn[1]), (test::Line{ooxml::pt(150), ooxml::pt(105), ooxml::pt(100), ooxml::pt(105) + 1}));
}

// Fails on one chosen link, after drawing a segment of it.
class FailingDrawer : public LinkDrawer {
public:
    explicit FailingDrawer(double failing_to_x) : failing_to_x_(failing_to_x) {}
    void finish_to_start(ooxml::Slide& slide, double fx, double fy, double tx, double ty, double h, bool top,
                         bool critical) const override {
        // Links are picked by target x, so 300 selects the finish-to-start link into the bar that
        // starts there. The comparison is exact and relies on whole-point positions.
        if (tx == failing_to_x_) {
            // One segment goes onto the slide before the throw, which shows that the pass does not
            // take back a half-drawn arrow.
            draw_elbow_arrow(slide, fx, fy, fx + 20, fy, h, false, critical);
            throw std::runtime_error("the slide refused the segment");
        }
        LinkDrawer::finish_to_start(slide, fx, fy, tx, ty, h, top, critical);
    }
    // Throws a logic_error where the other method throws a runtime_error, so the pass has to catch
    // both kinds. start_to_start is not overridden and draws as usual.
    void finish_to_finish(ooxml::Slide&, double, double, double, double, bool) const override {
        throw std::logic_error("no room on the right");
    }

private:
    double failing_to_x_;
};

TEST(DependencyPass, AnArrowThatFailsIsSkippedAndReportedWhileTheOthersAreDrawn) {
    Page p;
    p.bar(2, 100, 100, 50).bar(3, 200, 100, 50).bar(4, 300, 100, 50).bar(5, 400, 100, 50);
    // Row 3 draws from row 2, fails on 2FF, then still draws 4SS. Row 4 fails after its first
    // segment, and row 5 is reached all the same. The warnings come back in that order of
    // visiting.
    p.deps(3, text("2,2FF,4SS")).deps(4, text("3")).deps(5, text("4"));
    const std::size_t bars = p.slide.shape_count();
    const auto skipped = draw_dependencies(p.slide, p.shapes, p.ws, true, FailingDrawer(300));
    EXPECT_EQ(skipped, (std::vector<std::string>{"  Warning: FF dep 2->3 skipped: no room on the right",
                                                 "  Warning: FS dep 3->4 skipped: the slide refused the segment"}));
    // 2->3, 4SS->3 and 4->5 as one straight segment each, and the segment that the
    // failing arrow had drawn stays.
    EXPECT_EQ(p.slide.shape_count() - bars, 1u + 1u + 1u + 1u);
}

TEST(DependencyPass, AShapeKeyThatIsNoRowNumberIsAnError) {
    Page p;
    // The sheet is empty, so the bad key alone causes the error. It is thrown to the caller and
    // not turned into a skipped-link warning.
    p.shapes.set("x1", _rect(p.slide, 0, 0, 10, 10));
    EXPECT_THROW(draw_dependencies(p.slide, p.shapes, p.ws), std::invalid_argument);
}

TEST(DependencyPass, APageOfLinkedTasksIsAValidDeck) {
    Page p;
    // Bars with forward, top-entry, start-to-start and finish-to-finish links, one critical.
    p.bar(2, 100, 100, 80).bar(3, 220, 113, 60).bar(4, 190, 126, 40).bar(5, 120, 152, 50);
    p.bar(6, 300, 200, 70).bar(7, 200, 260, 50).bar(8, 320, 213, 40);
    p.deps(3, text("2")).deps(4, text("3")).deps(5, text("2SS,4FF")).deps(7, text("6")).deps(8, text("6SS,7FF"));
    p.critical(2, text("Y")).critical(3, text("Y"));
    EXPECT_TRUE(draw_dependencies(p.slide, p.shapes, p.ws).empty());
    // Seven bars, then the segments in the order of the deps calls. Side entry, start-to-start and
    // finish-to-finish take three segments here, and the two top entries (3 to 4, 6 to 7) take
    // two.
    EXPECT_EQ(p.slide.shape_count(), 7u + 3u + 2u + 3u + 3u + 2u + 3u + 3u);
    test::expect_valid_deck_that_renders(p.deck, "dependencies.pptx");
}

}  // namespace dependencies_test
}  // namespace velvane::render
