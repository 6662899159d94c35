/*
 * Checks how wide a task label is taken to be and where it is put relative to its bar.
 * estimate_text_width_pts asks a text measurer when it has one and otherwise adds up per-character
 * factors; position_label uses that width, with the text and font size read from the label itself,
 * to choose inside, right or left. FixedMeasurer supplies known widths so that the placement
 * numbers do not depend on installed fonts. Only one test uses the system font, and it is skipped
 * where there is none.
 */
#include "render/labels.h"

#include "platform/freetype_measurer.h"

#include "render/char_classes.h"
#include "render/shapes.h"

#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/slide_probe.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace velvane::render {
namespace labels_test {

using ooxml::Presentation;

// Gives fixed widths for known texts and records the pixel sizes it was asked for.
class FixedMeasurer : public platform::TextMeasurer {
public:
    explicit FixedMeasurer(std::map<std::string, double> widths) : widths_(std::move(widths)) {}
    std::optional<double> text_width(std::string_view text, int pixel_size) const override {
        std::lock_guard lock(mutex_);
        // Recorded before the lookup, so a request for an unknown text counts as asked too. The
        // tests compare the length of this list to prove that no request was made.
        sizes_.push_back(pixel_size);
        auto it = widths_.find(std::string(text));
        // No value means "cannot measure", which makes the caller fall back to its estimate.
        if (it == widths_.end()) return std::nullopt;
        return it->second;
    }
    std::vector<int> sizes() const {
        std::lock_guard lock(mutex_);
        return sizes_;
    }

private:
    std::map<std::string, double> widths_;
    // Mutable so that the const methods can lock it and add to the list of sizes.
    mutable std::mutex mutex_;
    mutable std::vector<int> sizes_;
};

// The label a task bar gets: a text box with one centred run of black text.
Shape make_label(Slide& slide, const std::string& text, std::optional<double> size_pt) {
    Shape label = _textbox(slide, 0, 0, 10, 10);
    ooxml::TextFrame frame = label.text_frame();
    frame.set_word_wrap(false);
    frame.set_anchor(ooxml::TextAnchor::Middle);
    ooxml::Paragraph p = frame.paragraphs().front();
    p.set_alignment(ooxml::TextAlign::Center);
    ooxml::TextRun run = p.add_run(text);
    // Left unset when no size is given, so the "no size" case reaches the default of 8 pt.
    if (size_pt) run.set_size(*size_pt);
    run.set_color({0, 0, 0});
    return label;
}

using test::alignment;
using test::run_color;

TEST(LabelWidth, EstimatesFromCharacterClassesWithoutAFont) {
    struct Case { std::string text; double size; double width; };
    // The width is the sum of character factors times the size, plus 2 pt. Capitals, digits and
    // the listed signs count 0.52, a space 0.26, the rest here 0.4. "Hellow (50%)" gives 6 x 0.52
    // + 5 x 0.4 + 0.26 = 5.38, then 5.38 x 8 + 2 = 45.04. An empty text is 0 and gets no padding.
    const Case cases[] = {
        {"", 8, 0.0},
        {"Hellow (50%)", 8, 45.03999999999999},  // 5.38 x 8 + 2
        {"\t", 10, 6.0},
        {" ", 10, 4.6},
        {"\xC2\xA0", 10, 6.0},                    // a no-break space is not a space here
        {"\xC3\x89\xC2\xB2", 10, 1.04 * 10 + 2},  // capital E acute and superscript two
        {"[]()%|-/\\", 1, 9 * 0.52 + 2},
        {"a.,;", 8.5, 4 * 0.4 * 8.5 + 2},         // the size is used unrounded
        {"\xCE\x94\xD0\xAF", 10, 1.04 * 10 + 2},  // Greek and Cyrillic capitals
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(estimate_text_width_pts(c.text, c.size, nullptr), c.width) << c.text;
    }
    // Compared bit for bit, where the loop above allows a few units in the last place. Adding the
    // factors in another order could change the last digit.
    EXPECT_EQ(estimate_text_width_pts("Hellow (50%)", 8, nullptr), 45.03999999999999);
    // A measurer that cannot measure leaves the estimate.
    FixedMeasurer none({});
    EXPECT_EQ(estimate_text_width_pts("Hellow (50%)", 8, &none), 45.03999999999999);
    EXPECT_FALSE(is_upper_or_digit(U'a'));
    EXPECT_TRUE(is_upper_or_digit(U'\U0001D7CE'));  // mathematical bold digit zero
}

TEST(LabelWidth, MeasuresAtTheRoundedPixelSizeAndPads) {
    FixedMeasurer m({{"Task", 20.0}});
    struct Case { double size; int pixels; };
    // Halves round to the even pixel: 8.5 asks for 8, but 7.5 also gives 8 and 9.5 gives 10. A
    // measured width gets 1 pt of padding, not the 2 pt of the estimate, so 20 becomes 21 at each
    // size.
    for (const Case& c : {Case{8.5, 8}, Case{9.5, 10}, Case{10.49, 10}, Case{7.5, 8}, Case{12, 12}}) {
        EXPECT_EQ(estimate_text_width_pts("Task", c.size, &m), 21.0) << c.size;
        EXPECT_EQ(m.sizes().back(), c.pixels) << c.size;
    }
    const std::size_t asked = m.sizes().size();
    EXPECT_EQ(estimate_text_width_pts("", 8, &m), 0.0);
    EXPECT_EQ(m.sizes().size(), asked);  // an empty text is not measured
    // Sizes no font can have fall back to the estimate without asking.
    EXPECT_DOUBLE_EQ(estimate_text_width_pts("Task", 0.2, &m), 0.2 * (0.52 + 3 * 0.4) + 2);
    // A size of 0.2 rounds to zero pixels, so the measurer is left alone and "Task" is estimated
    // as 0.2 x 1.72 + 2 = 2.344.
    EXPECT_EQ(m.sizes().size(), asked);
}

TEST(LabelWidth, TheSystemFontMeasuresNarrowerThanTheEstimateForLowerCase) {
    const platform::TextMeasurer& fonts = platform::system_text_measurer();
    if (!fonts.text_width("x", 10)) GTEST_SKIP() << "no font on this system";
    const double measured = estimate_text_width_pts("iiiiiiiiii", 10, &fonts);
    const double estimated = estimate_text_width_pts("iiiiiiiiii", 10, nullptr);
    EXPECT_GT(measured, 1.0);
    // The estimate treats an "i" like other lower-case letters, 10 x 0.4 x 10 + 2 = 42, while a
    // real font makes it much narrower.
    EXPECT_LT(measured, estimated);
    EXPECT_EQ(*fonts.text_width("iiiiiiiiii", 10) + 1.0, measured);
}

TEST(LabelPlacement, InsideRightOrLeftOfTheBar) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<double> size;
        double left_pos, bar_width, timeline_left, timeline_width;
        bool white;
        double left, width;
        const char* align;
        const char* color;
    };
    // Measured widths are 1.0 pt below the label widths the cases name.
    FixedMeasurer m({{"wide", 74.92}, {"fifty", 49.0}, {"exact", 29.0}, {"edge", 79.0}});
    // A label that fits, equality included, takes the bar's own box. Otherwise it goes right,
    // starting 4 pt before the bar's end: 200 + 30 - 4 = 226. If it would pass the timeline's
    // right edge it goes left and ends 4 pt inside the bar: 850 + 4 - 75.92 = 778.08. A left label
    // that would start before the slide is cut, so "fifty" runs from 0 to 14. Ending exactly on
    // the edge, 126 + 80 = 206, still counts as right.
    const Case cases[] = {
        {"right", "Hellow (50%)", 8, 200, 30, 80, 860, true, 226.0, 45.04, "l", "000000"},
        {"left", "wide", 8, 850, 60, 80, 860, true, 778.08, 75.92, "r", "000000"},
        {"left at the slide edge", "fifty", 8, 10, 30, 0, 50, true, 0.0, 14.0, "r", "000000"},
        {"fits exactly", "exact", 8, 100, 30, 80, 860, true, 100.0, 30.0, "ctr", "FFFFFF"},
        {"inside, not white", "exact", 8, 100, 40, 80, 860, false, 100.0, 40.0, "ctr", "000000"},
        {"ends at the edge", "edge", 8, 100, 30, 0, 206, true, 126.0, 80.0, "l", "000000"},
        {"empty", "", 8, 100, 1, 80, 860, true, 100.0, 1.0, "ctr", ""},
        {"no size", "Hellow (50%)", std::nullopt, 200, 30, 80, 860, true, 226.0, 45.04, "l", "000000"},
    };
    test::TempDir dir;
    Presentation deck;
    Slide& slide = deck.add_slide();
    for (const Case& c : cases) {
        Shape label = make_label(slide, c.text, c.size);
        position_label(label, c.left_pos, c.bar_width, 100, 10, c.timeline_left, c.timeline_width, &m, c.white);
        // Positions are stored in EMU, 12700 to the point, and the tolerance of 1 EMU allows for
        // rounding.
        EXPECT_NEAR(label.left(), c.left * 12700, 1.0) << c.name;
        EXPECT_NEAR(label.width(), c.width * 12700, 1.0) << c.name;
        EXPECT_NEAR(label.height(), 12.8 * 12700, 1.0) << c.name;  // 8 pt text, 1.6 times
        EXPECT_NEAR(label.top(), 98.6 * 12700, 1.0) << c.name;     // centred on the bar
        EXPECT_EQ(alignment(label), c.align) << c.name;
        if (*c.color) {
            EXPECT_EQ(run_color(label), c.color) << c.name;
        }
    }
    deck.save(dir / "labels.pptx");
    EXPECT_EQ(test::describe(test::validate_deck(dir / "labels.pptx")), "");
}

TEST(LabelPlacement, ReadsTextAndSizeFromTheLabel) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    Shape label = _textbox(slide, 0, 0, 10, 10);
    EXPECT_EQ(_get_label_text(label), "");
    EXPECT_EQ(_get_label_font_size_pt(label), 8.0);
    label.text_frame().set_text("first\nsecond");
    auto paragraphs = label.text_frame().paragraphs();
    // Only the second paragraph has a size, so the reader has to look past the first run to find
    // 11.5.
    paragraphs[1].runs()[0].set_size(11.5);
    EXPECT_EQ(_get_label_text(label), "first\nsecond");
    EXPECT_EQ(_get_label_font_size_pt(label), 11.5);
    paragraphs[0].runs()[0].element().child("a:rPr").append_attribute("sz") = 0;  // zero counts as unset
    EXPECT_EQ(_get_label_font_size_pt(label), 11.5);

    // A taller font sets the height; the box stays centred on the bar.
    position_label(label, 0, 500, 100, 10, 0, 960, nullptr);
    EXPECT_NEAR(label.height(), 11.5 * 1.6 * 12700, 1.0);
    EXPECT_NEAR(label.top(), (100 + (10 - 18.4) / 2) * 12700, 1.0);

    // A connector holds no text, and the readers answer with an empty text and the default size
    // instead of failing.
    Shape line = slide.add_connector(0, 0, 10, 10);
    EXPECT_EQ(_get_label_text(line), "");
    EXPECT_EQ(_get_label_font_size_pt(line), 8.0);
}

}  // namespace labels_test
}  // namespace velvane::render
