/*
 * Drives the shape toolkit on decks built in memory and reads the resulting DrawingML back,
 * checking element order, colours and lengths in EMU (12700 to the point). A typical case adds a
 * slide, makes shapes with the factories, applies setters or effects and inspects the shape
 * properties through the probe helpers. Several cases then save the deck and hand it to the
 * validator, because XML that looks right node by node can still break the schema. The long
 * hover-tip case also reopens the saved package, and the last case has LibreOffice convert a deck
 * to PDF.
 */
#include "ooxml/error.h"
#include "render/shapes.h"

#include "ooxml/drawingml.h"
#include "ooxml/package.h"
#include "ooxml/xml.h"
#include "render/errors.h"

#include "support/libreoffice.h"
#include "support/linux_tools.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/slide_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velvane::render {
namespace shapes_test {

using ooxml::Presentation;

// Keeps document order and duplicates, so one comparison against a list checks presence, order and
// number of the children.
std::vector<std::string> child_names(pugi::xml_node parent) {
    std::vector<std::string> names;
    for (pugi::xml_node n : parent.children()) names.emplace_back(n.name());
    return names;
}

// Copies the node into a document of its own, so the text covers just that subtree and can be
// compared between shapes or before and after a call.
std::string xml_of(pugi::xml_node node) {
    pugi::xml_document d;
    d.append_copy(node);
    return ooxml::serialize_xml(d);
}

using test::alpha_of;
using test::color_of;
using test::sp_pr;
pugi::xml_node effects(const Shape& s) { return test::effect_list(s); }

// Saves the deck and expects no problem from the validator.
void expect_valid(const Presentation& deck, const std::string& name) {
    test::TempDir dir;
    deck.save(dir / name);
    // No problems give an empty description; otherwise the failed comparison prints the problems
    // themselves, with the deck's name.
    EXPECT_EQ(test::describe(test::validate_deck(dir / name)), "") << name;
}

TEST(PropertySetters, FillsOutlinesAndTextColoursReplaceWhatWasThere) {
    Presentation deck;
    Slide& slide = deck.add_slide();

    Shape a = _rect(slide, 10, 10, 100, 20);
    // No width is given, so the default applies: 0.5 pt * 12700 = 6350 EMU.
    set_line(a, 0, 0, 0);
    EXPECT_EQ(test::line_width(a), 6350);
    EXPECT_EQ(test::line_hex(a), "000000");

    Shape b = _rect(slide, 10, 40, 100, 20);
    // Starts from a:noFill on purpose: an outline holds a single fill, so set_line has to take
    // a:noFill out and not add a:solidFill beside it. The way back is checked below. The width of
    // 2 pt becomes 2 * 12700 = 25400 EMU.
    set_no_line(b);
    set_line(b, 255, 0, 0, 2);
    EXPECT_EQ(child_names(test::outline(b)), std::vector<std::string>{"a:solidFill"});
    EXPECT_EQ(test::line_width(b), 25400);
    set_no_line(b);
    EXPECT_EQ(child_names(test::outline(b)), std::vector<std::string>{"a:noFill"});

    Shape c = _rect(slide, 10, 70, 100, 20);
    apply_trellis_fill(c, {1, 2, 3}, {4, 5, 6});
    apply_shadow(c);
    set_fill(c, 0xA5, 0x10, 0xFF);  // after an effect: the effect list stays last
    set_line(c, 1, 1, 1);
    // The schema fixes the order of these children. The effect list existed before the solid fill
    // and the line were set, so a setter that simply appended would leave them behind a:effectLst.
    // The a:pattFill of the trellis has to be gone too.
    EXPECT_EQ(child_names(sp_pr(c)),
              (std::vector<std::string>{"a:xfrm", "a:prstGeom", "a:solidFill", "a:ln", "a:effectLst"}));
    EXPECT_EQ(test::fill_hex(c), "A510FF");
    // Swaps the fill in place: a:noFill takes the position of a:solidFill, and outline and effects
    // stay.
    set_no_fill(c);
    EXPECT_EQ(child_names(sp_pr(c)),
              (std::vector<std::string>{"a:xfrm", "a:prstGeom", "a:noFill", "a:ln", "a:effectLst"}));

    Shape text = _textbox(slide, 10, 100, 200, 40);
    ooxml::TextFrame frame = text.text_frame();
    // The two line breaks in a row give three paragraphs with an empty one in the middle. The
    // extra runs below bring paragraphs 0 and 2 to two runs each, so colouring just the first run
    // would be noticed.
    frame.set_text("one two\n\nthree four");
    frame.paragraphs()[0].add_run(" more");
    frame.paragraphs()[2].add_run(" more");
    set_text_color(text, 0, 128, 255);
    int coloured = 0;
    for (const ooxml::Paragraph& p : frame.paragraphs()) {
        for (const ooxml::TextRun& r : p.runs()) {
            EXPECT_EQ(color_of(r.element().child("a:rPr").child("a:solidFill")), "0080FF");
            ++coloured;
        }
    }
    // Two runs in each of two paragraphs. Without this count the loop would also pass if it met no
    // run at all.
    EXPECT_EQ(coloured, 4);
    EXPECT_FALSE(frame.paragraphs()[1].element().first_child());  // the empty paragraph stays empty
    expect_valid(deck, "setters.pptx");
}

TEST(ShapeFactories, BoxesPresetsRoundingAndRotation) {
    Presentation deck;
    Slide& slide = deck.add_slide();

    // The diamond takes one size for both extents: 100, 50 and 10 pt become 1270000, 635000 and
    // 127000 EMU.
    Shape d = _diamond(slide, 100, 50, 10);
    EXPECT_EQ((std::vector<std::int64_t>{d.left(), d.top(), d.width(), d.height()}),
              (std::vector<std::int64_t>{1270000, 635000, 127000, 127000}));
    EXPECT_EQ(test::preset(d), "diamond");

    // 0.00001 pt is 0.127 EMU, which leaves a height of 0 in whole units.
    Shape thin = _rect(slide, 1, 2, 30, 0.00001);
    EXPECT_EQ(thin.height(), 0);
    Shape negative = _rect(slide, 1, 2, -30, 5);
    EXPECT_EQ(negative.width(), 0);  // never a negative extent

    Shape rounded = _rounded_rect(slide, 10, 10, 80, 10);
    using Guides = std::vector<std::string>;
    // Adjustments are stored in 100000ths, so the default rounding of the factory is 0.25.
    EXPECT_EQ(test::adjustments(rounded), Guides{"adj=val 25000"});
    // 0.29 has no exact binary form: times 100000 it lands just below 29000, and the fraction is
    // cut off, not rounded, which gives 28999.
    set_rounding(rounded, 0.29);
    EXPECT_EQ(test::adjustments(rounded), Guides{"adj=val 28999"});
    // An adjustment that is no number, or whose guide value no whole number can hold, is
    // refused and leaves the guide as it was.
    for (double bad : {std::nan(""), 1e15, -1e15}) {
        EXPECT_THROW(set_rounding(rounded, bad), RenderError) << bad;
        EXPECT_EQ(test::adjustments(rounded), Guides{"adj=val 28999"}) << bad;
    }

    struct Rot { double degrees; const char* rot; };
    // Rotation is stored in 60000ths of a degree: 180 * 60000 = 10800000. For 0 degrees nothing is
    // reported, so the expected text is empty.
    for (const Rot& r : {Rot{180, "10800000"}, Rot{90, "5400000"}, Rot{270, "16200000"}, Rot{0, ""}}) {
        Shape t = _triangle(slide, 5, 5, 10, 10, r.degrees);
        EXPECT_EQ(test::rotation_attr(t), r.rot) << r.degrees;
        EXPECT_EQ(test::preset(t), "triangle");
    }

    Shape box = _textbox(slide, 1, 1, 50, 10);
    EXPECT_TRUE(test::no_fill(box));
    EXPECT_FALSE(test::has_line(box));
    // A p:style element would let the theme supply line, fill or effects, so the text box must not
    // carry one.
    EXPECT_FALSE(box.element().child("p:style"));
    // A new text box starts with one paragraph and no runs; callers add their first run to
    // paragraph 0. The ASSERT guards the index below it.
    ASSERT_EQ(box.text_frame().paragraphs().size(), 1u);
    EXPECT_TRUE(box.text_frame().paragraphs()[0].runs().empty());

    // Each factory call adds exactly one shape, on top.
    const std::size_t before = slide.shape_count();
    Shape top = _rect(slide, 0, 0, 1, 1);
    EXPECT_EQ(slide.shape_count(), before + 1);
    // Slide order is stacking order, so the last shape is the topmost one.
    EXPECT_EQ(slide.shapes().back().element(), top.element());

    // A shape whose geometry is free-form is left alone by the rounding.
    Shape freeform = _rect(slide, 0, 0, 1, 1);
    // With the preset geometry gone there is no guide to adjust, and set_rounding must not create
    // a new a:prstGeom to hold one.
    sp_pr(freeform).remove_child("a:prstGeom");
    set_rounding(freeform, 0.5);
    EXPECT_FALSE(sp_pr(freeform).child("a:prstGeom"));
    expect_valid(deck, "factories.pptx");
}

TEST(ShapeEffects, ShadowAndGlowKeepEachOtherInSchemaOrder) {
    Presentation deck;
    Slide& slide = deck.add_slide();

    Shape plain = _rect(slide, 0, 0, 10, 10);
    apply_shadow(plain);
    EXPECT_EQ(child_names(sp_pr(plain)).back(), "a:effectLst");
    pugi::xml_node shadow = test::effect(plain, "a:innerShdw");
    EXPECT_EQ(child_names(effects(plain)), std::vector<std::string>{"a:innerShdw"});
    // The inner shadow in points and degrees: blur 50800 / 12700 = 4 pt, distance 59690 / 12700 =
    // 4.7 pt, direction 5400000 / 60000 = 90 degrees, which points down. An alpha of 40000 is 40 %
    // opaque.
    EXPECT_STREQ(shadow.attribute("blurRad").value(), "50800");
    EXPECT_STREQ(shadow.attribute("dist").value(), "59690");
    EXPECT_STREQ(shadow.attribute("dir").value(), "5400000");
    EXPECT_EQ(color_of(shadow), "000000");
    EXPECT_EQ(alpha_of(shadow), "40000");

    // Either order gives glow then shadow.
    Shape first_shadow = _rect(slide, 0, 0, 10, 10);
    apply_shadow(first_shadow);
    apply_glow(first_shadow, 255, 0, 0);
    Shape first_glow = _rect(slide, 0, 0, 10, 10);
    apply_glow(first_glow, 255, 0, 0);
    apply_shadow(first_glow);
    for (const Shape& s : {first_shadow, first_glow}) {
        EXPECT_EQ(child_names(effects(s)), (std::vector<std::string>{"a:glow", "a:innerShdw"}));
        pugi::xml_node glow = test::effect(s, "a:glow");
        // Defaults of apply_glow: a radius of 3 pt (38100 EMU) and a transparency of 0.3, stored
        // as the opacity 70000.
        EXPECT_STREQ(glow.attribute("rad").value(), "38100");
        EXPECT_EQ(color_of(glow), "FF0000");
        EXPECT_EQ(alpha_of(glow), "70000");
        // Comparing the serialised lists also covers attributes and nested colour elements that
        // the single checks above do not look at.
        EXPECT_EQ(xml_of(effects(s)), xml_of(effects(first_shadow)));
    }

    // Radius, colour and transparency.
    struct Glow { double radius, transparency; const char* rad; const char* alpha; };
    // Alpha is (1 - transparency) * 100000, cut to a whole number. For 0.8 the difference falls
    // just short of 0.2 in binary, so 19999 is written and not 20000. The two ends, 0.0 and 1.0,
    // give 100000 and 0.
    for (const Glow& g : {Glow{2, 0.3, "25400", "70000"}, Glow{3, 0.8, "38100", "19999"},
                          Glow{3, 0.0, "38100", "100000"}, Glow{3, 1.0, "38100", "0"}}) {
        Shape s = _rect(slide, 0, 0, 10, 10);
        apply_glow(s, 255, 165, 0, g.radius, g.transparency);
        pugi::xml_node glow = test::effect(s, "a:glow");
        EXPECT_STREQ(glow.attribute("rad").value(), g.rad);
        EXPECT_EQ(color_of(glow), "FFA500");
        EXPECT_EQ(alpha_of(glow), g.alpha) << g.transparency;
    }

    // Repeats replace; other effects go.
    Shape twice = _rect(slide, 0, 0, 10, 10);
    apply_glow(twice, 1, 2, 3);
    apply_glow(twice, 4, 5, 6);
    apply_shadow(twice);
    apply_shadow(twice);
    EXPECT_EQ(child_names(effects(twice)), (std::vector<std::string>{"a:glow", "a:innerShdw"}));
    EXPECT_EQ(color_of(test::effect(twice, "a:glow")), "040506");

    Shape crowded = _rect(slide, 0, 0, 10, 10);
    // Builds by hand a list the toolkit would not write itself: two glows and an outer shadow.
    // apply_shadow has to keep the first glow (090909), drop the second and remove the outer
    // shadow.
    pugi::xml_node list = ooxml::get_or_insert(sp_pr(crowded), "a:effectLst");
    ooxml::set_color_child(ooxml::insert_in_schema_order(list, "a:glow"), {9, 9, 9});
    ooxml::set_color_child(ooxml::insert_in_schema_order(list, "a:glow"), {8, 8, 8});
    ooxml::set_color_child(ooxml::insert_in_schema_order(list, "a:outerShdw"), {7, 7, 7});
    apply_shadow(crowded);
    EXPECT_EQ(child_names(list), (std::vector<std::string>{"a:glow", "a:innerShdw"}));
    EXPECT_EQ(color_of(list.child("a:glow")), "090909");
    // Puts the outer shadow back to show that apply_glow clears foreign effects as well, while the
    // inner shadow survives.
    ooxml::set_color_child(ooxml::insert_in_schema_order(list, "a:outerShdw"), {7, 7, 7});
    apply_glow(crowded, 1, 1, 1);
    EXPECT_EQ(child_names(list), (std::vector<std::string>{"a:glow", "a:innerShdw"}));

    // A radius that is not a number has no EMU value, so the call throws; the deck is validated
    // after the refused call.
    EXPECT_THROW(apply_glow(crowded, 1, 1, 1, std::nan(""), 0.3), ooxml::Error);
    expect_valid(deck, "effects.pptx");
}

TEST(ShapeEffects, TrellisFillTakesTheFillsPlace) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    // Start states for the fill. Whatever was there, exactly one fill may remain afterwards, and
    // it has to stand before a:ln.
    for (const char* before : {"", "a:solidFill", "a:noFill", "a:gradFill", "a:pattFill"}) {
        Shape s = _rounded_rect(slide, 0, 0, 50, 10);
        if (*before == 'a') {
            // A solid fill goes through set_fill because it needs a colour; the other kinds are
            // put in as bare elements, enough to see whether they are replaced.
            if (std::string_view(before) == "a:solidFill") set_fill(s, 9, 9, 9);
            else ooxml::replace_fill(sp_pr(s), before);
        }
        // Outline and shadow come first, so the pattern has to be inserted in front of existing
        // siblings and cannot just be appended.
        set_line(s, 0, 0, 0);
        apply_shadow(s);
        apply_trellis_fill(s, {47, 108, 160}, {135, 184, 229});
        EXPECT_EQ(child_names(sp_pr(s)),
                  (std::vector<std::string>{"a:xfrm", "a:prstGeom", "a:pattFill", "a:ln", "a:effectLst"}))
            << before;
        EXPECT_EQ(child_names(sp_pr(s).child("a:pattFill")), (std::vector<std::string>{"a:fgClr", "a:bgClr"}));
        // The colours in hex: 47, 108, 160 is 2F6CA0 for the foreground and 135, 184, 229 is
        // 87B8E5 for the background.
        EXPECT_EQ(test::pattern(s), (test::Pattern{"trellis", "2F6CA0", "87B8E5"}));
    }
    // set_fill replaces the pattern again.
    Shape s = slide.shapes().back();
    set_fill(s, 1, 2, 3);
    EXPECT_EQ(test::pattern(s), test::Pattern{});
    expect_valid(deck, "trellis.pptx");
}

TEST(ShapeEffects, AShapeWithoutPropertiesIsLeftAlone) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    Shape s = _rect(slide, 0, 0, 10, 10);
    // p:spPr holds fill, outline and effects, and p:nvSpPr leads to the hover link. With both gone
    // the helpers have nowhere to write, so each must return without rebuilding them; the
    // serialised text would show the smallest addition.
    s.element().remove_child("p:spPr");
    s.element().remove_child("p:nvSpPr");
    const std::string before = xml_of(s.element());
    apply_shadow(s);
    apply_glow(s, 1, 2, 3);
    apply_trellis_fill(s, {1, 2, 3}, {4, 5, 6});
    add_screen_tip(s, slide, "tip");
    EXPECT_EQ(xml_of(s.element()), before);
}

TEST(HoverTips, TextIsKeptAsWrittenAndSurvivesTheFile) {
    struct Case { std::string text; std::string stored; };
    // The rules behind the pairs: a lone CR, a lone LF and a CR LF pair each become one CR LF, so
    // "\n\r" counts as two breaks. Characters that XML 1.0 forbids, here U+0007 and U+FFFE, are
    // dropped, while a tab is kept.
    const Case cases[] = {
        {"A\nB", "A\r\nB"},
        {"A\rB\r\nC\n\rD", "A\r\nB\r\nC\r\n\r\nD"},
        {"x < y & z", "x < y & z"},
        {"Q&A&#65; &amp; &#x41;", "Q&A&#65; &amp; &#x41;"},  // no reference is decoded
        {"bell\x07here \"quoted\" it's", "bellhere \"quoted\" it's"},
        {"tab\there", "tab\there"},
        {"", ""},
        {"caf\xC3\xA9 \xEF\xBF\xBE", "caf\xC3\xA9 "},
    };
    test::TempDir dir;
    Presentation deck;
    Slide& slide = deck.add_slide();
    std::vector<Shape> shapes;
    for (const Case& c : cases) {
        Shape s = _rect(slide, 0, 0, 10, 10);
        add_screen_tip(s, slide, c.text);
        shapes.push_back(s);
    }
    deck.save(dir / "tips.pptx");
    EXPECT_EQ(test::describe(test::validate_deck(dir / "tips.pptx")), "");

    ooxml::Package pkg = ooxml::Package::open(dir / "tips.pptx");
    const std::string& raw = pkg.part("ppt/slides/slide1.xml");
    // Looks at the raw part because an XML parser turns literal line breaks inside an attribute
    // into spaces. The breaks survive only as character references.
    EXPECT_NE(raw.find(R"(tooltip="A&#13;&#10;B")"), std::string::npos);
    const ooxml::SlideView written(raw);
    std::vector<std::string> read_back;
    for (const ooxml::ShapeView& sp : written.shapes()) {
        const pugi::xml_node link = test::hover_link(sp);
        // The link has exactly two attributes, also for the empty tip, so the tooltip is written
        // even when it has no text.
        EXPECT_EQ(std::distance(link.attributes_begin(), link.attributes_end()), 2);
        read_back.push_back(test::screen_tip(sp));
    }
    ASSERT_EQ(read_back.size(), std::size(cases));
    for (std::size_t i = 0; i < read_back.size(); ++i) EXPECT_EQ(read_back[i], cases[i].stored) << i;

    // Every tip of the slide shares one relationship to about:blank.
    const auto rels = pkg.relationships("ppt/slides/slide1.xml");
    int links = 0;
    for (const auto& r : rels) {
        if (r.type == ooxml::reltype::kHyperlink) {
            ++links;
            EXPECT_EQ(r.target, "about:blank");
            EXPECT_TRUE(r.external);
        }
    }
    EXPECT_EQ(links, 1);
}

TEST(HoverTips, ASecondTipReplacesTheFirstAndEachSlideHasItsOwnLink) {
    Presentation deck;
    Slide& one = deck.add_slide();
    Slide& two = deck.add_slide();
    Shape s = _rect(one, 0, 0, 10, 10);
    add_screen_tip(s, one, "first");
    add_screen_tip(s, one, "second");
    // Lists the children of the link's parent and not the link itself, so a second a:hlinkClick
    // left by the first tip would show.
    EXPECT_EQ(child_names(test::hover_link(s).parent()), std::vector<std::string>{"a:hlinkClick"});
    EXPECT_EQ(test::screen_tip(s), "second");
    const std::string id_one = test::link_id(s);

    Shape other = _textbox(two, 0, 0, 10, 10);
    add_screen_tip(other, two, "on two");
    // get_or_add returns the id of a matching relationship if there is one, so equal ids show that
    // the tip used that very relationship. The call for the first slide checks that work on the
    // second did not disturb it.
    EXPECT_EQ(two.get_or_add_relationship(ooxml::reltype::kHyperlink, "about:blank"),
              test::link_id(other));
    EXPECT_EQ(one.get_or_add_relationship(ooxml::reltype::kHyperlink, "about:blank"), id_one);
    expect_valid(deck, "two-slides.pptx");
}

TEST(Toolkit, LibreOfficeDrawsADeckMadeWithTheToolkit) {
    test::TempDir dir;
    Presentation deck;
    Slide& slide = deck.add_slide();
    Shape band = _rect(slide, 0, 100, 960, 120);
    set_fill(band, 232, 236, 242);
    set_no_line(band);
    Shape bar = _rounded_rect(slide, 100, 140, 300, 14);
    set_fill(bar, 47, 108, 160);
    set_line(bar, 0, 0, 0);
    apply_shadow(bar);
    apply_glow(bar, 0, 176, 80);
    add_screen_tip(bar, slide, "50 % complete\nStart 1 Mar 2026");
    // Drawn after the bar at the same corner and height but 150 of its 300 pt wide, so it covers
    // the left half: 50 % progress.
    Shape progress = _rounded_rect(slide, 100, 140, 150, 14);
    apply_trellis_fill(progress, {47, 108, 160}, {135, 184, 229});
    set_no_line(progress);
    apply_shadow(progress);
    Shape milestone = _diamond(slide, 500, 138, 18);
    set_fill(milestone, 227, 178, 60);
    apply_shadow(milestone);
    Shape marker = _triangle(slide, 600, 140, 14, 12, 180);
    set_fill(marker, 200, 0, 0);
    Shape label = _textbox(slide, 100, 160, 300, 20);
    // The ampersand and the angle brackets must be escaped in the saved XML, or the deck could not
    // be parsed.
    label.text_frame().paragraphs()[0].add_run("Design & build <phase 1>").set_size(10);
    set_text_color(label, 0, 0, 0);
    deck.save(dir / "toolkit.pptx");
    EXPECT_EQ(test::describe(test::validate_deck(dir / "toolkit.pptx")), "");
    // Stands after the validation, so that check has already run when the conversion's
    // requirements are tested.
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto pdf = test::libreoffice_convert(dir / "toolkit.pptx", "pdf", dir.path());
    EXPECT_EQ(test::pdf_page_count(pdf), 1);
}

}  // namespace shapes_test
}  // namespace velvane::render
