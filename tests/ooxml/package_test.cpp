/*
 * Checks the zip container beneath the Office files: parts, content types and relationships are
 * put in memory, saved to bytes, read back and compared with what went in. Most tests go through
 * Package::to_bytes and Package::from_bytes, so a fault on either side shows as a difference.
 * Deflated parts and reusable pieces take the same path, with their size and CRC compared as well.
 * Bad input is made by altering the bytes of a good archive and must end in an Error whose text
 * names the file and, where one is known, the part. The last tests leave the package and check how
 * a file on disk is replaced and how text is cleared of characters XML cannot hold.
 */
#include "ooxml/error.h"
#include "ooxml/package.h"
#include "ooxml/xml.h"
#include "support/error_text.h"
#include "support/held_file.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace velvane::ooxml {
namespace package_test {

// A target is resolved from the folder of its source part: "../drawings/drawing1.xml" seen from
// "xl/worksheets/sheet1.xml" drops "worksheets" and gives "xl/drawings/drawing1.xml". A leading
// slash starts at the root, and an empty source stands for the package itself. Climbing above the
// root gives an empty string, not an exception, so callers have to check for it.
TEST(PackageTargets, ResolveAgainstTheSourcePart) {
    struct Case { const char* source; const char* target; const char* expected; };
    const Case cases[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/worksheets/sheet1.xml", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
        {"xl/workbook.xml", "/xl/styles.xml", "xl/styles.xml"},
        {"", "xl/workbook.xml", "xl/workbook.xml"},
        {"ppt/slides/slide1.xml", "./../slideLayouts/slideLayout7.xml", "ppt/slideLayouts/slideLayout7.xml"},
        {"xl/workbook.xml", "../../outside.xml", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Package::resolve_target(c.source, c.target), c.expected) << c.source << " -> " << c.target;
    }
    // The name is built as folder, "_rels/", file name, ".rels". For the package itself both
    // folder and file name are empty, which leaves "_rels/.rels".
    EXPECT_EQ(Package::rels_part_name(""), "_rels/.rels");
    EXPECT_EQ(Package::rels_part_name("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
}

TEST(PackageRoundTrip, PartsContentTypesAndRelationshipsSurviveASave) {
    Package pkg;
    pkg.set_display_name("t.xlsx");
    pkg.set_default_content_type("xml", "application/xml");
    pkg.set_part("xl/workbook.xml", "<workbook/>", "application/vnd.test.main+xml");
    const std::string id = pkg.add_relationship("", reltype::kOfficeDocument, "xl/workbook.xml");
    // Numbering starts at 1 for a source without relationships, and the second one added to the
    // same source gets 2, whatever its type.
    EXPECT_EQ(id, "rId1");
    EXPECT_EQ(pkg.add_relationship("", reltype::kHyperlink, "https://example.com/?a=1&b=2", true), "rId2");

    Package back = Package::from_bytes(pkg.to_bytes(), "t.xlsx");
    // Stored without a leading slash and asked for with one: both forms must find the same part.
    EXPECT_EQ(back.part("/xl/workbook.xml"), "<workbook/>");
    EXPECT_EQ(back.content_type("xl/workbook.xml"), "application/vnd.test.main+xml");
    // No part of this name was added. The answer comes from the default for the extension "xml",
    // which must have survived the save along with the override above.
    EXPECT_EQ(back.content_type("docProps/other.xml"), "application/xml");
    EXPECT_EQ(back.related_part("", reltype::kOfficeDocument), "xl/workbook.xml");
    const auto rels = back.relationships("");
    // A fatal check, because the lines below index the second entry.
    ASSERT_EQ(rels.size(), 2u);
    EXPECT_TRUE(rels[1].external);
    // The ampersand has to be escaped when the relationships XML is written and turned back once
    // when it is read. Escaping twice or not at all would change this target or break the XML.
    EXPECT_EQ(rels[1].target, "https://example.com/?a=1&b=2");
}

TEST(PackageRoundTrip, DeflatedPartsAreSavedAsGivenAndReadBackWhole) {
    std::string big;
    // Fifteen characters of markup and text a row plus the digits make 388,890 bytes, long and
    // repetitive enough for the size check below to tell deflated from stored.
    for (int i = 0; i < 20000; ++i) big += "<a:p>row " + std::to_string(i) + "</a:p>";
    Package pkg;
    pkg.set_display_name("t.pptx");
    pkg.set_deflated_part("ppt/slides/slide1.xml", deflate_part(big), "application/vnd.test.slide+xml");
    pkg.set_deflated_part("ppt/empty.xml", deflate_part(""));
    pkg.set_deflated_part("ppt/replaced.xml", deflate_part("old"));
    // Replaces a part that was given deflated with a plain one. The old deflated bytes must not
    // win at the save, which is checked on the package read back.
    pkg.set_part("ppt/replaced.xml", "new");
    // The package reads its own deflated parts back, for any later editing.
    EXPECT_EQ(pkg.part("ppt/slides/slide1.xml"), big);
    pkg.set_deflated_part("ppt/doc.xml", deflate_part("<doc><x/></doc>"));
    // Parsing has to inflate the part first, so the document is reached the same way as for a part
    // given as text.
    EXPECT_STREQ(pkg.xml("ppt/doc.xml")->document_element().first_child().name(), "x");
    std::string scratch;
    // Handed a buffer of the caller's, read_once must give the same text that part() would.
    EXPECT_EQ(pkg.read_once("ppt/doc.xml", scratch), "<doc><x/></doc>");

    const std::string bytes = pkg.to_bytes();
    // The limit is 388,890 / 5 = 77,778 bytes for the entire zip, which the row text alone would
    // exceed if it were stored as it is.
    EXPECT_LT(bytes.size(), big.size() / 5) << "the part is stored deflated";
    Package back = Package::from_bytes(bytes, "t.pptx");
    EXPECT_EQ(back.part("ppt/slides/slide1.xml"), big);
    EXPECT_EQ(back.part("ppt/empty.xml"), "");
    EXPECT_EQ(back.part("ppt/replaced.xml"), "new");
    EXPECT_EQ(back.content_type("ppt/slides/slide1.xml"), "application/vnd.test.slide+xml");
    EXPECT_EQ(back.part_names(), pkg.part_names());
}

TEST(PartDeflater, PiecesDeflatedOnceStandInsideAPartAsIfAddedThere) {
    std::string header;  // larger than the deflate window
    // 24 characters of markup and one or two digits a shape, 4,000 times, come to 102,838 bytes,
    // over three times the 32,768 bytes deflate can look back.
    for (int i = 0; i < 4000; ++i) header += "<p:sp><a:t>" + std::to_string(i % 31 + 1) + "</a:t></p:sp>";
    const std::string before = std::string(3000, 'b') + "<p:title>Page 1 of 9</p:title>";
    // After the piece: text it repeats (found through the piece's end), and text from
    // before it, which must not be taken from the window of what came before the piece.
    const std::string after = header.substr(header.size() - 5000) + before + "<p:sp>lane</p:sp>";
    // Each piece is deflated once and then used in several cases below, so adding it to a part
    // must leave it unchanged.
    const DeflatedPiece piece = deflate_piece(header), small = deflate_piece("<p:sp/>"), empty = deflate_piece("");
    struct Case {
        const char* name;
        std::vector<std::pair<const DeflatedPiece*, std::string>> parts;  // a piece, else text
        // The default gives no useful estimate of the size. The last case passes 20 for a text of
        // 4 + 7 + 4 = 15 bytes, to have a piece added where the deflater was set up for very
        // little.
        std::size_t expected_size = SIZE_MAX;
    };
    // The cases hold pointers to the pieces above, which have to outlive the loop. A null pointer
    // marks plain text.
    const Case cases[] = {
        {"text, piece, text", {{nullptr, before}, {&piece, header}, {nullptr, after}}},
        {"the piece first", {{&piece, header}, {nullptr, after}}},
        {"the piece last", {{nullptr, before}, {&piece, header}}},
        {"the piece alone", {{&piece, header}}},
        {"twice, with text between", {{nullptr, before}, {&piece, header}, {nullptr, after}, {&piece, header}, {nullptr, after}}},
        {"twice in a row", {{&piece, header}, {&piece, header}}},
        {"a small piece", {{nullptr, before}, {&small, "<p:sp/>"}, {nullptr, after}}},
        {"an empty piece", {{nullptr, before}, {&empty, ""}, {nullptr, after}}},
        {"into a deflater with a small window", {{nullptr, "<a/>"}, {&small, "<p:sp/>"}, {nullptr, "<b/>"}}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartDeflater deflater(c.expected_size);
        std::string whole;
        for (const auto& [deflated, text] : c.parts) {
            // The deflater gets either the ready piece or the raw text, while the plain text of
            // both is collected in the same order as the expected content.
            deflated ? deflater.add_deflated(*deflated) : deflater.add(text);
            whole += text;
        }
        const DeflatedPart part = deflater.finish();
        EXPECT_EQ(part.size, whole.size());
        // The CRC covers the uncompressed text, so the piece's share has to be combined with that
        // of the text around it. The compressed bytes are not compared here: a part put together
        // from pieces may be encoded differently from one deflated in one go.
        EXPECT_EQ(part.crc, deflate_part(whole).crc);
        Package pkg;
        pkg.set_deflated_part("ppt/part.xml", part);
        // Inflating through a saved package proves that the joined stream is well formed and ends
        // where it should, which size and CRC fields alone would not.
        EXPECT_EQ(Package::from_bytes(pkg.to_bytes(), "t.pptx").part("ppt/part.xml"), whole);
    }
}

TEST(PartDeflater, APartDeflatesAsIfAloneAfterPartsLeftUnfinishedOnItsThread) {
    // A thread keeps its deflaters for its next parts: what one was given and never
    // finished (a slide whose drawing failed) must not reach the next part.
    std::string text;
    // Comes to 38,690 bytes, so the pieces of 5,000 and 7,000 cut from it below are real
    // beginnings of the text, and the part is longer than the deflate window.
    for (int i = 0; i < 3000; ++i) text += "<a:t>" + std::to_string(i % 97) + "</a:t>";
    const DeflatedPart alone = deflate_part(text);
    const DeflatedPiece piece = deflate_piece(text.substr(0, 5000));
    // Both deflaters live at the same time within a round and are dropped unfinished at its end,
    // one after plain text and one after a ready piece. Repeating this lets a state that is handed
    // on come round again.
    for (int round = 0; round < 3; ++round) {
        PartDeflater left(text.size());
        // The marker does not occur in the real text, so any leftover that reached the next part
        // would be seen in it.
        left.add(text.substr(0, 7000) + "<unfinished>");
        PartDeflater spliced(text.size());
        spliced.add_deflated(piece);
    }
    const DeflatedPart after = deflate_part(text);
    // Here the compressed bytes themselves must match. A window still holding old text would offer
    // other matches and change them, even if the part still inflated correctly.
    EXPECT_EQ(after.data, alone.data);
    EXPECT_EQ(after.crc, alone.crc);
    EXPECT_EQ(after.size, text.size());
    Package pkg;
    pkg.set_deflated_part("ppt/part.xml", after);
    EXPECT_EQ(Package::from_bytes(pkg.to_bytes(), "t.pptx").part("ppt/part.xml"), text);
}

TEST(PackageErrors, BadInputNamesTheFile) {
    try {
        Package::from_bytes("this is not a zip file at all", "plan.xlsx");
        // Reached only if nothing was thrown. Without it, input that was wrongly accepted would
        // pass unnoticed.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("plan.xlsx: "), std::string::npos) << e.what();
    }
    Package pkg;
    pkg.set_part("a.xml", "<a/>");
    std::string bytes = pkg.to_bytes();
    // The directory of a zip stands at its end, so the first half has intact entries at most and
    // no list of them.
    EXPECT_THROW(Package::from_bytes(bytes.substr(0, bytes.size() / 2), "half.xlsx"), Error);
}

// Fixes the expected exception type to Error for the tests below. Where a more exact type matters,
// the shared helper is called directly with that type.
template <class Action>
std::string error_text(Action&& action) {
    return test::error_text<Error>(std::forward<Action>(action));
}

TEST(PackageParts, NamesIgnoreTheLeadingSlashAndLetterCase) {
    Package pkg;
    pkg.set_display_name("t.xlsx");
    pkg.set_part("/xl/Workbook.xml", "<a/>", "application/vnd.test+xml");
    EXPECT_TRUE(pkg.has_part("xl/workbook.xml"));
    EXPECT_EQ(pkg.part("XL/WORKBOOK.XML"), "<a/>");
    // Replacing under another spelling keeps the part's own name and place.
    pkg.set_part("xl/workbook.xml", "<b/>");
    // The spelling of the first set_part stays, without its slash. Later spellings find the part
    // but do not rename it or add a second one.
    EXPECT_EQ(pkg.part_names(), std::vector<std::string>{"xl/Workbook.xml"});
    EXPECT_EQ(pkg.content_type("/XL/workbook.xml"), "application/vnd.test+xml");

    // Messages are built from the display name, the part as it was asked for, and the problem.
    EXPECT_EQ(error_text([&] { pkg.part("xl/styles.xml"); }), "t.xlsx: xl/styles.xml: the part is missing");
    // The content types list is made by the package from the types its parts were given, so it is
    // refused as an ordinary part. In a package that was read it can still be looked at, as done
    // below.
    EXPECT_THROW(pkg.set_part("[Content_Types].xml", "<Types/>"), Error);

    pkg.remove_part("XL/workbook.xml");
    EXPECT_FALSE(pkg.has_part("xl/Workbook.xml"));
    // No default for "xml" was set in this package, so once the override is gone nothing is left
    // to fall back on and the type is empty.
    EXPECT_EQ(pkg.content_type("xl/Workbook.xml"), "");
    // The override went with the part: a saved package does not list it.
    const Package back = Package::from_bytes(pkg.to_bytes(), "t.xlsx");
    // The content types part is in the zip but is not counted among the part names.
    EXPECT_TRUE(back.part_names().empty());
    EXPECT_EQ(back.part("[Content_Types].xml").find("Workbook"), std::string::npos);
}

// The overrides a saved package lists, in order: part name and content type.
std::vector<std::pair<std::string, std::string>> saved_overrides(const Package& pkg) {
    // Goes through the saved bytes, because the order and spelling in the written list are what
    // matter, not how the package keeps them in memory.
    const Package back = Package::from_bytes(pkg.to_bytes(), "t.pptx");
    std::vector<std::pair<std::string, std::string>> out;
    // Has to stay in scope during the loop: the nodes point into this document. The values are
    // copied into strings before it goes.
    const auto doc = back.xml("[Content_Types].xml");
    for (pugi::xml_node o : doc->document_element().children("Override")) {
        out.emplace_back(o.attribute("PartName").value(), o.attribute("ContentType").value());
    }
    return out;
}

TEST(PackageParts, OverridesKeepTheirPlaceAndOneEntryAPartUnderAnySpelling) {
    using Overrides = std::vector<std::pair<std::string, std::string>>;
    Package pkg;
    pkg.set_part("a.xml", "<a/>", "type/a");
    pkg.set_part("B/b.xml", "<b/>", "type/b");
    pkg.set_part("c.xml", "<c/>", "type/c");
    // Another spelling must change the existing entry in place. It keeps the name "B/b.xml" from
    // when the part was set.
    pkg.set_override_content_type("b/B.XML", "type/b2");
    // Taking out the first entry moves the other two up: c.xml goes from the third place to the
    // second. A place remembered from before would make the next change miss it.
    pkg.remove_part("A.xml");
    // Set after a removal, under other spellings: the entries behind the removed one.
    pkg.set_override_content_type("/C.xml", "type/c2");
    pkg.set_part("d.xml", "<d/>", "type/d");
    EXPECT_EQ(pkg.content_type("b/b.xml"), "type/b2");
    EXPECT_EQ(pkg.content_type("a.xml"), "");
    // The list is written with a leading slash and the first spelling of each name, in the order
    // in which the parts were added.
    EXPECT_EQ(saved_overrides(pkg), (Overrides{{"/B/b.xml", "type/b2"}, {"/c.xml", "type/c2"}, {"/d.xml", "type/d"}}));

    // A package read keeps the order it was given in, whatever is changed and added.
    Package back = Package::from_bytes(pkg.to_bytes(), "t.pptx");
    back.set_part("e.xml", "<e/>", "type/e");
    back.set_override_content_type("C.XML", "type/c3");
    EXPECT_EQ(back.content_type("c.xml"), "type/c3");
    EXPECT_EQ(saved_overrides(back), (Overrides{{"/B/b.xml", "type/b2"},
                                                {"/c.xml", "type/c3"},
                                                {"/d.xml", "type/d"},
                                                {"/e.xml", "type/e"}}));
}

TEST(PackageParts, XmlPartsRefuseDoctypesAndNameThePart) {
    Package pkg;
    pkg.set_display_name("t.xlsx");
    // The message is the beginning of what is expected, since the parser's own details or an
    // offset may follow it.
    struct Case { const char* bytes; const char* message; };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><!doctype a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
         "t.xlsx: x.xml: document type declarations are not allowed"},
        {"<a><b></a>", "t.xlsx: x.xml: malformed XML at offset"},
        {"", "t.xlsx: x.xml: "},
        {"<!-- only a comment -->", "t.xlsx: x.xml: "},
    };
    for (const auto& c : cases) {
        // Storing the bytes does not parse them, so a broken part is accepted here and refused
        // when it is asked for as XML.
        pkg.set_part("x.xml", c.bytes);
        const std::string message = error_text([&] { pkg.xml("x.xml"); });
        EXPECT_EQ(message.substr(0, std::strlen(c.message)), c.message) << message;
    }
    // The same in UTF-16, where no byte sequence "<!DOCTYPE" appears.
    std::string utf16 = "\xFF\xFE";
    // Little-endian UTF-16 after its byte order mark: each ASCII character becomes itself and a
    // zero byte, so '<' is 3C 00. A search for the plain ASCII bytes would find nothing.
    for (char c : std::string_view("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>")) utf16 += std::string{c, '\0'};
    pkg.set_part("x.xml", utf16);
    EXPECT_EQ(error_text([&] { pkg.xml("x.xml"); }), "t.xlsx: x.xml: document type declarations are not allowed");

    // The same part name after several refusals: new content must be parsed afresh, with no
    // failure remembered.
    pkg.set_part("x.xml", "<a> <b>keep</b> </a>");
    EXPECT_STREQ(pkg.xml("x.xml")->child("a").child_value("b"), "keep");
}

TEST(PackageRelationships, IdsTargetsAndEscapes) {
    Package pkg;
    // Written as markup instead of through add_relationship, to bring in ids the package would not
    // make itself.
    pkg.set_part("xl/_rels/workbook.xml.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId7\" Type=\"t/a\" Target=\"worksheets/sheet1.xml\"/>"
                 "<Relationship Id=\"rIdX\" Type=\"t/b\" Target=\"/xl/styles.xml#top\"/>"
                 "<Relationship Id=\"rId99999999999\" Type=\"t/c\" Target=\"x\" TargetMode=\"External\"/>"
                 "</Relationships>");
    // The next id is one above the highest usable number: rId7 gives rId8. "rIdX" has no number
    // and 99,999,999,999 does not fit in 32 bits, so neither counts.
    EXPECT_EQ(pkg.add_relationship("xl/workbook.xml", "t/d", "a<b>&\"c\x01.xml"), "rId8");
    const auto rels = pkg.relationships("xl/workbook.xml");
    ASSERT_EQ(rels.size(), 4u);
    // The first two targets resolve to part names, one relative to "xl/" and one from the root
    // with its "#top" cut off. The third is external and has no part.
    EXPECT_EQ(rels[0].target_part, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(rels[1].target_part, "xl/styles.xml");
    EXPECT_TRUE(rels[2].target_part.empty());
    EXPECT_EQ(rels[3].target, "a<b>&\"c.xml");  // escaped on the way in, the control character dropped
    EXPECT_EQ(pkg.related_part("xl/workbook.xml", "t/b"), "xl/styles.xml");
    // An unknown type, or a part without relationships, gives an empty result and no error.
    EXPECT_EQ(pkg.related_part("xl/workbook.xml", "t/none"), "");
    EXPECT_EQ(pkg.relationships("xl/other.xml").size(), 0u);
    // A new relationships part gets the relationships content type.
    pkg.add_relationship("", "t/e", "xl/workbook.xml");
    EXPECT_EQ(pkg.content_type("_rels/.rels"), "application/vnd.openxmlformats-package.relationships+xml");
}

TEST(PackageLimits, TooManyPartsAndAPartNamedTwiceInAnotherCase) {
    Package pkg;
    for (int i = 0; i < 5; ++i) pkg.set_part("p" + std::to_string(i) + ".xml", "<a/>");
    // Five parts against a limit of four: the count is refused before the parts can be used.
    ReadLimits limits;
    limits.max_parts = 4;
    EXPECT_EQ(error_text([&] { Package::from_bytes(pkg.to_bytes(), "big.xlsx", limits); }),
              "big.xlsx: holds too many parts (more than 4)");

    // Part names are compared without regard to case: two spellings are one part.
    std::string bytes = pkg.to_bytes();
    // The name stands in the entry's own header and again in the central directory, so both are
    // changed. Six characters replace six, which leaves the lengths and offsets in the zip right
    // and the double name as the one thing wrong.
    for (auto pos = bytes.find("p1.xml"); pos != std::string::npos; pos = bytes.find("p1.xml", pos + 1)) {
        bytes.replace(pos, 6, "P0.xml");
    }
    EXPECT_EQ(error_text([&] { Package::from_bytes(bytes, "twice.xlsx"); }), "twice.xlsx: P0.xml: the part is named twice");
}

// A zip's stated sizes and places are not trusted: an entry whose compressed bytes run
// past the next entry or the archive's entries, or overlap another's, is refused when
// the package is opened, before anything would be allocated or copied for it.
TEST(PackageLimits, EntriesRunningPastTheirBytesOrOverlappingAreRefused) {
    Package pkg;
    pkg.set_part("a.xml", "<a/>");
    pkg.set_part("b.xml", "<b/>");
    const std::string sound = pkg.to_bytes();
    // The central directory's header of a part: its name's last occurrence, 46 bytes in.
    const auto central = [&](const char* name) { return sound.rfind(name) - 46; };
    // Overwrites four bytes in place, lowest first, as zip fields are laid out: 0x7FFFFFFF becomes
    // FF FF FF 7F. The archive keeps its length.
    const auto put32 = [](std::string& bytes, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    struct Case {
        const char* what;
        const char* part;
        std::size_t field;  // offset in the central header: 20 compressed size, 42 local header
        std::uint32_t value;
        const char* message;
    };
    // The first occurrence of the name is in the local header, whose fixed part is 30 bytes long,
    // so this is where that header starts. The third case points b.xml at the same place.
    const std::string a_header = std::to_string(sound.find("a.xml") - 30);
    // An entry is measured against the start of the one after it. The last one has no successor
    // and is measured against the end of the entries, hence the two wordings.
    for (const Case& c : {
             Case{"a size of 2 GiB in a small archive", "a.xml", 20, 0x7FFFFFFFu,
                  "t.xlsx: a.xml: the zip package is damaged (its stated compressed size of 2147483647 bytes runs "
                  "past the next entry)"},
             Case{"the last entry's size past the archive's entries", "b.xml", 20, 4096,
                  "t.xlsx: b.xml: the zip package is damaged (its stated compressed size of 4096 bytes runs past "
                  "the archive's entries)"},
             Case{"two entries at one place", "b.xml", 42, static_cast<std::uint32_t>(std::stoul(a_header)),
                  "t.xlsx: a.xml: the zip package is damaged (its bytes overlap those of b.xml)"},
         }) {
        // A fresh copy for each case, so that exactly one field is wrong at a time.
        std::string bytes = sound;
        put32(bytes, central(c.part) + c.field, c.value);
        EXPECT_EQ(error_text([&] { Package::from_bytes(bytes, "t.xlsx"); }), c.message) << c.what;
    }
    // Untouched, the same archive reads and is copied whole.
    const Package back = Package::from_bytes(sound, "t.xlsx");
    EXPECT_EQ(Package::from_bytes(back.to_bytes(), "t.xlsx").part("b.xml"), "<b/>");
}

// More entries than the classic end of a zip can count go in its ZIP64 form; a name
// beyond ASCII is marked as UTF-8.
TEST(PackageSave, ManyPartsAndUnicodeNamesReadBack) {
    struct Case {
        const char* what;
        int parts;
        bool zip64;
    };
    // One deflated part shared by all the names, so the large case does not deflate or hold the
    // same bytes 65,600 times.
    const auto shared = std::make_shared<const DeflatedPart>(deflate_part("<x/>"));
    // The classic end record counts entries in 16 bits, and its highest value, 65,535, means that
    // the real count is in the ZIP64 record.
    for (const Case& c : {Case{"a few", 3, false}, Case{"more than 65,534", 65'600, true}}) {
        Package pkg;
        pkg.set_display_name("t.pptx");
        for (int i = 0; i < c.parts; ++i) pkg.set_deflated_part("p/" + std::to_string(i) + ".xml", shared);
        pkg.set_part("p/\xC3\xA9t\xC3\xA9.xml", "<summer/>");
        const std::string bytes = pkg.to_bytes();
        // These four bytes begin the ZIP64 end record. The small case must not have one.
        const bool has_zip64_end = bytes.find(std::string("PK\x06\x06", 4)) != std::string::npos;
        EXPECT_EQ(has_zip64_end, c.zip64) << c.what;
        ReadLimits limits;
        // Above the 65,601 parts of the larger case, so that the limit on parts does not decide
        // the outcome.
        limits.max_parts = 70'000;
        const Package back = Package::from_bytes(bytes, "t.pptx", limits);
        EXPECT_EQ(back.part_names().size(), static_cast<std::size_t>(c.parts) + 1) << c.what;
        EXPECT_EQ(back.part("p/" + std::to_string(c.parts - 1) + ".xml"), "<x/>") << c.what;
        EXPECT_EQ(back.part("p/\xC3\xA9t\xC3\xA9.xml"), "<summer/>") << c.what;
    }
}

TEST(PackageSave, APackageReadAndSavedAgainStaysValid) {
    // Parts written back unchanged keep their bytes, and the whole stays a sound package.
    test::TempDir dir;
    const auto source = test::fixture("reader_libreoffice.xlsx");
    const Package pkg = Package::open(source);
    pkg.save(dir / "copy.xlsx");
    // The source must be valid to begin with. Otherwise the comparison below could be satisfied by
    // two files with the same problems.
    EXPECT_TRUE(test::validate_package(source).empty()) << test::describe(test::validate_package(source));
    EXPECT_EQ(test::describe(test::validate_package(dir / "copy.xlsx")), test::describe(test::validate_package(source)));
    const Package back = Package::open(dir / "copy.xlsx");
    EXPECT_EQ(back.part_names(), pkg.part_names());
    for (const auto& name : pkg.part_names()) EXPECT_EQ(back.part(name), pkg.part(name)) << name;
    // Compared separately, because the part names looped over above do not include the content
    // types list.
    EXPECT_EQ(back.part("[Content_Types].xml"), pkg.part("[Content_Types].xml"));
}

// The names in a folder, sorted.
std::vector<std::string> left_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so without sorting the comparisons would depend
    // on the file system.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PackageSave, ReplacesTheTargetOrLeavesItAsItWas) {
    test::TempDir dir;
    const auto target = dir / "plan.xlsx";
    // The target does not exist yet: the same call creates a file or replaces one.
    write_file_atomically(target, "old");
#ifndef _WIN32
    ::chmod(target.c_str(), 0640);
#endif
    write_file_atomically(target, "new");
    EXPECT_EQ(read_file(target), "new");
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mode was set between the two writes. A file newly made for the second one would have its
    // own mode unless the old one is carried over. The mask takes off the file type bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
#endif

    // A read-only file, or one in a read-only folder, is not touched.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    // On POSIX a rename over a read-only file needs write permission on the folder alone, so the
    // file's own permission has to be looked at separately.
    EXPECT_THROW(write_file_atomically(target, "lost"), UnwritableTargetError);
    EXPECT_EQ(read_file(target), "new");
    // Makes the target writable again, since the folder check and the writes further down must not
    // fail for this reason.
    std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
#ifndef _WIN32  // a folder's write permission is a POSIX mode
    ::chmod(dir.path().c_str(), 0555);
    // Now the file is writable and the folder is not, so no new file can be made beside the
    // target.
    EXPECT_THROW(write_file_atomically(target, "lost"), UnwritableTargetError);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(read_file(target), "new");
#endif

    // A missing folder, or a folder in the target's place, is a plain error.
    EXPECT_EQ(error_text([&] { write_file_atomically(dir / "nowhere" / "plan.xlsx", "x"); }),
              "plan.xlsx: the folder " + (dir / "nowhere").string() + " does not exist");
    // The folder has the very name of the target, and it must still be there in the listing at the
    // end.
    std::filesystem::create_directory(dir / "folder.xlsx");
    EXPECT_EQ(error_text([&] { write_file_atomically(dir / "folder.xlsx", "x"); }),
              "folder.xlsx: a folder of that name is in the way");

    // Bytes made as they are written arrive whole; a failure on the way leaves the
    // old file.
    write_file_atomically(target, [](const ByteSink& sink) {
        // Three chunks of 700,000 bytes with different letters: a lost, repeated or swapped chunk
        // would show in the comparison.
        for (int i = 0; i < 3; ++i) sink(std::string(700000, static_cast<char>('a' + i)));
    });
    EXPECT_EQ(read_file(target), std::string(700000, 'a') + std::string(700000, 'b') + std::string(700000, 'c'));
    // Puts back short known content, against which the failed write below is checked.
    write_file_atomically(target, "new");
    EXPECT_EQ(error_text([&] {
                  write_file_atomically(target, [](const ByteSink& sink) {
                      sink("half");
                      // Thrown after some bytes were already handed over. The error must come out
                      // with its own text, and the half-written content must not reach the target.
                      throw Error("plan.xlsx: the zip could not be made");
                  });
              }),
              "plan.xlsx: the zip could not be made");
    EXPECT_EQ(read_file(target), "new");

    // No temporary file is left behind.
    EXPECT_EQ(left_in(dir.path()), (std::vector<std::string>{"folder.xlsx", "plan.xlsx"}));

#ifdef _WIN32
    // A file another program holds without sharing (a deck open in PowerPoint) cannot be
    // replaced: the save says the file is in use, and the file and its folder stay as they were.
    {
        const test::HeldWithoutSharing held(target);
        // If the file could not be held, the write would succeed and the check below would say
        // nothing about files in use.
        ASSERT_TRUE(held.held());
        EXPECT_EQ(test::error_text<FileInUseError>([&] { write_file_atomically(target, "lost"); }),
                  "plan.xlsx: cannot be written: the file is in use");
    }
    // Read after the block, once the hold has been released.
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(left_in(dir.path()), (std::vector<std::string>{"folder.xlsx", "plan.xlsx"}));
#endif
}

TEST(PackageSave, ThroughASymbolicLinkTheFileItPointsAtIsReplaced) {
    // The file the link points at changes and the link stays, with nothing left beside them.
    test::TempDir dir;
    if (!test::can_make_symlinks(dir.path())) GTEST_SKIP() << "no symbolic links on this system";
    std::filesystem::create_directory(dir / "real");
    write_file_atomically(dir / "real" / "plan.xlsx", "first");
    // The link's target is relative, so it counts from the folder of the link and not from the
    // working directory. The write has to follow it the same way.
    std::filesystem::create_symlink("real/plan.xlsx", dir / "link.xlsx");
    write_file_atomically(dir / "link.xlsx", "through the link");
    // Moving a new file over the link's own name would have put a plain file here and left the
    // real one with its old text.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.xlsx"));
    EXPECT_EQ(read_file(dir / "real" / "plan.xlsx"), "through the link");
    EXPECT_EQ(left_in(dir.path()), (std::vector<std::string>{"link.xlsx", "real"}));
    EXPECT_EQ(left_in(dir / "real"), std::vector<std::string>{"plan.xlsx"});
}

TEST(XmlText, CharactersXmlCannotHoldAreDropped) {
    // Strings rather than character pointers, because one input holds a zero byte.
    struct Case { std::string in; std::string out; };
    // Dropped are control characters other than tab and line ends, surrogates, U+FFFE and U+FFFF,
    // and bytes that are not valid UTF-8. Of a cut sequence just the broken bytes go: F0 promises
    // four bytes, but in "\xF0\x9F!" the exclamation mark stays. The length 7 is given so that the
    // zero byte does not end the text.
    const Case cases[] = {
        {"plain \t\n\r text", "plain \t\n\r text"},
        {std::string("a\0b\x01\x1F c", 7), "ab c"},
        {"caf\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x98\xBA \xF0\x9F\x98\x80"},
        {"lone \xED\xA0\x80 surrogate", "lone  surrogate"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF nonchars", " nonchars"},
        {"overlong \xC0\xAF slash", "overlong  slash"},
        {"stray \x80 byte", "stray  byte"},
        {"cut \xE2\x98", "cut "},
        {"cut \xE2 short, text after it stays", "cut  short, text after it stays"},
        {"cut near the end \xF0\x9F!", "cut near the end !"},
    };
    for (const auto& c : cases) EXPECT_EQ(xml_safe_text(c.in), c.out) << c.in;
}

}  // namespace package_test
}  // namespace velvane::ooxml
