/*
 * Checks the slide decks built on the package: shapes, text, relationships and copies are made
 * through the drawing calls, then compared as XML nodes, as written text or as a saved file. A
 * deck hands out slides, and slides hand out shapes, which are handles on nodes of the slide's
 * XML, so the tests can look directly at what a call wrote. Several tests draw the same content in
 * two ways, plainly and by a shorter route such as stamps, copies to places or finished slides,
 * and demand identical output. Saved decks also go through the validator, and one is opened by
 * LibreOffice.
 */
#include "ooxml/drawingml.h"
#include "ooxml/error.h"
#include "ooxml/package.h"
#include "ooxml/presentation.h"
#include "ooxml/xml.h"

#include "support/libreoffice.h"
#include "support/linux_tools.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/small_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace velvane::ooxml {
namespace presentation_test {

using test::TempDir;

// Text and comments between the elements are skipped. The names keep their prefix and document
// order, which is what the tests on child order compare.
std::vector<std::string> child_names(pugi::xml_node parent) {
    std::vector<std::string> names;
    for (pugi::xml_node n : parent.children()) {
        if (n.type() == pugi::node_element) names.emplace_back(n.name());
    }
    return names;
}

// Saves the deck and returns the validator's problems.
std::vector<std::string> save_and_validate(const Presentation& deck, const std::filesystem::path& file) {
    deck.save(file);
    return test::validate_deck(file);
}

// One slide holding every kind of shape and property the writer offers.
void draw_every_shape_kind(Presentation& deck) {
    Slide& slide = deck.add_slide();
    // EMU in a point: 914,400 to the inch divided by 72.
    const Emu pt = 12700;
    struct Kind { AutoShapeType type; Rgb color; };
    const Kind kinds[] = {{AutoShapeType::Rectangle, {47, 108, 160}},
                          {AutoShapeType::RoundedRectangle, {224, 123, 57}},
                          {AutoShapeType::IsoscelesTriangle, {74, 156, 130}},
                          {AutoShapeType::Diamond, {227, 178, 60}}};
    // The shapes start at 40, 200, 360 and 520 points. Each is 120 wide, so they stand 40 points
    // apart and the last ends at 640 of the slide's 960.
    Emu x = 40 * pt;
    for (const Kind& k : kinds) {
        Shape s = slide.add_auto_shape(k.type, x, 60 * pt, 120 * pt, 60 * pt);
        s.set_fill(k.color);
        s.set_line({0, 0, 0}, pt);
        // A new shape already has a paragraph, so the first one can be taken without adding any.
        TextRun run = s.text_frame().paragraphs().front().add_run("Shape");
        run.set_size(12);
        run.set_color({255, 255, 255});
        x += 160 * pt;
    }
    Shape rotated = slide.add_auto_shape(AutoShapeType::IsoscelesTriangle, 40 * pt, 160 * pt, 30 * pt, 30 * pt);
    rotated.set_rotation(180);
    rotated.set_fill({200, 0, 0});
    rotated.set_no_line();

    Shape box = slide.add_text_box(120 * pt, 160 * pt, 300 * pt, 60 * pt);
    TextFrame frame = box.text_frame();
    // The line feed makes two paragraphs, so the loops below set the properties on two runs.
    frame.set_text("Roadmap label\nSecond line");
    frame.set_word_wrap(true);
    frame.set_anchor(TextAnchor::Middle);
    frame.set_insets(0, 0, 0, 0);
    frame.set_auto_fit(AutoFit::None);
    for (Paragraph p : frame.paragraphs()) {
        p.set_alignment(TextAlign::Center);
        for (TextRun r : p.runs()) {
            r.set_font("Calibri");
            r.set_size(14);
            r.set_bold(true);
            r.set_color({31, 42, 68});
        }
    }

    Shape right_down = slide.add_connector(40 * pt, 260 * pt, 400 * pt, 300 * pt);
    right_down.set_line({255, 0, 0}, 2 * pt);
    right_down.set_line_ends(LineEnd::None, LineEnd::Triangle);
    // Ends to the left of and above its start, so the box has to be stored as (450, 260) with both
    // flips, not with a negative size.
    Shape left_up = slide.add_connector(700 * pt, 400 * pt, 450 * pt, 260 * pt);
    left_up.set_line({0, 0, 255}, pt);
    left_up.set_dash(DashStyle::Dash);

    Shape band = slide.add_auto_shape(AutoShapeType::Rectangle, 0, 240 * pt, 960 * pt, 200 * pt);
    band.set_fill({232, 236, 242});
    band.set_no_line();
    // Drawn after the shapes it lies under and as wide as the slide, it would cover them if it
    // stayed on top.
    band.move_to_back();

    Shape tip = slide.add_auto_shape(AutoShapeType::Rectangle, 800 * pt, 450 * pt, 100 * pt, 30 * pt);
    tip.set_no_fill();
    tip.set_line({128, 128, 128}, pt / 2);
    tip.set_dash(DashStyle::RoundDot);
    // The relationship has to be the slide's own: the r:id written below is looked up in the list
    // of the slide that holds the shape.
    const std::string rid =
        slide.get_or_add_relationship(std::string(reltype::kHyperlink), "about:blank", true);
    // The link is an element inside the shape's properties and goes where the schema wants it,
    // whatever is there already.
    pugi::xml_node link = insert_in_schema_order(tip.element().child("p:nvSpPr").child("p:cNvPr"), "a:hlinkClick");
    link.append_attribute("r:id") = rid.c_str();
    link.append_attribute("tooltip") = "Done 50 %";
}

TEST(Units, PointsTruncateToWholeEmuAndComeBack) {
    struct Case { double pts; Emu emu; };
    // The fraction is cut off toward zero: 1.875 points are 23,812.5 EMU and give 23,812, and
    // -0.00001 gives 0, not -1. The double nearest to 2.3 lies slightly below it, so its product
    // falls just short of 29,210 and gives 29,209.
    const Case cases[] = {{0.5, 6350},      {4.7, 59690}, {1.875, 23812}, {2.3, 29209},
                          {10, 127000},     {-1.5, -19050}, {-0.00001, 0}, {0.00001, 0},
                          {960, 12192000},  {540, 6858000}};
    for (const Case& c : cases) EXPECT_EQ(pt(c.pts), c.emu) << c.pts;
    // The last value is finite but far beyond a 64-bit integer. Converting such a double is
    // undefined in C++, so it has to be refused before the conversion.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_THROW(pt(bad), Error) << bad;
    }
    EXPECT_DOUBLE_EQ(to_points(12192000), 960.0);
    EXPECT_DOUBLE_EQ(to_points(6350), 0.5);
}

// What drawing code asks of a shape without writing DrawingML itself: its name, a fill
// seen through, an arrowhead of a size, turned text and a line break.
TEST(ShapeProperties, NamesFillsLineEndsAndTextTurnsAreWrittenInPlace) {
    Presentation prs;
    Slide& slide = prs.add_slide();
    Shape band = slide.add_auto_shape(AutoShapeType::Rectangle, 0, 0, 100, 100);
    // Characters that XML must escape come back from name() as they were given.
    band.set_name("Swimlane_0 & <1>");
    EXPECT_EQ(band.name(), "Swimlane_0 & <1>");
    // The second argument is how opaque the fill is: 0.3 is written as 30000, in thousandths of a
    // percent. 230 is E6 in hexadecimal.
    band.set_fill({230, 230, 230}, 0.3);
    const pugi::xml_node color = band.element().child("p:spPr").child("a:solidFill").child("a:srgbClr");
    EXPECT_STREQ(color.attribute("val").value(), "E6E6E6");
    EXPECT_EQ(color.child("a:alpha").attribute("val").as_int(), 30000);
    EXPECT_THROW(band.set_fill({1, 1, 1}, std::nan("")), std::invalid_argument);
    // Called twice to show that a second call adds no second list. The empty list is meaningful:
    // it overrides the effect the shape would take from the theme.
    band.set_no_effects();
    band.set_no_effects();
    EXPECT_EQ(band.element().child("p:spPr").select_nodes("a:effectLst").size(), 1u);
    EXPECT_FALSE(band.element().child("p:spPr").child("a:effectLst").first_child());

    TextFrame tf = band.text_frame();
    tf.set_word_wrap(false);
    tf.set_rotation(-90);
    // Degrees times 60,000. Text rotation keeps its sign, unlike the rotation of a shape, where
    // -90 is stored as 270 degrees.
    EXPECT_EQ(tf.element().child("a:bodyPr").attribute("rot").as_llong(), -5400000);
    EXPECT_STREQ(tf.element().child("a:bodyPr").attribute("wrap").value(), "none");
    Paragraph p = tf.paragraphs().front();
    p.add_run("Name");
    p.add_line_break();
    p.add_run("Date");
    std::vector<std::string> kinds;
    for (pugi::xml_node n : p.element().children()) kinds.push_back(n.name());
    // The break is a sibling between the two runs, not a character inside one, and the paragraph's
    // properties stay in front.
    EXPECT_EQ(kinds, (std::vector<std::string>{"a:pPr", "a:r", "a:br", "a:r"}));

    struct Case {
        LineEnd kind;
        LineEndSize size;
        const char* type;
        const char* w;
    };
    const Case cases[] = {{LineEnd::Stealth, LineEndSize::Medium, "stealth", "med"},
                          {LineEnd::Triangle, LineEndSize::Small, "triangle", "sm"},
                          {LineEnd::Arrow, LineEndSize::Large, "arrow", "lg"}};
    for (const Case& c : cases) {
        Shape line = slide.add_connector(0, 0, 100, 0);
        line.set_line({1, 2, 3}, 9525);
        // Writes both ends first, so that set_tail_end has an oval to replace. It must leave one
        // tail end, with the new kind, and keep the head end before it.
        line.set_line_ends(LineEnd::None, LineEnd::Oval);
        line.set_tail_end(c.kind, c.size);
        const pugi::xml_node ln = line.element().child("p:spPr").child("a:ln");
        EXPECT_EQ(ln.select_nodes("a:tailEnd").size(), 1u) << c.type;
        EXPECT_STREQ(ln.child("a:tailEnd").attribute("type").value(), c.type);
        EXPECT_STREQ(ln.child("a:tailEnd").attribute("w").value(), c.w);
        // One size sets both the width and the length of the arrowhead.
        EXPECT_STREQ(ln.child("a:tailEnd").attribute("len").value(), c.w);
        EXPECT_STREQ(ln.child("a:tailEnd").previous_sibling().name(), "a:headEnd") << c.type;
    }

    test::TempDir dir;
    prs.save(dir / "properties.pptx");
    // The problems are compared as text, so a failure prints them instead of a mere count.
    EXPECT_EQ(test::describe(test::validate_deck(dir / "properties.pptx")), "");
}

TEST(PresentationPackage, NewDecksAreValidAndCarryTheirProperties) {
    TempDir dir;
    // A deck without any slide has to be a valid file too.
    Presentation empty;
    EXPECT_EQ(test::describe(save_and_validate(empty, dir / "empty.pptx")), "");

    Presentation deck;
    // The control character is not allowed in XML and must be gone from the saved title, while the
    // rest of the text stays.
    deck.core_properties().title = "Plan \x01roadmap";
    deck.core_properties().last_modified_by = "Planner";
    // Two o'clock or four would point to a time zone slipping in: the moment is given in UTC and
    // must be saved as 03:00:00Z.
    deck.core_properties().created = std::chrono::sys_days{std::chrono::year{2026} / 1 / 2} + std::chrono::hours{3};
    draw_every_shape_kind(deck);
    // A second, empty slide, so that the slide list and the count in the app properties both have
    // to say 2.
    deck.add_slide();
    EXPECT_EQ(test::describe(save_and_validate(deck, dir / "deck.pptx")), "");

    // Reads the saved file as a bare package, so the checks see what was written and not the
    // deck's memory.
    Package pkg = Package::open(dir / "deck.pptx");
    auto pres = pkg.xml("ppt/presentation.xml");
    pugi::xml_node size = pres->document_element().child("p:sldSz");
    // 960 by 540 points at 12,700 EMU each.
    EXPECT_EQ(size.attribute("cx").as_llong(), 12192000);
    EXPECT_EQ(size.attribute("cy").as_llong(), 6858000);
    EXPECT_EQ(std::distance(pres->document_element().child("p:sldIdLst").children().begin(),
                            pres->document_element().child("p:sldIdLst").children().end()),
              2);
    auto core = pkg.xml("docProps/core.xml");
    pugi::xml_node cp = core->document_element();
    EXPECT_STREQ(cp.child_value("dc:title"), "Plan roadmap");
    EXPECT_STREQ(cp.child_value("cp:lastModifiedBy"), "Planner");
    EXPECT_STREQ(cp.child_value("dcterms:created"), "2026-01-02T03:00:00Z");
    EXPECT_STREQ(pkg.xml("docProps/app.xml")->document_element().child_value("Slides"), "2");

    // Every slide is made from the Blank layout.
    const std::string layout = pkg.related_part("ppt/slides/slide1.xml",
                                                "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout");
    // Made a string so that the text is compared and not two pointers.
    EXPECT_EQ(pkg.xml(layout)->document_element().attribute("type").value(), std::string("blank"));
}

TEST(PresentationPackage, FinishedSlidesAreSavedAsIfTheyHadStayed) {
    // The same deck drawn twice: once with each slide finished as it is done. Each
    // slide holds a header large enough to be deflated once for all the slides holding
    // it alike (here from two first ids).
    auto draw = [](bool finish) {
        Presentation deck;
        // Both times are fixed to the same day. Times taken from the clock could differ between
        // the two decks and spoil the comparison part by part.
        deck.core_properties().created = deck.core_properties().modified = std::chrono::sys_days{
            std::chrono::year{2026} / 3 / 4};
        // A slide of its own, outside any deck, used just to draw what the stamp will hold.
        Slide header("", 0);
        for (int i = 0; i < 400; ++i) header.add_auto_shape(AutoShapeType::Rectangle, i, 0, 9, 9).text_frame().set_text(std::to_string(i));
        const SlideStamp stamp(header);
        for (int n = 0; n < 12; ++n) {
            draw_every_shape_kind(deck);
            // The drawing function has added a slide, so the last one is the current one. It must
            // be fetched before finish_slides, after which it can no longer be reached.
            Slide& slide = deck.slide(deck.slide_count() - 1);
            slide.get_or_add_relationship(reltype::kHyperlink, "about:blank");
            // Slides 0, 3, 6 and 9 get one more shape before the header, which moves the ids of
            // their header copies up by one.
            if (n % 3 == 0) slide.add_text_box(0, 0, 1, 1);
            slide.add_copies_of(stamp);
            // Runs after slides 0, 4 and 8, so it finishes one slide, then four, then four more.
            // Slides 9 to 11 are still open at the save, and both kinds have to end up in one deck
            // in the right order.
            if (finish && n % 4 == 0) deck.finish_slides();
        }
        return Package::from_bytes(deck.to_bytes(), "deck.pptx");
    };
    const Package kept = draw(false);
    const Package finished = draw(true);
    // Fatal, since the loop below asks both packages for the same names.
    ASSERT_EQ(finished.part_names(), kept.part_names());
    for (const std::string& name : kept.part_names()) EXPECT_EQ(finished.part(name), kept.part(name)) << name;

    Presentation deck;
    deck.add_slide();
    deck.finish_slides();
    deck.add_slide();
    // Two different mistakes have two different errors: a slide that exists but is finished, and
    // an index past the end. Finished slides keep their number and still count.
    EXPECT_THROW(deck.slide(0), std::logic_error) << "a finished slide cannot be reached";
    EXPECT_NO_THROW(deck.slide(1));
    EXPECT_THROW(deck.slide(2), std::out_of_range);
    EXPECT_EQ(deck.slide_count(), 2u);
}

TEST(PresentationPackage, LibreOfficeOpensADeckWithEveryShapeKind) {
    TempDir dir;
    Presentation deck;
    draw_every_shape_kind(deck);
    // 914,400 EMU are one inch: a box one inch from the corner, four inches wide and one high.
    deck.add_slide().add_text_box(914400, 914400, 4 * 914400, 914400).text_frame().set_text("Second slide");
    deck.save(dir / "shapes.pptx");
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto pdf = test::libreoffice_convert(dir / "shapes.pptx", "pdf", dir.path());
    // One page for each slide, so 2 shows that neither was dropped on opening.
    EXPECT_EQ(test::pdf_page_count(pdf), 2);
}

TEST(PresentationSave, AnUnwritableTargetIsReportedAndTheOldFileKept) {
    TempDir dir;
    const auto file = dir / "deck.pptx";
    Presentation first;
    first.save(file);
    // The bytes are kept so that the old deck can be compared in full, not just checked for
    // existence.
    const std::string before = read_file(file);

    Presentation second;
    // Makes the second deck differ from the first, otherwise an overwritten file could go
    // unnoticed.
    second.add_slide();
#ifdef _WIN32
    GTEST_SKIP() << "a folder's write permission is a POSIX mode";
#endif
    // Without write permission on the folder no new file can be made beside the old one, although
    // the deck's own file is still writable.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                 std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_THROW(second.save(file), UnwritableTargetError);
    // Given back so that the folder's contents can be changed and deleted again.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(read_file(file), before);
    // The deck is the one entry left, so the failed save has left no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(SchemaOrder, ChildrenGoToTheirSchemaPositionWhateverTheCallOrder) {
    struct Case {
        const char* parent;
        std::vector<const char*> existing;
        const char* inserted;
        std::vector<std::string> expected;
    };
    // In these cases the new child goes after the last known child that may stand before it, or,
    // where there is none, before the first that must follow. A second a:r therefore lands after
    // the first and before a:endParaRPr. Unknown children neither move nor count, so a:noFill
    // lands between a:xfrm and x:unknown.
    const std::vector<Case> cases = {
        {"p:spPr", {"a:xfrm", "a:prstGeom", "a:effectLst"}, "a:ln", {"a:xfrm", "a:prstGeom", "a:ln", "a:effectLst"}},
        {"p:spPr", {"a:xfrm", "a:prstGeom", "a:ln", "a:effectLst"}, "a:solidFill",
         {"a:xfrm", "a:prstGeom", "a:solidFill", "a:ln", "a:effectLst"}},
        {"p:spPr", {"a:ln"}, "a:xfrm", {"a:xfrm", "a:ln"}},
        {"p:spPr", {"a:xfrm", "a:prstGeom"}, "a:effectLst", {"a:xfrm", "a:prstGeom", "a:effectLst"}},
        {"a:rPr", {"a:latin"}, "a:solidFill", {"a:solidFill", "a:latin"}},
        {"a:rPr", {"a:solidFill", "a:latin"}, "a:ln", {"a:ln", "a:solidFill", "a:latin"}},
        {"a:ln", {"a:prstDash", "a:tailEnd"}, "a:solidFill", {"a:solidFill", "a:prstDash", "a:tailEnd"}},
        {"a:ln", {"a:solidFill", "a:tailEnd"}, "a:headEnd", {"a:solidFill", "a:headEnd", "a:tailEnd"}},
        {"a:p", {"a:pPr", "a:r", "a:endParaRPr"}, "a:r", {"a:pPr", "a:r", "a:r", "a:endParaRPr"}},
        {"a:effectLst", {"a:innerShdw"}, "a:glow", {"a:glow", "a:innerShdw"}},
        {"p:cNvPr", {"a:extLst"}, "a:hlinkClick", {"a:hlinkClick", "a:extLst"}},
        // Children the table does not know stay where they are.
        {"p:spPr", {"a:xfrm", "x:unknown", "a:ln"}, "a:noFill", {"a:xfrm", "a:noFill", "x:unknown", "a:ln"}},
        {"p:spPr", {"x:unknown", "a:ln"}, "a:xfrm", {"x:unknown", "a:xfrm", "a:ln"}},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        // The names are enough: the place is found from the parent's and the child's name, without
        // namespace declarations or other content.
        pugi::xml_node parent = doc.append_child(c.parent);
        for (const char* name : c.existing) parent.append_child(name);
        insert_in_schema_order(parent, c.inserted);
        EXPECT_EQ(child_names(parent), c.expected) << c.parent << " + " << c.inserted;
    }
    pugi::xml_document doc;
    // Inserting a child the parent's list does not hold, or into a parent that has no list, is a
    // mistake of the calling code and throws. Unknown children that are already there are
    // tolerated.
    EXPECT_THROW(insert_in_schema_order(doc.append_child("p:spPr"), "a:latin"), std::logic_error);
    EXPECT_THROW(insert_in_schema_order(doc.append_child("a:unknown"), "a:ln"), std::logic_error);
}

TEST(SchemaOrder, FillsReplaceEachOtherInPlace) {
    Presentation deck;
    Shape s = deck.add_slide().add_auto_shape(AutoShapeType::Rectangle, 0, 0, 10, 10);
    pugi::xml_node sp_pr = s.element().child("p:spPr");
    // Put in first, so the line and the fills that come later have to find their place before it.
    get_or_insert(sp_pr, "a:effectLst");
    s.set_line({1, 2, 3}, 100);
    s.set_fill({255, 0, 0});
    s.set_no_fill();
    // Three fill calls in a row must leave one fill element, the last, still in front of the line.
    s.set_fill({0, 255, 0});
    EXPECT_EQ(child_names(sp_pr), (std::vector<std::string>{"a:xfrm", "a:prstGeom", "a:solidFill", "a:ln", "a:effectLst"}));
    EXPECT_STREQ(sp_pr.child("a:solidFill").child("a:srgbClr").attribute("val").value(), "00FF00");

    s.set_no_line();
    // Given without a width, so the 100 set above must remain. Switching the line off replaces its
    // fill and leaves dash and width alone.
    s.set_line({0, 0, 0});
    s.set_dash(DashStyle::Dash);
    s.set_no_line();
    pugi::xml_node ln = sp_pr.child("a:ln");
    EXPECT_EQ(child_names(ln), (std::vector<std::string>{"a:noFill", "a:prstDash"}));
    EXPECT_EQ(ln.attribute("w").as_llong(), 100);  // the width stays recorded
}

TEST(SchemaOrder, DeeplyNestedMarkupOfATemplateIsReplacedOnTheStackOfAWindowsMainThread) {
    // A user's template may hold elements nested deeper than a stack can recurse; the
    // fills, colours and children replaced in it are dropped a node at a time.
    constexpr int kDepth = 200'000;
    std::string deep;
    // 200,000 elements, each inside the one before. Code that calls itself once for each level
    // would need as many stack frames.
    for (int i = 0; i < kDepth; ++i) deep += "<x:n>";
    for (int i = 0; i < kDepth; ++i) deep += "</x:n>";
    struct Case {
        const char* what;
        std::string inside;  // the children of <p:spPr>
        // Gets the parsed shape properties and makes one change through the function under test.
        // The names expected afterwards stand beside it.
        std::function<void(pugi::xml_node sp_pr)> edit;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"children of a name removed", "<a:effectLst>" + deep + "</a:effectLst><a:ln/>",
         [](pugi::xml_node sp_pr) { remove_children(sp_pr, "a:effectLst"); }, {"a:ln"}},
        {"a fill replaced", "<a:gradFill>" + deep + "</a:gradFill>",
         [](pugi::xml_node sp_pr) { set_solid_fill(sp_pr, {1, 2, 3}); }, {"a:solidFill"}},
        {"a colour replaced", "<a:solidFill><a:schemeClr val=\"accent1\">" + deep + "</a:schemeClr></a:solidFill>",
         [](pugi::xml_node sp_pr) { set_color_child(sp_pr.child("a:solidFill"), {1, 2, 3}); }, {"a:solidFill"}},
        {"colours of every kind replaced by one",
         "<a:solidFill><a:schemeClr val=\"accent1\"/><a:srgbClr val=\"000000\"/><a:prstClr val=\"red\"/></a:solidFill>",
         [](pugi::xml_node sp_pr) {
             const pugi::xml_node fill = sp_pr.child("a:solidFill");
             set_color_child(fill, {1, 2, 3});
             // Three different kinds of colour element must all give way to the new one, not just
             // the kind that is being written.
             EXPECT_EQ(child_names(fill), std::vector<std::string>{"a:srgbClr"});
             EXPECT_STREQ(fill.first_child().attribute("val").value(), "010203");
         },
         {"a:solidFill"}},
    };
    for (const auto& c : cases) {
        // Runs everything on a stack of a fixed size, so that deep recursion fails on every system
        // and not just where the main thread's stack is small.
        test::run_with_stack(test::kWindowsMainStack, [&] {
            const auto doc = parse_xml(R"(<p:spPr xmlns:p="p" xmlns:a="a" xmlns:x="x">)" + c.inside + "</p:spPr>", "deep");
            pugi::xml_node sp_pr = doc->document_element();
            c.edit(sp_pr);
            EXPECT_EQ(child_names(sp_pr), c.after) << c.what;
            // Searches the written text as well, since nested elements could have been moved
            // elsewhere instead of dropped.
            EXPECT_EQ(serialize_xml(*doc).find("<x:n"), std::string::npos) << c.what;
        });
    }
}

TEST(SlideShapes, IdsAreUniquePerSlideAndNewShapesGoOnTop) {
    Presentation deck;
    Slide& a = deck.add_slide();
    Slide& b = deck.add_slide();
    std::set<std::uint32_t> ids;
    for (int i = 0; i < 20; ++i) {
        // Takes the three kinds in turn, because they have to draw their ids from one count.
        Shape s = i % 3 == 0 ? a.add_text_box(0, 0, 1, 1)
                : i % 3 == 1 ? a.add_connector(0, 0, 5, 5)
                             : a.add_auto_shape(AutoShapeType::Diamond, 0, 0, 1, 1);
        EXPECT_TRUE(ids.insert(s.id()).second) << s.id();
        // Id 1 is not given to a shape. The first one on a fresh slide gets 2, as slide b shows
        // below.
        EXPECT_NE(s.id(), 1u);
        // The last child is the topmost shape. Nodes are compared by identity, so this is the very
        // shape just added.
        EXPECT_EQ(a.shapes().back().element(), s.element());
    }
    EXPECT_EQ(a.shape_count(), 20u);
    // Twenty shapes on the other slide have no influence: ids need to be unique within a slide.
    EXPECT_EQ(b.add_text_box(0, 0, 1, 1).id(), 2u);

    Shape last = a.shapes().back();
    // The handle stays usable after the move, and the count below shows that the shape was moved
    // and not copied.
    last.move_to_back();
    EXPECT_EQ(a.shapes().front().element(), last.element());
    EXPECT_EQ(a.shape_count(), 20u);
    // A shape added after a reordering still gets a fresh id.
    EXPECT_TRUE(ids.insert(a.add_text_box(0, 0, 1, 1).id()).second);
}

TEST(SlideShapes, NewShapesHaveTheirPresetAndDefaultParts) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    struct Case { AutoShapeType type; const char* preset; };
    for (const Case& c : {Case{AutoShapeType::Rectangle, "rect"}, Case{AutoShapeType::Diamond, "diamond"},
                          Case{AutoShapeType::RoundedRectangle, "roundRect"},
                          Case{AutoShapeType::IsoscelesTriangle, "triangle"}}) {
        Shape s = slide.add_auto_shape(c.type, 1, 2, 3, 4);
        pugi::xml_node sp_pr = s.element().child("p:spPr");
        EXPECT_STREQ(sp_pr.child("a:prstGeom").attribute("prst").value(), c.preset);
        // Neither fill nor line is written into a new shape. That leaves its look to the style
        // references checked below, which a direct setting would override.
        EXPECT_EQ(child_names(sp_pr), (std::vector<std::string>{"a:xfrm", "a:prstGeom"})) << c.preset;
        // Four different numbers, so that two swapped values would show.
        EXPECT_EQ((std::vector<Emu>{s.left(), s.top(), s.width(), s.height()}), (std::vector<Emu>{1, 2, 3, 4}));
        // The theme's accent outline and fill and its second effect style, until the caller sets its own.
        pugi::xml_node style = s.element().child("p:style");
        EXPECT_STREQ(style.child("a:lnRef").attribute("idx").value(), "1");
        EXPECT_STREQ(style.child("a:fillRef").attribute("idx").value(), "3");
        EXPECT_STREQ(style.child("a:effectRef").attribute("idx").value(), "2");
    }
    // A text box differs from a drawn shape in three ways: the txBox mark, an explicit "no fill",
    // and no style references at all.
    Shape box = slide.add_text_box(0, 0, 10, 10);
    EXPECT_STREQ(box.element().child("p:nvSpPr").child("p:cNvSpPr").attribute("txBox").value(), "1");
    EXPECT_TRUE(box.element().child("p:spPr").child("a:noFill"));
    EXPECT_FALSE(box.element().child("p:style"));
    // There is one empty paragraph from the start, so code may take the first paragraph of a new
    // box.
    EXPECT_EQ(box.text_frame().paragraphs().size(), 1u);
    EXPECT_EQ(box.text_frame().text(), "");
    Shape line = slide.add_connector(0, 0, 1, 1);
    // Connectors have no text body. Asking for one is a mistake in the calling code, not an empty
    // result.
    EXPECT_THROW(line.text_frame(), std::logic_error);
    // Checks the beginning alone, since the number that follows depends on the shapes drawn
    // before.
    EXPECT_EQ(line.name().rfind("Connector ", 0), 0u) << line.name();
    pugi::xml_node line_style = line.element().child("p:style");
    EXPECT_STREQ(line_style.child("a:lnRef").attribute("idx").value(), "2");
    EXPECT_STREQ(line_style.child("a:fillRef").attribute("idx").value(), "0");
    EXPECT_STREQ(line_style.child("a:effectRef").attribute("idx").value(), "1");
}

TEST(SlideShapes, ConnectorsFlipWhenDrawnLeftwardsOrUpwards) {
    struct Case { Emu x1, y1, x2, y2; Emu left, top, width, height; bool flip_h, flip_v; };
    // The box starts at the smaller coordinates and takes the distance as its size: (110, 70) to
    // (10, 20) gives left 10, top 20, 100 by 50, with both flips. Equal coordinates give a size of
    // 0 and no flip.
    const Case cases[] = {
        {10, 20, 110, 70, 10, 20, 100, 50, false, false},
        {110, 20, 10, 70, 10, 20, 100, 50, true, false},
        {10, 70, 110, 20, 10, 20, 100, 50, false, true},
        {110, 70, 10, 20, 10, 20, 100, 50, true, true},
        {10, 20, 10, 90, 10, 20, 0, 70, false, false},
        {-50, 5, -80, 5, -80, 5, 30, 0, true, false},
    };
    Presentation deck;
    Slide& slide = deck.add_slide();
    for (const Case& c : cases) {
        Shape s = slide.add_connector(c.x1, c.y1, c.x2, c.y2);
        pugi::xml_node xfrm = s.element().child("p:spPr").child("a:xfrm");
        EXPECT_EQ((std::vector<Emu>{s.left(), s.top(), s.width(), s.height()}),
                  (std::vector<Emu>{c.left, c.top, c.width, c.height}))
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
        // A missing attribute reads as false, so unflipped connectors may leave it out.
        EXPECT_EQ(xfrm.attribute("flipH").as_bool(), c.flip_h);
        EXPECT_EQ(xfrm.attribute("flipV").as_bool(), c.flip_v);
    }
}

TEST(SlideShapes, ExtentsAreNeverNegativeAndRotationsAreNormalised) {
    Presentation deck;
    Slide& slide = deck.add_slide();
    // Positions may be negative and stay so. A negative width becomes 0 and does not turn the
    // shape around.
    Shape s = slide.add_auto_shape(AutoShapeType::Rectangle, -5, -6, -7, 8);
    EXPECT_EQ(s.left(), -5);
    EXPECT_EQ(s.width(), 0);
    EXPECT_EQ(s.height(), 8);
    s.set_size(9, -1);
    EXPECT_EQ(s.width(), 9);
    EXPECT_EQ(s.height(), 0);
    s.set_line_width(-3);
    EXPECT_EQ(s.element().child("p:spPr").child("a:ln").attribute("w").as_llong(), 0);
    // Nor beyond what DrawingML accepts, whatever geometry arrives.
    constexpr Emu kHuge = std::numeric_limits<Emu>::max() / 2;
    // Each value is brought to the nearest limit DrawingML allows. The limits are not symmetric:
    // the lowest position is 12,700 farther from zero than the highest.
    s.set_position(-kHuge, kHuge);
    s.set_size(kHuge, kHuge);
    EXPECT_EQ(s.left(), -27'273'042'329'600);
    EXPECT_EQ(s.top(), 27'273'042'316'900);
    EXPECT_EQ(s.width(), 27'273'042'316'900);
    EXPECT_EQ(s.height(), 27'273'042'316'900);

    struct Case { double degrees; const char* rot; };
    // Degrees are brought into one turn and multiplied by 60,000: -90 becomes 270 and gives
    // 16,200,000, and 450 becomes 90. Whole turns leave no attribute, which the null pointer
    // stands for.
    const Case cases[] = {{180, "10800000"}, {90, "5400000"},  {-90, "16200000"}, {450, "5400000"},
                          {0, nullptr},      {360, nullptr},   {-720, nullptr},   {0.5, "30000"}};
    for (const Case& c : cases) {
        // The same shape is turned again and again, so 0 after 450 must remove the attribute that
        // is already there and not merely skip writing it.
        s.set_rotation(c.degrees);
        pugi::xml_attribute rot = s.element().child("p:spPr").child("a:xfrm").attribute("rot");
        if (c.rot) EXPECT_STREQ(rot.value(), c.rot) << c.degrees;
        else EXPECT_FALSE(rot) << c.degrees;
    }
    // Neither value has an angle within a turn, so it is refused and not written as some number.
    EXPECT_THROW(s.set_rotation(std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(s.set_rotation(std::numeric_limits<double>::infinity()), std::invalid_argument);
}

TEST(SlideText, RunsAndParagraphsKeepTheirTextAndProperties) {
    Presentation deck;
    Shape box = deck.add_slide().add_text_box(0, 0, 100, 100);
    TextFrame frame = box.text_frame();
    // "\r\n" is one line end, but "\n\r" is two, which makes the empty third paragraph. The
    // literals are split after \x07 because the letters that follow would be read as more
    // hexadecimal digits.
    frame.set_text("first\r\nsecond\n\rfourth \x07" "bell\xEF\xBF\xBF");
    ASSERT_EQ(frame.paragraphs().size(), 4u);
    EXPECT_EQ(frame.text(), "first\nsecond\n\nfourth bell");
    EXPECT_TRUE(frame.paragraphs()[2].runs().empty());

    TextRun run = frame.paragraphs()[0].runs()[0];
    run.set_color({1, 2, 3});
    // The font is an attribute value, and the control character must be dropped there just as in
    // text.
    run.set_font("Bad\x02" "Font");
    run.set_size(9.5);
    run.set_bold(true);
    EXPECT_EQ(run.size(), 9.5);
    pugi::xml_node r_pr = run.element().child("a:rPr");
    // Colour and font stand in schema order as children. Size and weight are attributes and so are
    // not in the list.
    EXPECT_EQ(child_names(r_pr), (std::vector<std::string>{"a:solidFill", "a:latin"}));
    EXPECT_STREQ(r_pr.child("a:latin").attribute("typeface").value(), "BadFont");
    // The size is stored in hundredths of a point: 9.5 becomes 950.
    EXPECT_STREQ(r_pr.attribute("sz").value(), "950");
    run.set_size(0.2);
    EXPECT_EQ(run.size(), 1.0);  // the smallest size a deck can hold
    EXPECT_THROW(run.set_size(std::nan("")), std::invalid_argument);

    frame.set_auto_fit(AutoFit::TextToFitShape);
    // The two settings exclude each other, so the second has to take out the element of the first.
    frame.set_auto_fit(AutoFit::ShapeToFitText);
    EXPECT_EQ(child_names(frame.element().child("a:bodyPr")), (std::vector<std::string>{"a:spAutoFit"}));
}

// A slide's part as it is written, copies included.
std::string written(const Slide& slide) {
    // Used for slides with stamped copies, where the text that goes into the file is compared and
    // not the node tree alone.
    std::string xml;
    StringWriter writer(xml);
    slide.write_xml(writer);
    return xml;
}

TEST(SlideShapes, CopiesOfAnotherSlideAreAsIfDrawnHere) {
    // Draws a title, then the repeated part: straight onto the slide, or onto a slide of
    // its own copied over.
    const std::string link(reltype::kHyperlink);
    auto repeated = [&](Slide& slide) {
        Shape box = slide.add_auto_shape(AutoShapeType::Rectangle, 10, 20, 30, 40);
        box.set_fill({1, 2, 3});
        box.text_frame().set_text("Mon");
        // The id is written into the shape by hand below. On the header's slide it can differ from
        // the page's id for the same target, so a copy has to translate it.
        const std::string rid = slide.get_or_add_relationship(link, "https://example.com/tip");
        box.element().child("p:nvSpPr").child("p:cNvPr").append_child("a:hlinkClick").append_attribute("r:id") =
            rid.c_str();
        slide.add_connector(50, 60, 5, 6);
        // Ends in a number like the automatic names, but was set by the caller, so a copy must not
        // renumber it.
        slide.add_text_box(1, 2, 3, 4).set_name("Kept name 2");
    };
    auto title = [](Slide& slide) {
        // Gives the page a shape and a relationship of its own first, so that ids, names and link
        // ids of the copies cannot simply be taken over from the header.
        slide.add_text_box(0, 0, 100, 10).text_frame().set_text("Page");
        slide.get_or_add_relationship(reltype::kHyperlink, "about:blank");
    };
    Presentation drawn, copied;
    Slide& direct = drawn.add_slide();
    title(direct);
    repeated(direct);
    Slide header("", 0);
    repeated(header);
    const SlideStamp stamp(header);
    EXPECT_EQ(stamp.shape_count(), 3u);
    header.add_connector(0, 0, 1, 1);  // a stamp keeps what the slide held when it was made
    Slide& page = copied.add_slide();
    title(page);
    page.add_copies_of(stamp);
    // The copied page must match the directly drawn one character for character, ids, names and
    // link ids included.
    EXPECT_EQ(written(page), serialize_xml(direct.document()));
    EXPECT_EQ(page.relationships_xml(), direct.relationships_xml());
    // A second copy, then a shape drawn on top of both; a long text before the copies
    // moves them across the pieces the XML is written in.
    title(page);
    page.shapes()[0].text_frame().set_text(std::string(70000, 'x'));
    page.add_copies_of(stamp);
    page.add_connector(0, 0, 1, 1);
    // Two titles, two copies of three shapes and the connector: 2 + 6 + 1.
    EXPECT_EQ(page.shape_count(), 9u);
    pugi::xml_document parsed;
    // The written text is parsed anew, which also proves that it is well formed with the copies in
    // it.
    ASSERT_TRUE(parsed.load_string(written(page).c_str()));
    std::vector<std::string> seen;
    for (pugi::xml_node shape : parsed.document_element().child("p:cSld").child("p:spTree").children()) {
        // The first child holds the properties under a different name for shapes and connectors,
        // so it is taken by position. The tree's own two leading children have nothing of this
        // kind below them and are skipped.
        const pugi::xml_node props = shape.first_child().child("p:cNvPr");
        if (!props) continue;
        seen.push_back(std::string(props.attribute("id").value()) + " " + props.attribute("name").value() + " " +
                       props.child("a:hlinkClick").attribute("r:id").value());
    }
    // Ids run on from 2, and an automatic name carries the id less one: id 7 is "Rectangle 6".
    // Both copies of the link use rId3, after the layout's rId1 and the title's rId2.
    EXPECT_EQ(seen, (std::vector<std::string>{"2 TextBox 1 ", "3 Rectangle 2 rId3", "4 Connector 3 ",
                                              "5 Kept name 2 ", "6 TextBox 5 ", "7 Rectangle 6 rId3",
                                              "8 Connector 7 ", "9 Kept name 2 ", "10 Connector 9 "}))
        << "ids and names go on from the slide's own, the link keeps its one relationship";

    Slide nested("", 0);
    nested.add_copies_of(stamp);
    // A stamp cannot be made from a slide that itself holds copies of a stamp.
    EXPECT_THROW(SlideStamp{nested}, std::logic_error);

    // One shape copied on its own slide: all of it but its id and name.
    Slide one("", 0);
    Shape box = one.add_auto_shape(AutoShapeType::Rectangle, 10, 20, 30, 40);
    box.set_fill({1, 2, 3});
    Shape named = one.add_text_box(1, 2, 3, 4);
    named.set_name("Kept name");
    const Shape copy = one.add_copy_of(box);
    EXPECT_EQ(copy.id(), 4u);
    // The copy has id 4, so its automatic name is numbered 3. The name given by hand is copied
    // unchanged below.
    EXPECT_EQ(copy.name(), "Rectangle 3");
    EXPECT_EQ(node_text(copy.element().child("p:spPr")), node_text(box.element().child("p:spPr")));
    EXPECT_EQ(one.add_copy_of(named).name(), "Kept name");
    EXPECT_EQ(one.shapes().back().id(), 5u);
}

TEST(SlideShapes, CopiesToPlacesAreAsIfEachWereCopiedAndMoved) {
    // The same slide drawn twice: each copy made, moved and (at the back) sent back in
    // turn, or all of them kept as text; a header copied between, and shapes drawn (and
    // sent back) after.
    const std::vector<Slide::Place> places{{100, 7}, {-5, 0}, {200, 300}, {kLargestExtent + 1, 2}};
    for (const bool at_back : {true, false}) {
        const char* what = at_back ? "at the back" : "on top";
        Presentation one_by_one_deck, as_text_deck;
        Slide header("", 0);
        header.add_text_box(0, 0, 10, 10).text_frame().set_text("Header");
        const SlideStamp stamp(header);
        auto draw = [&](Slide& slide, bool as_text) {
            // A shape that is there before the copies, so that the back and the front of the slide
            // are different places.
            slide.add_auto_shape(AutoShapeType::Rectangle, 1, 1, 1, 1);
            slide.add_copies_of(stamp);
            // Once with an automatic name, which the copies must number on, and once with a given
            // name, which they must keep.
            for (const bool named : {false, true}) {
                Shape model = slide.add_auto_shape(AutoShapeType::Rectangle, 3, 4, 5, 6);
                model.set_fill({9, 8, 7}, 0.3);
                if (named) model.set_name("Shade");
                // The second model asks for the same target and gets the same relationship, so the
                // copies must not add any to the list.
                const std::string rid = slide.get_or_add_relationship(reltype::kHyperlink, "https://example.com/");
                model.element().child("p:nvSpPr").child("p:cNvPr").append_child("a:hlinkClick").append_attribute(
                    "r:id") = rid.c_str();
                // The model goes to the back before it is copied, and it stays on the slide beside
                // its copies.
                if (at_back) model.move_to_back();
                if (as_text) {
                    if (at_back) {
                        slide.add_copies_at_back(model, places);
                    } else {
                        slide.add_copies_at(model, places);
                    }
                } else {
                    for (const Slide::Place& place : places) {
                        Shape copy = slide.add_copy_of(model);
                        copy.set_position(place.left, place.top);
                        // Every copy goes beneath the one before, so the last place ends up
                        // lowest. The call that takes all places at once has to produce this
                        // reversed order.
                        if (at_back) copy.move_to_back();
                    }
                }
            }
            Shape after = slide.add_connector(0, 0, 9, 9);
            // Another move to the back must get below copies that are kept as text, not just below
            // shapes that are nodes.
            if (at_back) after.move_to_back();
            slide.add_copies_of(stamp);
        };
        Slide& one_by_one = one_by_one_deck.add_slide();
        Slide& as_text = as_text_deck.add_slide();
        draw(one_by_one, false);
        draw(as_text, true);
        EXPECT_EQ(written(as_text), written(one_by_one)) << what;
        EXPECT_EQ(as_text.relationships_xml(), one_by_one.relationships_xml()) << what;
        EXPECT_EQ(as_text.shape_count(), one_by_one.shape_count()) << what;
        // The next id has to count the copies kept as text. Otherwise a new shape would share an
        // id with one of them.
        EXPECT_EQ(as_text.add_text_box(0, 0, 1, 1).id(), one_by_one.add_text_box(0, 0, 1, 1).id()) << what;

        Slide other("", 0);
        const Shape stranger = other.add_auto_shape(AutoShapeType::Rectangle, 0, 0, 1, 1);
        // The model must be on the slide the copies go to. A shape of another slide is refused by
        // both calls.
        EXPECT_THROW(as_text.add_copies_at_back(stranger, places), std::logic_error);
        EXPECT_THROW(as_text.add_copies_at(stranger, places), std::logic_error);
        // Taken after the refused calls and the added text box, so the comparison below is about
        // the two calls with no places alone.
        const std::string before = written(as_text);
        as_text.add_copies_at_back(as_text.shapes().front(), {});
        as_text.add_copies_at(as_text.shapes().front(), {});
        EXPECT_EQ(written(as_text), before) << "no places, no copies";
    }
}

TEST(SlideRelationships, GetOrAddReusesAMatchingRelationship) {
    TempDir dir;
    Presentation deck;
    Slide& one = deck.add_slide();
    Slide& two = deck.add_slide();
    const std::string type(reltype::kHyperlink);
    const std::string id = one.get_or_add_relationship(type, "about:blank");
    // The same type and target give the id that exists already and no second entry.
    EXPECT_EQ(one.get_or_add_relationship(type, "about:blank"), id);
    EXPECT_NE(id, "rId1");  // the layout's
    // The literal is split because the digit 2 would be read as part of the \x01 escape. The
    // control character is dropped, so the saved address ends in "b=2".
    const std::string other = one.get_or_add_relationship(type, "https://example.com/?a=1&b=\x01" "2");
    EXPECT_NE(other, id);
    EXPECT_EQ(two.get_or_add_relationship(type, "about:blank"), id);  // each slide has its own list
    deck.save(dir / "rels.pptx");
    EXPECT_EQ(test::describe(test::validate_deck(dir / "rels.pptx")), "");

    Package pkg = Package::open(dir / "rels.pptx");
    const auto rels = pkg.relationships("ppt/slides/slide1.xml");
    // The layout and two links: the repeated request has left no trace in the file.
    ASSERT_EQ(rels.size(), 3u);
    // The call was made without saying whether the target is external, and the relationship is
    // saved as external.
    EXPECT_TRUE(rels[2].external);
    EXPECT_EQ(rels[2].target, "https://example.com/?a=1&b=2");
}

}  // namespace presentation_test
}  // namespace velvane::ooxml
