/*
 * Runs generate_roadmap on fixture workbooks copied into a temporary folder and checks the
 * progress texts, warnings, errors and deck that come out. Most runs swap the drawing parts for a
 * Recorder, whose callbacks note each page and legend with its position, so page order and layout
 * can be checked without real drawing. GenerateRun::run fixes the date format and today's date,
 * then gathers the callbacks' reports into an Outcome. A few tests open the saved package itself,
 * and the last ones call the small helpers for legends, titles and paths directly.
 */
#include "generate/generate.h"

#include "example_workbook.h"

#include "ooxml/package.h"
#include "ooxml/workbook.h"
#include "render/sheet_reader.h"

#include "support/file_permissions.h"
#include "support/held_file.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/short_date_setting.h"
#include "support/slide_probe.h"
#include "support/kinds_print.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <memory>
#include <map>

namespace velvane::generate {
namespace generate_test {

using render::LegendItem;

// The UTF-8 bytes of U+2026, the single ellipsis character. Being a std::string, it lets the
// expected texts below be joined to it with a plain +.
const std::string kEllipsis = "\xE2\x80\xA6";

// What one run reported.
struct Outcome {
    std::vector<std::string> progress;
    // Set by the done callback alone, so an empty value means that the run never reported a
    // finished deck.
    std::optional<std::filesystem::path> out_path;
    // Arrives together with the path. A run that fails leaves it empty, whatever was found before
    // the failure.
    std::vector<std::string> warnings;
    // Kept as a list so that a failure reported twice shows up; the failure tests expect exactly
    // one entry.
    std::vector<std::string> errors;
};

// One page or legend slide as the fake drawing parts saw it, in deck order.
struct SlideSeen {
    std::string kind;   // "page" or "legend"
    std::string title;  // the title box's text, "" without one
    bool legend = false;  // a legend drawn on it
    // Stay 0 on a page without a legend; draw_legend fills them in with the values it is handed.
    double legend_x = 0, legend_y = 0, legend_w = 0;
    std::vector<std::string> legend_labels;
    // Copied from the roadmap's header, so they hold for pages. On a legend slide they stay 0,
    // since its entry is built without the header.
    double timeline_left = 0, timeline_top = 0, timeline_width = 0;
};

// Takes the text of the first shape that has a text frame. That is the title box as long as
// nothing else with text is put on the slide before it; the fake parts add only a connector.
std::string title_of(ooxml::Slide& slide) {
    for (const ooxml::Shape& s : slide.shapes())
        if (s.has_text_frame()) return s.text_frame().text();
    return "";
}

// Drawing parts that draw nothing but record what they are asked to draw.
struct Recorder {
    // Grows during a run, which may move its elements. That is why index keeps positions in it and
    // not pointers.
    std::vector<SlideSeen> slides;
    // Holds one entry at most, the slide drawn last, because both places that add an entry clear
    // the map first.
    std::map<std::string, std::size_t> index;  // by the slide's part name
    // Read at the time a page is drawn, so a test may set it after building the recorder. At 120
    // there is ample room for a legend below the lanes; at 500 there remain 540 - 500 - 8 = 32 pt,
    // too little for the smallest legend of 40 pt plus its 2 pt of slack.
    double roadmap_bottom = 120.0;  // where the fake lanes end

    // The callbacks capture this recorder's address, so it has to stay in place and outlive each
    // run that uses the returned parts. Tests may wrap or replace single callbacks afterwards.
    Components components() {
        Components c;
        // The header is drawn once a roadmap, as a line to find on each page it is copied to.
        c.draw_timeline = [this](ooxml::Slide& slide, const TimelineDrawing& header) {
            // Starts from a blank record so that nothing of the previous header carries over.
            // Pages drawn after this copy it until the next header is drawn.
            header_ = SlideSeen{};
            header_.kind = "page";
            header_.timeline_left = header.layout.grid.left;
            header_.timeline_top = header.layout.timeline_top;
            header_.timeline_width = header.layout.timeline_width;
            // This one connector is what the page callback looks for: a page that carries the
            // header counts one shape more than shapes() lists. Drawing more or less here breaks
            // that check on each page.
            slide.add_connector(0, 0, 1, 1);
        };
        c.draw_swimlanes_page = [this](ooxml::Slide& slide, const SwimlanePage& page, render::SheetReaderContext&) {
            // The lanes go on a page that carries the header, on that header's layout: the
            // header's one line is there as a copy, counted but not among shapes().
            EXPECT_EQ(slide.shape_count(), slide.shapes().size() + 1);
            // A page laid out on another grid than the last header drawn would show its lanes
            // beside the wrong columns. This catches a shared header being used for a roadmap with
            // a different left edge.
            EXPECT_EQ(page.layout.grid.left, header_.timeline_left);
            SlideSeen seen = header_;
            seen.title = title_of(slide);
            // Only the latest page may still take a legend. Slides are told apart by
            // their part names: a finished slide is freed, and a new one may take its
            // address.
            index.clear();
            index[slide.part_name()] = slides.size();
            slides.push_back(seen);
            // The generator takes this as the bottom of the lanes and places the legend 8 pt below
            // it if it fits: 200 gives a legend at 208.
            return roadmap_bottom;
        };
        // The real collector is used, so the recorded labels come from the workbook's own rows and
        // not from the test.
        c.collect_legend_items = Components::standard().collect_legend_items;
        c.draw_legend = [this](ooxml::Slide& slide, const LegendDrawing& legend) {
            // Unpacks the struct by position: it must keep exactly these four members in this
            // order. Swapping two of the numbers would still compile and record them under the
            // wrong names.
            const auto& [items, x, y, w] = legend;
            auto it = index.find(slide.part_name());
            // A slide that is not the latest page has no entry, so it must be one made for the
            // legend. It gets its own record, and the page before it can no longer take a legend.
            if (it == index.end()) {
                index.clear();
                index[slide.part_name()] = slides.size();
                SlideSeen seen;
                seen.kind = "legend";
                seen.title = title_of(slide);
                slides.push_back(seen);
                // The earlier lookup gave end(), which must not be dereferenced, so the new entry
                // is looked up again.
                it = index.find(slide.part_name());
            }
            SlideSeen& seen = slides[it->second];
            seen.legend = true;
            seen.legend_x = x;
            seen.legend_y = y;
            seen.legend_w = w;
            for (const auto& item : items) seen.legend_labels.push_back(item.label);
            // Returns the height the real formula gives for this many items, so the caller works
            // with a true size although nothing was drawn.
            return render::legend_height_pts(items.size());
        };
        return c;
    }

    // "P" a page, "P+" a page with its legend, "L" a legend slide.
    std::string sequence() const {
        // Joins one mark a slide in deck order: a page with room, then a page whose legend went to
        // its own slide, reads "P+ P L". The placement tests compare this string.
        std::string out;
        for (const auto& s : slides) {
            if (!out.empty()) out += ' ';
            out += s.kind == "legend" ? "L" : (s.legend ? "P+" : "P");
        }
        return out;
    }

private:
    // Outlives the single page on purpose: one header can serve several pages and even several
    // roadmaps, and each page record starts as a copy of it.
    SlideSeen header_;
};

// A static, because run() stores a pointer to it in the options; it is built on first use and
// lives until the process ends. The ISO pattern keeps dates in the expected messages independent
// of the machine's settings.
tmpl::LocaleDates& iso_dates() {
    static tmpl::LocaleDates dates = tmpl::LocaleDates::from_pattern("%Y-%m-%d");
    return dates;
}

// Runs the generation on a copy of a fixture in its own folder.
class GenerateRun : public testing::Test {
protected:
    // Copies a fixture into the test's folder, by default as plan.xlsx. Overwriting lets one test
    // load several fixtures in turn, but a plan.pptx from an earlier run stays where it is, which
    // matters to tests that check whether a deck exists.
    std::filesystem::path workbook(const std::string& fixture_name, const std::string& as = "plan.xlsx") {
        const auto target = dir_ / as;
        std::filesystem::copy_file(test::fixture("generate/" + fixture_name), target,
                                   std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    // Takes the options by value and then sets dates and today itself, so values a test puts there
    // are lost. A test that needs its own dates or its own done callback calls generate_roadmap
    // directly.
    Outcome run(const std::filesystem::path& excel, GenerateOptions options, const Components& parts,
                tmpl::ViewMode view = tmpl::ViewMode::Monthly) {
        Outcome o;
        options.dates = &iso_dates();
        // A fixed day, so that no result depends on when the tests are run.
        options.today = Date{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{1}};
        generate_roadmap(
            excel, view, [&](const std::string& m) { o.progress.push_back(m); },
            [&](const std::filesystem::path& p, const std::vector<std::string>& w) {
                o.out_path = p;
                o.warnings = w;
            },
            [&](const std::string& m) { o.errors.push_back(m); }, options, parts);
        return o;
    }

    // Builds a config_override that changes the three header and legend settings and leaves the
    // rest of the workbook's configuration as read.
    static std::function<tmpl::Config(tmpl::Config)> legend(tmpl::LegendPlacement placement, bool show_header = true,
                                                            bool show = true) {
        // Captures by value, since the returned function is called long after these parameters are
        // gone.
        return [=](tmpl::Config c) {
            c.show_legend = show;
            c.legend_placement = placement;
            c.show_header = show_header;
            return c;
        };
    }

    // GoogleTest makes a new fixture object for each test, so each test begins with a folder of
    // its own.
    test::TempDir dir_;
};

// Checks the plain run from end to end: the texts reported, the page titles, the layout and the
// validity of the saved file.
TEST_F(GenerateRun, DrawsTheDataSheetsInOrderAndReportsEachStep) {
    Recorder rec;
    const Outcome o = run(workbook("runs.xlsx"), {}, rec.components());
    ASSERT_TRUE(o.errors.empty()) << o.errors.front();
    // One text for opening and two for each of the three roadmaps, seven in all. The Config sheet
    // is read but not announced, and the page count is worked out before the drawing text is sent.
    const std::vector<std::string> expected = {
        "Opening Excel file" + kEllipsis,
        "Processing sheet: Alpha" + kEllipsis, "Drawing Alpha (1 page)" + kEllipsis,
        "Processing sheet: Big" + kEllipsis,   "Drawing Big (3 pages)" + kEllipsis,
        "Processing sheet: Roadmap" + kEllipsis, "Drawing Roadmap (1 page)" + kEllipsis,
    };
    EXPECT_EQ(o.progress, expected);
    ASSERT_TRUE(o.out_path);
    EXPECT_EQ(*o.out_path, dir_ / "plan.pptx");
    EXPECT_TRUE(std::filesystem::exists(*o.out_path));

    std::vector<std::string> titles;
    for (const auto& s : rec.slides) titles.push_back(s.title);
    // Titles are numbered only when a roadmap has more than one page: Big's three pages carry the
    // suffix, while Alpha and Roadmap show the bare title.
    const std::string dash = "  \xE2\x80\x94  PAGE ";
    EXPECT_EQ(titles, (std::vector<std::string>{"ALPHA PLAN", "BIG" + dash + "1 OF 3", "BIG" + dash + "2 OF 3",
                                                "BIG" + dash + "3 OF 3", "LAST ONE"}));
    // The timeline ends at 80 + 854.76 = 934.76 pt. The slide is 959.76 pt wide, which leaves 25
    // pt free on the right.
    for (const auto& s : rec.slides) {
        EXPECT_DOUBLE_EQ(s.timeline_left, 80.0);
        EXPECT_NEAR(s.timeline_width, 854.76, 1e-9);
        EXPECT_DOUBLE_EQ(s.timeline_top, 40.0);
    }
    EXPECT_TRUE(test::validate_deck(*o.out_path).empty()) << test::describe(test::validate_deck(*o.out_path));
}

// Child lanes move the left edge from 80 to 112, and the width shrinks by the same 32 pt, so the
// right edge stays at 934.76. Significant dates push the timeline down by 25 pt, from 40 to 65.
// The three example roadmaps cover both effects together, neither, and the second alone.
TEST_F(GenerateRun, NestedLanesAndSignificantDatesMoveTheTimeline) {
    const auto excel = dir_ / "example.xlsx";
    std::filesystem::copy_file(test::example_workbook(), excel);
    Recorder rec;
    GenerateOptions options;
    // One page for each roadmap, so that the recorded slides line up with the three expected rows.
    options.auto_paginate = false;
    const Outcome o = run(excel, options, rec.components());
    ASSERT_TRUE(o.errors.empty()) << o.errors.front();
    struct Expected {
        std::string title;
        double left, top, width;
    };
    // Platform: child lanes and significant dates; Launch: neither; Operations: significant dates.
    const std::vector<Expected> expected = {{"PLATFORM ROADMAP 2026", 112.0, 65.0, 822.76},
                                            {"CUSTOMER LAUNCH PLAN", 80.0, 40.0, 854.76},
                                            {"OPERATIONS", 80.0, 65.0, 854.76}};
    // An assertion and not an expectation, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(rec.slides.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rec.slides[i].title, expected[i].title);
        EXPECT_DOUBLE_EQ(rec.slides[i].timeline_left, expected[i].left) << expected[i].title;
        EXPECT_DOUBLE_EQ(rec.slides[i].timeline_top, expected[i].top) << expected[i].title;
        EXPECT_NEAR(rec.slides[i].timeline_width, expected[i].width, 1e-9) << expected[i].title;
    }
}

// The header is drawn once and copied to pages with the same layout. With one date range over
// runs.xlsx, a single drawing serves five pages across three sheets; in the example the lanes and
// dates differ, so each roadmap needs its own.
TEST_F(GenerateRun, RoadmapsLaidOutAlikeShareOneHeader) {
    const auto example = dir_ / "example.xlsx";
    std::filesystem::copy_file(test::example_workbook(), example);
    struct Case {
        const char* name;
        std::filesystem::path excel;
        bool same_dates, paginate;
        int headers;
        std::size_t pages;
    };
    const Case cases[] = {
        {"one date range over three sheets", workbook("runs.xlsx"), true, true, 1, 5},
        {"each sheet its own lanes and dates", example, false, false, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenerateOptions options;
        options.auto_paginate = c.paginate;
        if (c.same_dates) {
            // Forces the same year on all the sheets. Without it their date ranges could differ
            // and the headers could not be shared.
            options.config_override = [](tmpl::Config config) {
                config.use_date_override = true;
                config.override_min_date = Date{std::chrono::year{2026}, std::chrono::month{1}, std::chrono::day{1}};
                config.override_max_date = Date{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{31}};
                return config;
            };
        }
        Recorder rec;  // checks that each page carries the header
        int headers = 0;
        Components parts = rec.components();
        // Counts header drawings and passes them on. The capture copies the recorder's callback
        // before the assignment replaces it; calling parts.draw_timeline from inside would make
        // the wrapper call itself without end.
        parts.draw_timeline = [&, inner = parts.draw_timeline](auto&&... args) {
            ++headers;
            return inner(std::forward<decltype(args)>(args)...);
        };
        const Outcome o = run(c.excel, options, parts);
        ASSERT_TRUE(o.errors.empty()) << o.errors.front();
        EXPECT_EQ(headers, c.headers);
        EXPECT_EQ(rec.slides.size(), c.pages);
    }
}

// The filter compares whole sheet titles with their case: "Roadmap" finds its page, "roadmap"
// finds nothing. "Config" is refused as well, because naming a sheet that holds no roadmap does
// not turn it into one.
TEST_F(GenerateRun, SheetFilterMatchesOneTitleExactly) {
    struct Case {
        std::optional<std::string> filter;
        std::size_t slides;
        bool no_data;
    };
    const std::vector<Case> cases = {
        {"Big", 3, false}, {"Roadmap", 1, false}, {"roadmap", 0, true}, {"DATA", 0, true},
        {"Config", 0, true}, {"", 5, false},       {std::nullopt, 5, false},
    };
    const auto excel = workbook("runs.xlsx");
    for (const auto& c : cases) {
        // A new recorder for each case, since slides would otherwise add up from run to run.
        Recorder rec;
        GenerateOptions options;
        options.sheet_filter = c.filter;
        const Outcome o = run(excel, options, rec.components());
        EXPECT_EQ(rec.slides.size(), c.slides) << c.filter.value_or("(none)");
        if (c.no_data) {
            // A filter that matches nothing is an error and leaves no deck, unlike a matching
            // sheet that gives no page, which is just a warning.
            EXPECT_EQ(o.errors, std::vector<std::string>{std::string(kNoDataSheetsText)});
            EXPECT_FALSE(o.out_path);
        } else {
            EXPECT_TRUE(o.errors.empty());
        }
    }
}

// Hiding the header takes the titles away but must not change the number of pages; turning
// pagination off brings Big from three pages to one and so the deck from five to three.
TEST_F(GenerateRun, HeaderSwitchAndPaginationChangeOnlyWhatTheyShould) {
    const auto excel = workbook("runs.xlsx");
    Recorder no_header;
    GenerateOptions options;
    options.config_override = [](tmpl::Config c) {
        c.show_header = false;
        return c;
    };
    run(excel, options, no_header.components());
    ASSERT_EQ(no_header.slides.size(), 5u);
    for (const auto& s : no_header.slides) EXPECT_EQ(s.title, "");

    Recorder one_page_each;
    GenerateOptions single;
    single.auto_paginate = false;
    const Outcome o = run(excel, single, one_page_each.components());
    EXPECT_EQ(one_page_each.slides.size(), 3u);
    // Entry 4 is Big's drawing text: 0 is the opening, 1 and 2 belong to Alpha, 3 announces Big.
    EXPECT_EQ(o.progress[4], "Drawing Big (1 page)" + kEllipsis);
}

// Pagination drops lanes that have no task in the date range, which here leaves no page at all.
// With pagination off the roadmap still gets its one page, empty or not.
TEST_F(GenerateRun, LanesWithoutAVisibleTaskGiveNoPageUnlessPaginationIsOff) {
    const auto excel = workbook("nothing_visible.xlsx");
    Recorder paged;
    const Outcome o = run(excel, {}, paged.components());
    ASSERT_TRUE(o.errors.empty()) << o.errors.front();
    // The plural is used from two pages on, so zero reads "0 page".
    EXPECT_EQ(o.progress.back(), "Drawing Plan (0 page)" + kEllipsis);
    EXPECT_TRUE(paged.slides.empty());
    ASSERT_TRUE(o.out_path);  // a deck without roadmap slides is still saved, with a word on why
    EXPECT_EQ(o.warnings, std::vector<std::string>{"Sheet \"Plan\" gives no slide: none of its tasks falls between "
                                                   "2030-01-01 and 2030-12-31."});

    Recorder single;
    GenerateOptions options;
    options.auto_paginate = false;
    run(excel, options, single.components());
    ASSERT_EQ(single.slides.size(), 1u);
    EXPECT_EQ(single.slides[0].title, "PLAN");
}

// A roadmap that gives no slide is no failure, but the user is told which one and why;
// the deck is saved with the other roadmaps.
TEST_F(GenerateRun, ARoadmapWithoutASlideIsNamedInTheWarnings) {
    Recorder rec;
    // Two of the sheets have nothing to draw and the third, Plan, gives the one slide. The
    // warnings name the two in turn, each with its own text, and the run still ends with a deck.
    const Outcome o = run(workbook("no_tasks.xlsx"), {}, rec.components());
    ASSERT_TRUE(o.errors.empty()) << o.errors.front();
    ASSERT_TRUE(o.out_path);
    ASSERT_EQ(rec.slides.size(), 1u);
    EXPECT_EQ(rec.slides[0].title, "PLAN");
    EXPECT_EQ(o.warnings,
              (std::vector<std::string>{
                  "Sheet \"Dates\" gives no slide: it holds no task to draw (only significant dates or deleted tasks).",
                  "Sheet \"Gone\" gives no slide: it holds no task to draw (only significant dates or deleted tasks).",
              }));
}

// Follows each placement through both outcomes of the fit test. Where the legend is wanted and
// fits, the page is "P+"; where it is wanted and does not fit, a slide of its own follows that
// page at once.
TEST_F(GenerateRun, LegendPlacementPutsTheLegendOnPagesOrOnSlidesOfItsOwn) {
    // Alpha: one page, Big: three pages, Roadmap: one page.
    struct Case {
        tmpl::LegendPlacement placement;
        double roadmap_bottom;
        std::string expected;
    };
    // Take First with the lanes ending at 500: Big wants a legend on its first and third pages,
    // neither has room, so it gives "P L P P L". With the single pages of Alpha and Roadmap around
    // it, that makes the second row. In the last two rows the limit is 490, which leaves 540 - 490
    // - 8 = 42 = 40 + 2, just enough; a hundredth of a point more fails.
    const std::vector<Case> cases = {
        {tmpl::LegendPlacement::First, 120, "P+ P+ P P+ P+"},
        {tmpl::LegendPlacement::First, 500, "P L P L P P L P L"},
        {tmpl::LegendPlacement::Every, 120, "P+ P+ P+ P+ P+"},
        {tmpl::LegendPlacement::Every, 500, "P L P L P L P L P L"},
        {tmpl::LegendPlacement::EndRoadmap, 120, "P+ P P P+ P+"},
        {tmpl::LegendPlacement::EndRoadmap, 500, "P L P P P L P L"},
        {tmpl::LegendPlacement::EndAll, 120, "P P P P P L"},
        // The fit test: 540 - bottom - 8 must reach the legend's 40 or 60 pt and 2 pt more.
        {tmpl::LegendPlacement::Every, 540 - 8 - 40 - 2, "P+ P+ P+ P+ P+"},
        {tmpl::LegendPlacement::Every, 540 - 8 - 40 - 2 + 0.01, "P L P L P L P L P L"},
    };
    const auto excel = workbook("runs.xlsx");
    for (const auto& c : cases) {
        Recorder rec;
        rec.roadmap_bottom = c.roadmap_bottom;
        GenerateOptions options;
        options.config_override = legend(c.placement);
        const Outcome o = run(excel, options, rec.components());
        ASSERT_TRUE(o.errors.empty()) << o.errors.front();
        EXPECT_EQ(rec.sequence(), c.expected) << c.placement << " " << c.roadmap_bottom;
    }

    // The switch for showing the legend outranks the placement: even Every draws none when it is
    // off.
    Recorder off;
    GenerateOptions options;
    options.config_override = legend(tmpl::LegendPlacement::Every, true, false);
    run(excel, options, off.components());
    EXPECT_EQ(off.sequence(), "P P P P P");
}

// The first half covers legends on slides of their own, the second a legend below the lanes.
TEST_F(GenerateRun, LegendSlidesCarryTheRoadmapTitleAndTheLanesTop) {
    Recorder rec;
    rec.roadmap_bottom = 500;
    GenerateOptions options;
    options.config_override = legend(tmpl::LegendPlacement::Every);
    options.sheet_filter = "Big";
    run(workbook("runs.xlsx"), options, rec.components());
    ASSERT_EQ(rec.sequence(), "P L P L P L");
    EXPECT_EQ(rec.slides[1].title, "BIG");
    // The timeline's top of 40 plus 10 pt, the same height at which the lanes start on the pages,
    // so the legend slide lines up with them.
    EXPECT_DOUBLE_EQ(rec.slides[1].legend_y, 50.0);  // where the first lane begins
    EXPECT_DOUBLE_EQ(rec.slides[1].legend_x, 80.0);

    Recorder below;
    below.roadmap_bottom = 200;
    options.config_override = legend(tmpl::LegendPlacement::Every, false);
    run(workbook("runs.xlsx"), options, below.components());
    // The lanes end at 200 and the legend keeps 8 pt of distance. Hiding the header affects
    // neither its place nor its width.
    EXPECT_DOUBLE_EQ(below.slides[0].legend_y, 208.0);
    EXPECT_NEAR(below.slides[0].legend_w, 854.76, 1e-9);
}

// The single legend at the end collects the items of all three roadmaps. A label that several of
// them use appears once, at the place where it first came up, so later roadmaps add just their new
// colours at the end.
TEST_F(GenerateRun, EndOfDeckLegendMergesEveryRoadmapsItemsOnce) {
    for (const bool header : {true, false}) {
        Recorder rec;
        GenerateOptions options;
        options.config_override = legend(tmpl::LegendPlacement::EndAll, header);
        run(workbook("runs.xlsx"), options, rec.components());
        ASSERT_EQ(rec.sequence(), "P P P P P L");
        const SlideSeen& last = rec.slides.back();
        // The closing legend belongs to no single roadmap and so has a general title, which the
        // header switch hides like the page titles.
        EXPECT_EQ(last.title, header ? "LEGEND" : "");
        // Alpha: Blue, Red, the untagged rows (the title row), milestone, dependency;
        // Big adds Green, Roadmap adds Amber.
        EXPECT_EQ(last.legend_labels, (std::vector<std::string>{"General", "Blue", "Red", "Milestone", "Dependency",
                                                                "Green", "Amber"}));
        EXPECT_DOUBLE_EQ(last.legend_y, 50.0);
    }
}

// The closing legend takes its left edge, width and top from the last roadmap drawn. Filtering for
// Platform makes the nested roadmap the last one, which proves that the values follow the roadmap
// and are not fixed.
TEST_F(GenerateRun, EndOfDeckLegendStandsWhereTheLastRoadmapsLanesStood) {
    // The example's Platform roadmap is nested (left edge 112) and Operations, drawn
    // last, is not; both have significant dates, so their lanes begin at 65 + 10.
    const auto excel = dir_ / "example.xlsx";
    std::filesystem::copy_file(test::example_workbook(), excel);
    struct Case {
        std::optional<std::string> filter;
        double x, width;
    };
    for (const Case& c : {Case{std::nullopt, 80.0, 854.76}, Case{"Platform", 112.0, 822.76}}) {
        Recorder rec;
        GenerateOptions options;
        options.sheet_filter = c.filter;
        options.config_override = legend(tmpl::LegendPlacement::EndAll);
        const Outcome o = run(excel, options, rec.components());
        ASSERT_TRUE(o.errors.empty()) << o.errors.front();
        ASSERT_FALSE(rec.slides.empty());
        const SlideSeen& last = rec.slides.back();
        ASSERT_EQ(last.kind, "legend") << c.filter.value_or("all");
        EXPECT_DOUBLE_EQ(last.legend_x, c.x) << c.filter.value_or("all");
        EXPECT_NEAR(last.legend_w, c.width, 1e-9) << c.filter.value_or("all");
        EXPECT_DOUBLE_EQ(last.legend_y, 75.0) << c.filter.value_or("all");
    }
}

// Runs the same workbook twice in one process. Warnings kept from the first run would make the
// second list longer than two entries.
TEST_F(GenerateRun, WarningsAreThoseOfThisRunOnly) {
    const auto excel = workbook("runs.xlsx");
    Recorder first, second;
    const Outcome a = run(excel, {}, first.components());
    const Outcome b = run(excel, {}, second.components());
    // Alpha and Roadmap each have a row without a lane; each sheet's warning is kept.
    ASSERT_EQ(a.warnings.size(), 2u) << testing::PrintToString(a.warnings);
    // Both sheets complain about row 6, so this also shows that similar warnings from different
    // sheets are not folded into one.
    EXPECT_NE(a.warnings[0].find("Rows 6 "), std::string::npos) << a.warnings[0];
    EXPECT_NE(a.warnings[1].find("Rows 6 "), std::string::npos) << a.warnings[1];
    EXPECT_EQ(a.warnings, b.warnings);
}

// Each fixture fails at a later or earlier stage, and the number of progress texts tells where. In
// each case one error is reported, no deck is announced and the file already there is untouched.
TEST_F(GenerateRun, FailuresStopTheRunAndLeaveTheOldDeck) {
    struct Case {
        std::string fixture;
        std::string error_start;
        std::size_t progress;  // texts reported before the failure
    };
    // bad_third gets through two roadmaps: the opening, two texts for each and the third sheet's
    // announcement make 6. empty_extra fails at its second sheet after 1 + 2 + 1 = 4,
    // reversed_override at its first after 2, and no_config right after the opening.
    const std::vector<Case> cases = {
        {"bad_third.xlsx", "", 6},
        {"empty_extra.xlsx", "Could not determine date range for sheet \"Sheet2\".", 4},
        {"reversed_override.xlsx", "The date range for sheet \"Plan\" ends before it starts", 2},
        {"no_config.xlsx", "Workbook does not contain a 'Config' sheet.\n\nPlease ensure", 1},
    };
    for (const auto& c : cases) {
        const auto excel = workbook(c.fixture);
        const auto deck = dir_ / "plan.pptx";
        { std::ofstream(deck) << "the deck from before"; }
        Recorder rec;
        bool done = false;
        Outcome o = run(excel, {}, rec.components());
        done = o.out_path.has_value();
        EXPECT_FALSE(done) << c.fixture;
        ASSERT_EQ(o.errors.size(), 1u) << c.fixture;
        // A search from the end limited to position 0 tests whether the message starts with the
        // expected text.
        EXPECT_EQ(o.errors[0].rfind(c.error_start, 0), 0u) << o.errors[0];
        EXPECT_EQ(o.progress.size(), c.progress) << c.fixture;
        // The first two roadmaps of bad_third were already drawn when it failed, so the old text
        // surviving shows that the deck is written only after the whole run has succeeded.
        EXPECT_EQ(test::file_text(deck), "the deck from before") << c.fixture;
    }
}

// Messages from the date checks are meant for the user and come without a location. Other failures
// get a "Where it happened" block, which lists the sheet and page only if the run had got that
// far.
TEST_F(GenerateRun, DateCheckMessagesComeAsTheyAreAndUnexpectedFailuresSayWhere) {
    Recorder rec;
    const Outcome bad = run(workbook("bad_third.xlsx"), {}, rec.components());
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_NE(bad.errors[0].find("Three"), std::string::npos) << bad.errors[0];
    EXPECT_EQ(bad.errors[0].find("Where it happened"), std::string::npos);

    const Outcome missing = run(workbook("no_config.xlsx"), {}, rec.components());
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_NE(missing.errors[0].find(".\n\nWhere it happened:\n  step: reading the Config sheet"), std::string::npos)
        << missing.errors[0];

    Components failing = rec.components();
    failing.draw_swimlanes_page = [](ooxml::Slide&, const SwimlanePage& page, render::SheetReaderContext&) -> double {
        // Big's first page begins with "Lane 01" and is let through, so the failure falls on page
        // 2. That proves that the page number in the message follows the drawing.
        if (page.sheet_name == "Big" && page.lane_subset.front().name != "Lane 01") throw std::runtime_error("boom");
        return 100.0;
    };
    const Outcome broken = run(workbook("runs.xlsx"), {}, failing);
    ASSERT_EQ(broken.errors.size(), 1u);
    EXPECT_EQ(broken.errors[0],
              "boom\n\nWhere it happened:\n  sheet: \"Big\"\n  page: 2 of 3\n  step: drawing the swimlanes");
    // None of the three runs above succeeded, so the shared folder must still be without a deck.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "plan.pptx"));
}

// A serial below one day under a date format ("1900-01-00", or a clock time on no day) is
// no date: the date checks refuse the sheet, naming the rows, and the drawing readers
// read the same cells as no date.
TEST_F(GenerateRun, DateCellsBelowOneDayAreNoDates) {
    Recorder rec;
    const auto excel = workbook("zero_dates.xlsx");
    const Outcome o = run(excel, {}, rec.components());
    EXPECT_FALSE(o.out_path);
    ASSERT_EQ(o.errors.size(), 1u);
    // Both kinds of problem come in one message, separated by a blank line, so the user can
    // correct the sheet in one go. The row numbers are those of the worksheet.
    EXPECT_EQ(o.errors[0],
              "Invalid blanks in Start Date or Finish Date\nSheet: \"Plan\"\nRows: row 4 (one blank), row 5 (one blank)"
              "\n\nOnly one of Baseline Start / Baseline Finish is blank\nSheet: \"Plan\"\nRows: row 3");

    const auto book = ooxml::WorkbookReader::open(excel);
    render::SheetReaderContext ctx(iso_dates());
    // One cell from each row named in the message above: rows 4, 5 and 3. The checks and the
    // drawing must agree, or a sheet could pass the one and be drawn wrongly by the other.
    const struct { int row, col; } cells[] = {{4, 3}, {5, 4}, {3, 6}};
    for (const auto& c : cells) {
        EXPECT_EQ(render::date_val(*book.sheet("Plan"), c.row, c.col, ctx, true), std::nullopt)
            << "row " << c.row << " col " << c.col;
    }
}

// Lines for the developer's log leave the run through its diagnostic callback, roadmap by
// roadmap, and never among the user's warnings; without a callback they are dropped.
TEST_F(GenerateRun, DiagnosticLinesGoToTheCallbackNotToTheWarnings) {
    Recorder rec;
    Components parts = rec.components();
    parts.draw_swimlanes_page = [](ooxml::Slide&, const SwimlanePage& page, render::SheetReaderContext& ctx) {
        // Writes one line a page. Alpha has a single page, which is why exactly one line is
        // expected below.
        ctx.add_diagnostic(page.sheet_name + ": " + page.lane_subset.front().name);
        return 100.0;
    };
    GenerateOptions options;
    options.sheet_filter = "Alpha";
    std::vector<std::string> lines;
    options.on_diagnostic = [&](const std::string& line) { lines.push_back(line); };
    const Outcome o = run(workbook("runs.xlsx"), options, parts);
    ASSERT_TRUE(o.out_path) << (o.errors.empty() ? "" : o.errors.front());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Alpha: ", 0), 0u) << lines[0];
    EXPECT_EQ(std::find(o.warnings.begin(), o.warnings.end(), lines[0]), o.warnings.end());

    // The same parts still write their diagnostic line; with no callback set, the run must drop it
    // and finish normally.
    options.on_diagnostic = nullptr;
    EXPECT_TRUE(run(workbook("runs.xlsx"), options, parts).out_path);
}

// What the saved file itself carries: the wide slide size, the program as its last
// author, and on a page the title box at the top left in the roadmap's font.
TEST_F(GenerateRun, SavedDeckHasTheWideSlidesTheAuthorAndTheTitleBoxes) {
    Recorder rec;
    GenerateOptions options;
    // Big alone, so that slide2.xml is its second page.
    options.sheet_filter = "Big";
    const Outcome o = run(workbook("runs.xlsx"), options, rec.components());
    ASSERT_TRUE(o.out_path) << (o.errors.empty() ? "" : o.errors.front());
    const ooxml::Package deck = ooxml::Package::open(*o.out_path);
    // Parses one part of the package. The document is kept on the heap so that it can be returned,
    // and the caller has to hold on to it, since the nodes taken from it point into it.
    const auto xml = [&](std::string_view part) {
        auto doc = std::make_unique<pugi::xml_document>();
        EXPECT_TRUE(doc->load_string(deck.part(part).c_str())) << part;
        return doc;
    };

    const auto presentation = xml("ppt/presentation.xml");
    const pugi::xml_node size = presentation->document_element().child("p:sldSz");
    // In EMU, at 12700 to the point: 959.76 by 540 pt. The layout numbers and the legend's fit
    // test in this file rest on that size.
    EXPECT_EQ(size.attribute("cx").as_llong(), 12188952);
    EXPECT_EQ(size.attribute("cy").as_llong(), 6858000);
    const auto core = xml("docProps/core.xml");
    EXPECT_STREQ(core->document_element().child("cp:lastModifiedBy").text().get(), "Velvane");

    const ooxml::SlideView slide(deck.part("ppt/slides/slide2.xml"));
    const std::vector<ooxml::ShapeView> shapes = slide.shapes();
    // Looks the box up by its full text, so finding it also proves the title and the page number.
    const auto box = std::find_if(shapes.begin(), shapes.end(), [](const ooxml::ShapeView& s) {
        return s.text() == "BIG  \xE2\x80\x94  PAGE 2 OF 3";
    });
    ASSERT_NE(box, shapes.end()) << deck.part("ppt/slides/slide2.xml");
    // In points: 10 from the left, at the very top, 500 wide and 20 high.
    EXPECT_EQ(box->left(), 127000);
    EXPECT_EQ(box->top(), 0);
    EXPECT_EQ(box->width(), 6350000);
    EXPECT_EQ(box->height(), 254000);
    EXPECT_EQ(test::text_anchor(*box), "ctr");
    EXPECT_EQ(test::alignment(*box), "") << "left-aligned as a new text box is";
    const pugi::xml_node run_props = test::first_run_props(*box);
    // Font sizes are stored in hundredths of a point, so this is 18 pt. Bold and italic must be
    // absent altogether, not merely set to off.
    EXPECT_EQ(run_props.attribute("sz").as_int(), 1800);
    EXPECT_FALSE(run_props.attribute("b"));
    EXPECT_FALSE(run_props.attribute("i"));
    EXPECT_EQ(test::run_font(*box), "Calibri");
    EXPECT_EQ(test::run_color(*box), "104862");
}

TEST_F(GenerateRun, AReadOnlyDeckOrFolderIsNotMistakenForADeckOpenInPowerPoint) {
    // A deck open in PowerPoint keeps its own lock text (FileInUseError); a read-only
    // deck or folder says it cannot be written, naming the deck, whether it exists or not.
    const auto excel = workbook("runs.xlsx", "Q3.plan.xlsx");
    // Only the last extension is replaced, so the dot inside the name has to survive in the deck's
    // name and in the messages.
    const auto deck = dir_ / "Q3.plan.pptx";
    const std::string advice =
        ".\n\nPlease make the folder and the presentation writable, or copy the workbook to a folder you can write "
        "to, and try again.";
    { std::ofstream(deck) << "read-only deck"; }
    std::filesystem::permissions(deck, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    Recorder rec;
    Outcome o = run(excel, {}, rec.components());
    EXPECT_EQ(o.errors, std::vector<std::string>{"Q3.plan.pptx: cannot be written: the file is read-only" + advice});
    EXPECT_EQ(test::file_text(deck), "read-only deck");
    // Write permission comes back before the removal, because Windows does not delete a read-only
    // file.
    std::filesystem::permissions(deck, std::filesystem::perms::owner_all);
    std::filesystem::remove(deck);

#ifndef _WIN32  // a folder's write permission is a POSIX mode
    // The folder can still be listed and entered, so the workbook opens as usual and just the
    // creation of the deck fails.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Recorder again;
    o = run(excel, {}, again.components());
    // Restored straight after the run and before the checks, so that the temporary folder can be
    // cleared whatever they find.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(o.errors, std::vector<std::string>{"Q3.plan.pptx: cannot be written: the folder is read-only" + advice});
    EXPECT_FALSE(std::filesystem::exists(deck));
#endif
    EXPECT_NE(deck_locked_text("Q3.plan.pptx").find("open in PowerPoint"), std::string::npos);
}

// The limit counts both end days: 2026 to 2028 is 365 + 365 + 366 = 1096 days and passes, one day
// more is refused. The last case shows that a range of thousands of years is turned down by the
// same check and not by running out of time or memory.
TEST_F(GenerateRun, AWeeklyRangeBeyondThreeYearsIsRefusedBeforeAnythingIsDrawn) {
    using std::chrono::year;
    using std::chrono::month;
    using std::chrono::day;
    // A null refusal marks a range that must be accepted.
    struct Case { Date from; Date to; const char* refusal; };
    const Case cases[] = {
        {year{2026} / 1 / 1, year{2028} / 1 / 2, nullptr},    // 732 days: past two years
        {year{2026} / 1 / 1, year{2028} / 12 / 31, nullptr},  // 1096 days, the most
        {year{2026} / 1 / 1, year{2029} / 1 / 1,
         "The weekly view of sheet \"Alpha\" would span 1097 days (2026-01-01 to 2029-01-01), more than the 1096 days "
         "(three years) one slide can show.\n\nPlease use the monthly view, or set a shorter date range with the "
         "override dates on the Config sheet."},
        {year{1901} / 1 / 1, year{9999} / 12 / 31,
         "The weekly view of sheet \"Alpha\" would span 2958099 days (1901-01-01 to 9999-12-31), more than the 1096 "
         "days (three years) one slide can show.\n\nPlease use the monthly view, or set a shorter date range with "
         "the override dates on the Config sheet."},
    };
    for (const auto& c : cases) {
        GenerateOptions options;
        options.sheet_filter = "Alpha";
        options.config_override = [&](tmpl::Config config) {
            config.use_date_override = true;
            config.override_min_date = c.from;
            config.override_max_date = c.to;
            return config;
        };
        Recorder rec;
        int timelines = 0;
        Components parts = rec.components();
        parts.draw_timeline = [&, inner = parts.draw_timeline](auto&&... args) {
            ++timelines;
            return inner(std::forward<decltype(args)>(args)...);
        };
        const Outcome o = run(workbook("runs.xlsx"), options, parts, tmpl::ViewMode::Weekly);
        if (c.refusal) {
            EXPECT_EQ(o.errors, std::vector<std::string>{c.refusal});
            EXPECT_EQ(timelines, 0) << "nothing is drawn, not even the measuring header";
            // Asks the outcome and not the disk, since the accepted cases before have left a
            // plan.pptx in the same folder.
            EXPECT_FALSE(o.out_path);
        } else {
            EXPECT_TRUE(o.errors.empty()) << o.errors.front();
            EXPECT_GT(timelines, 0);
        }
    }
}

// A chart, dialog or macro sheet holds no roadmap: it is passed over as the sheets skipped
// by name are, and the roadmap among them is drawn with its title upper-cased in full.
TEST_F(GenerateRun, ChartDialogAndMacroSheetsAreNoRoadmaps) {
    const auto excel = workbook("odd_sheets.xlsx");
    const ooxml::WorkbookReader wb = ooxml::WorkbookReader::open(excel);
    ASSERT_EQ(wb.sheet_names(), (std::vector<std::string>{"Config", "Plan", "Dialog1", "Macro1", "Chart1"}));
    std::vector<bool> worksheets;
    // Goes one past the last sheet on purpose: an index out of range must answer false. Five
    // sheets therefore give six answers.
    for (std::size_t i = 0; i <= wb.sheet_names().size(); ++i) worksheets.push_back(wb.is_worksheet(i));
    EXPECT_EQ(worksheets, (std::vector<bool>{true, true, false, false, false, false}));

    Recorder rec;
    const Outcome o = run(excel, {}, rec.components());
    ASSERT_TRUE(o.errors.empty()) << o.errors.front();
    EXPECT_EQ(o.progress, (std::vector<std::string>{"Opening Excel file" + kEllipsis,
                                                    "Processing sheet: Plan" + kEllipsis,
                                                    "Drawing Plan (1 page)" + kEllipsis}));
    ASSERT_EQ(rec.slides.size(), 1u);
    // The literal is split after the first character because a hex escape takes in as many hex
    // digits as follow, and the B and E of the word would count as such.
    EXPECT_EQ(rec.slides[0].title, "\xC3\x9C" "BERBLICK CAF\xC3\x89 STRASSE");

    // Naming the chart sheet outright does not help either: the run ends as if no sheet had
    // matched.
    GenerateOptions only_chart;
    only_chart.sheet_filter = "Chart1";
    const Outcome none = run(excel, only_chart, rec.components());
    EXPECT_EQ(none.errors, std::vector<std::string>{std::string(kNoDataSheetsText)});
}

TEST_F(GenerateRun, LockedWorkbookGetsItsOwnMessage) {
    // Held open by Excel on Windows; without read access on Linux.
    const auto excel = workbook("runs.xlsx");
    Recorder rec;
#ifdef _WIN32
    // Has to be a named object: the workbook is held for as long as it lives, here to the end of
    // the test.
    const test::HeldWithoutSharing in_excel(excel);
    ASSERT_TRUE(in_excel.held());
#else
    const test::FilePermissionsHold as_any_user;  // root too
    std::filesystem::permissions(excel, std::filesystem::perms::none);
#endif
    // Makes sure that the workbook really is locked. If it could be read, the run would succeed
    // and the failures below would point at the wrong cause.
    ASSERT_FALSE(std::ifstream(excel).good()) << "the workbook can still be read";
    const Outcome locked = run(excel, {}, rec.components());
    EXPECT_EQ(locked.errors, std::vector<std::string>{std::string(kWorkbookLockedText)});
    EXPECT_TRUE(rec.slides.empty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "plan.pptx"));
}

#ifdef _WIN32
// A deck open in PowerPoint cannot be replaced: the run says so, naming it, and the deck
// that was there stays, with no temporary file left beside it.
TEST_F(GenerateRun, ADeckOpenInPowerPointIsSaidToBeAndKept) {
    const auto excel = dir_.path() / std::filesystem::path(u8"Plan f\u00FCr 2026.xlsx");
    std::filesystem::copy_file(test::fixture("generate/runs.xlsx"), excel);
    const auto deck = dir_.path() / std::filesystem::path(u8"Plan f\u00FCr 2026.pptx");
    { std::ofstream(deck, std::ios::binary) << "the deck shown in PowerPoint"; }
    // Declared outside the block so that the result can be checked after the deck has been let go.
    Outcome o;
    {
        // Holds the deck only for the length of the block. It has to be released before the check
        // below reads the file's text.
        const test::HeldWithoutSharing in_powerpoint(deck);
        ASSERT_TRUE(in_powerpoint.held());
        Recorder rec;
        o = run(excel, {}, rec.components());
    }
    EXPECT_EQ(o.errors, std::vector<std::string>{deck_locked_text("Plan f\xC3\xBCr 2026.pptx")});
    EXPECT_FALSE(o.out_path);
    EXPECT_EQ(test::file_text(deck), "the deck shown in PowerPoint");
    // Lists the whole folder, since a temporary file left behind could have any name. Directory
    // order is not defined, hence the sort.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Plan f\xC3\xBCr 2026.pptx", "Plan f\xC3\xBCr 2026.xlsx"}));
}
#endif

// A workbook whose folder and name are beyond ASCII (and beyond any one code page) is
// read, and its deck written beside it under the same name.
TEST_F(GenerateRun, AWorkbookNamedBeyondAsciiGetsItsDeckBesideIt) {
    namespace fs = std::filesystem;
    // Accented Latin letters next to Chinese ones: no single-byte code page holds both, so a path
    // converted through one on the way would lose characters.
    const fs::path folder = dir_.path() / fs::path(u8"\u00DCberblick \u00DCn\u00EFc\u00F8d\u00E9 \u8DEF\u7EBF\u56FE");
    fs::create_directory(folder);
    const fs::path excel = folder / fs::path(u8"Plan f\u00FCr 2026.xlsx");
    fs::copy_file(test::fixture("generate/runs.xlsx"), excel);
    Recorder rec;
    const Outcome o = run(excel, {}, rec.components());
    ASSERT_TRUE(o.errors.empty()) << o.errors.front();
    ASSERT_TRUE(o.out_path);
    EXPECT_EQ(*o.out_path, folder / fs::path(u8"Plan f\u00FCr 2026.pptx"));
    EXPECT_EQ(rec.slides.size(), 5u);
    const ooxml::Package deck = ooxml::Package::open(*o.out_path);
    EXPECT_TRUE(deck.has_part("ppt/slides/slide5.xml"));
    // The run must leave nothing else in the folder, such as a temporary file under a differently
    // encoded name.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
        << "the workbook and the deck, nothing else";
}

// Calls generate_roadmap itself, because run() brings its own done callback. The callback comes
// after the deck is saved, so a failure in it is reported as an error while the finished file
// stays.
TEST_F(GenerateRun, FailingDoneCallbackIsReportedAsAnError) {
    Recorder rec;
    std::vector<std::string> errors;
    GenerateOptions options;
    options.dates = &iso_dates();
    generate_roadmap(
        workbook("runs.xlsx"), tmpl::ViewMode::Monthly, [](const std::string&) {},
        [](const std::filesystem::path&, const std::vector<std::string>&) { throw std::runtime_error("window gone"); },
        [&](const std::string& m) { errors.push_back(m); }, options, rec.components());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("window gone\n\n", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "plan.pptx"));
}

// Runs the four combinations of the two options. Without risks wanted, the component is not
// touched at all and grouping makes no difference.
TEST_F(GenerateRun, RisksComponentIsAskedOnlyWhenPresentAndWanted) {
    // Claims to hold data but has no item, colour or tooltip to give, which is enough to stand in
    // for a risks sheet.
    struct Data : render::RisksIssues {
        bool has_data() const override { return true; }
        bool has_items(std::string_view, std::string_view, std::string_view,
                       const std::vector<std::string>*) const override {
            return false;
        }
        bool has_items_exact(std::string_view, std::string_view, std::string_view) const override { return false; }
        std::optional<ooxml::Rgb> get_circle_color(std::string_view, std::string_view, std::string_view,
                                                   std::optional<bool>) const override {
            return std::nullopt;
        }
        std::string build_tooltip(std::string_view, std::string_view, std::string_view) const override { return ""; }
    };
    struct FakeRisks : RisksComponent {
        int reads = 0;
        std::vector<std::string> appendices;
        std::shared_ptr<const render::RisksIssues> read_risks_issues(const ooxml::WorkbookReader&) override {
            // One read has to serve the whole run, although three roadmaps use the result.
            ++reads;
            return std::make_shared<Data>();
        }
        void build_appendix_slide(ooxml::Presentation&, const render::RisksIssues&, const std::string& title) override {
            appendices.push_back(title);
        }
        void build_appendix_slide_grouped(ooxml::Presentation&, const render::RisksIssues&, const std::string& title,
                                          const std::vector<std::string>& order, bool) override {
            // Notes the length of the list with the title, which tells a grouped call from a plain
            // one and shows that each roadmap passes its own list.
            appendices.push_back(title + ":" + std::to_string(order.size()));
        }
    };
    const auto excel = workbook("runs.xlsx");
    for (const bool wanted : {false, true}) {
        for (const bool grouped : {false, true}) {
            // Shared between the test and the parts, so the counters can still be read after the
            // run.
            auto risks = std::make_shared<FakeRisks>();
            Recorder rec;
            Components parts = rec.components();
            parts.risks_issues = risks;
            GenerateOptions options;
            options.include_risks = wanted;
            options.group_by_swimlane = grouped;
            run(excel, options, parts);
            EXPECT_EQ(risks->reads, wanted ? 1 : 0);
            // The grouped appendix gets 3, 30 and 3 entries for the three sheets; the plain one
            // gets the sheet title alone, and the order is that of the roadmaps.
            const std::vector<std::string> expected =
                !wanted ? std::vector<std::string>{}
                        : grouped ? std::vector<std::string>{"Alpha:3", "Big:30", "Roadmap:3"}
                                  : std::vector<std::string>{"Alpha", "Big", "Roadmap"};
            EXPECT_EQ(risks->appendices, expected);
        }
    }
}

// Pages count from 1, the expected list from 0. First wants the legend on the last page as well as
// on the first, which shows only from three pages on; EndAll wants it on no page, since its legend
// comes after the roadmaps.
TEST(LegendPlacement, PagesThatCarryTheLegend) {
    struct Case {
        tmpl::LegendPlacement placement;
        int total;
        std::vector<bool> pages;
    };
    const std::vector<Case> cases = {
        {tmpl::LegendPlacement::First, 1, {true}},          {tmpl::LegendPlacement::First, 3, {true, false, true}}, {tmpl::LegendPlacement::Every, 3, {true, true, true}},
        {tmpl::LegendPlacement::EndRoadmap, 1, {true}},    {tmpl::LegendPlacement::EndRoadmap, 3, {false, false, true}},
        {tmpl::LegendPlacement::EndAll, 2, {false, false}},
    };
    for (const auto& c : cases)
        for (int p = 1; p <= c.total; ++p)
            EXPECT_EQ(legend_wanted_on_page(c.placement, p, c.total), c.pages[static_cast<std::size_t>(p - 1)])
                << c.placement << " page " << p;

    EXPECT_TRUE(legend_fits_below(430, 100, 540));  // 102 left: exactly 100 + 2
    // Half a point less leaves 101.5, below the 102 needed. There is no rounding in the legend's
    // favour.
    EXPECT_FALSE(legend_fits_below(430.5, 100, 540));
    // Here the room is negative, 540 - 600 - 8 = -68, and must count as not fitting.
    EXPECT_FALSE(legend_fits_below(600, 40, 540));    // lanes past the slide's bottom
}

// Items are matched by label, with case: the second "Blue" is dropped although its colour differs,
// and "blue" is added as an item of its own. Existing items keep their place and new ones follow
// in the order they come.
TEST(LegendPlacement, MergeKeepsTheFirstItemOfEachLabel) {
    std::vector<LegendItem> merged = {{tmpl::LegendKind::Swatch, "Blue", ooxml::Rgb{1, 2, 3}}, {tmpl::LegendKind::Milestone, "Milestone", {}}};
    merge_legend_items(merged, {{tmpl::LegendKind::Swatch, "Blue", ooxml::Rgb{9, 9, 9}}, {tmpl::LegendKind::Swatch, "blue", ooxml::Rgb{9, 9, 9}},
                                {tmpl::LegendKind::Dependency, "Dependency", {}}, {tmpl::LegendKind::Milestone, "Milestone", {}}});
    const std::vector<LegendItem> expected = {{tmpl::LegendKind::Swatch, "Blue", ooxml::Rgb{1, 2, 3}},
                                              {tmpl::LegendKind::Milestone, "Milestone", {}},
                                              {tmpl::LegendKind::Swatch, "blue", ooxml::Rgb{9, 9, 9}},
                                              {tmpl::LegendKind::Dependency, "Dependency", {}}};
    EXPECT_EQ(merged, expected);
}

// The sharp s becomes two letters, so the title cannot be upper-cased character by character in
// place. The page suffix is added only when the total is above one.
TEST(PageTitle, UpperCasesEveryScriptAndNumbersThePages) {
    const std::string title = "\xC3\x9C" "berblick Caf\xC3\xA9 Stra\xC3\x9F" "e";
    const std::string upper = "\xC3\x9C" "BERBLICK CAF\xC3\x89 STRASSE";
    EXPECT_EQ(page_title_text(title, 1, 1), upper);
    EXPECT_EQ(page_title_text(title, 2, 3), upper + "  \xE2\x80\x94  PAGE 2 OF 3");
}

// A name without an extension gets one added. Macro workbooks are treated like plain ones, and
// only the part after the last dot changes.
TEST(OutputPath, ReplacesTheLastExtension) {
    EXPECT_EQ(output_path_for("/data/Q3.plan.xlsx"), std::filesystem::path("/data/Q3.plan.pptx"));
    EXPECT_EQ(output_path_for("/data/plan.xlsm"), std::filesystem::path("/data/plan.pptx"));
    EXPECT_EQ(output_path_for("/data/plan"), std::filesystem::path("/data/plan.pptx"));
}

#ifndef _WIN32
// A run given no dates writes them in the short-date setting as the process read it
// first, though the setting has changed since: the window reads it once at start-up,
// before any worker, and every run after goes by that.
TEST(Generate, WithoutDatesARunGoesByTheSettingTheProcessReadFirst) {
    if (!test::ShortDateSetting::buildable()) GTEST_SKIP() << "no locale sources to build en_GB from";
    test::ShortDateSetting setting;
    ASSERT_TRUE(setting.built());
    setting.to_none();
    // If an earlier test in this process has already asked for the setting, this returns that
    // first reading and not the one just made. The test works either way, since it compares with
    // whatever was read first.
    const tmpl::LocaleDates& first = tmpl::LocaleDates::of_process();
    setting.to_day_first();
    // The check at the end means something only if the two settings write dates differently, so
    // the test stops here if they do not.
    ASSERT_NE(tmpl::LocaleDates::from_user_setting().system_date_fmt(), first.system_date_fmt())
        << "the day-first setting is in force";

    test::TempDir dir;
    const auto excel = dir / "roadmap_example.xlsx";
    std::filesystem::copy_file(test::example_workbook(), excel);
    // Day and month differ, 4 and 5, so a day-first and a month-first pattern cannot give the same
    // label.
    const Date as_of{std::chrono::year{2026}, std::chrono::month{5}, std::chrono::day{4}};
    GenerateOptions options;
    // The as-of date is placed inside a fixed range of one year, so that its label falls on the
    // drawn timeline.
    options.config_override = [&](tmpl::Config config) {
        config.use_date_override = true;
        config.override_min_date = Date{std::chrono::year{2026}, std::chrono::month{1}, std::chrono::day{1}};
        config.override_max_date = Date{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{31}};
        config.as_of_date = as_of;
        return config;
    };
    std::optional<std::filesystem::path> deck;
    std::vector<std::string> errors;
    // Leaves options.dates unset, which is the case under test, and passes no parts, so the real
    // drawing writes the label that is searched for.
    generate_roadmap(
        excel, tmpl::ViewMode::Monthly, [](const std::string&) {},
        [&](const std::filesystem::path& p, const std::vector<std::string>&) { deck = p; },
        [&](const std::string& m) { errors.push_back(m); }, options);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(deck);
    const std::string label = first.format_status_date(as_of);
    EXPECT_FALSE(test::slides_holding(*deck, label).empty()) << label;
    // The setting as it stands now, after the change. Its label must be nowhere in the deck, or
    // the run has read the setting afresh.
    const std::string later = tmpl::LocaleDates::from_user_setting().format_status_date(as_of);
    EXPECT_TRUE(test::slides_holding(*deck, later).empty()) << later;
}
#endif

}  // namespace generate_test
}  // namespace velvane::generate
