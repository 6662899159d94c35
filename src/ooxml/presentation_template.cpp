/*
 * Builds the XML parts of a presentation template at compile time and hands them out as string
 * views. Macros paste string literals together, so each part is one constant literal; nothing is
 * assembled at run time, and the returned views stay valid for the life of the program. The
 * accessors share no mutable state and can be called in any order. The parts depend on one
 * another, though: layouts take positions and colour mapping from the master, and the master takes
 * its colours, fonts and background fill from the theme.
 */
#include "ooxml/presentation_template.h"

#include <stdexcept>

namespace velvane::ooxml::deck_template {

namespace {

// A macro and not a constant, because only literals join with their neighbours at compile time;
// the other fragments below are macros for the same reason.
#define VELVANE_NS_A R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
// The space ending each of the first two pieces separates the attributes; without it the joined
// text would not be well-formed XML. The last piece has none, so whatever follows must bring its
// own space or close the tag.
#define VELVANE_NS_APR                                                                   \
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"                \
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )" \
    R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")"

// The newline is an ordinary literal, since in a raw one \n would stay a backslash and an n.
// Nothing may come before the declaration in a part, so each constant starts with it.
#define VELVANE_DECL R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n"

// The group takes shape id 1, so the shapes placed after it in the same tree number from 2.
#define VELVANE_GROUP_PROPS                                                                      \
    R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>)"            \
    R"(<p:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/><a:chOff x="0" y="0"/>)" \
    R"(<a:chExt cx="0" cy="0"/></a:xfrm></p:grpSpPr>)"

// The width is a string literal in EMU, 12700 to the point: 6350 gives half a point. phClr stands
// for the colour that the referring shape supplies.
#define VELVANE_LINE_STYLE(w)                                                              \
    R"(<a:ln w=")" w R"(" cap="flat" cmpd="sng" algn="ctr"><a:solidFill><a:schemeClr val="phClr"/>)" \
    R"(</a:solidFill><a:prstDash val="solid"/><a:miter lim="800000"/></a:ln>)"

// Element order is fixed by the schema, and each style list needs at least three entries, hence
// the three empty effect styles. Entries are picked by position: the master's background reference
// 1001 means the first background fill, so reordering a list changes what existing references
// draw.
constexpr std::string_view kTheme = VELVANE_DECL
    R"(<a:theme )" VELVANE_NS_A R"( name="Velvane">)"
    R"(<a:themeElements>)"
    R"(<a:clrScheme name="Velvane">)"
    R"(<a:dk1><a:srgbClr val="000000"/></a:dk1>)"
    R"(<a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>)"
    R"(<a:dk2><a:srgbClr val="1F2A44"/></a:dk2>)"
    R"(<a:lt2><a:srgbClr val="E8ECF2"/></a:lt2>)"
    R"(<a:accent1><a:srgbClr val="2F6CA0"/></a:accent1>)"
    R"(<a:accent2><a:srgbClr val="E07B39"/></a:accent2>)"
    R"(<a:accent3><a:srgbClr val="8A8D91"/></a:accent3>)"
    R"(<a:accent4><a:srgbClr val="E3B23C"/></a:accent4>)"
    R"(<a:accent5><a:srgbClr val="4A9C82"/></a:accent5>)"
    R"(<a:accent6><a:srgbClr val="7A5195"/></a:accent6>)"
    R"(<a:hlink><a:srgbClr val="2F6CA0"/></a:hlink>)"
    R"(<a:folHlink><a:srgbClr val="7A5195"/></a:folHlink>)"
    R"(</a:clrScheme>)"
    R"(<a:fontScheme name="Velvane">)"
    R"(<a:majorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>)"
    R"(<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>)"
    R"(</a:fontScheme>)"
    R"(<a:fmtScheme name="Velvane">)"
    R"(<a:fillStyleLst>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
    R"(<a:solidFill><a:schemeClr val="phClr"><a:tint val="60000"/></a:schemeClr></a:solidFill>)"
    R"(<a:solidFill><a:schemeClr val="phClr"><a:shade val="80000"/></a:schemeClr></a:solidFill>)"
    R"(</a:fillStyleLst>)"
    R"(<a:lnStyleLst>)" VELVANE_LINE_STYLE("6350") VELVANE_LINE_STYLE("12700") VELVANE_LINE_STYLE("19050")
    R"(</a:lnStyleLst>)"
    R"(<a:effectStyleLst>)"
    R"(<a:effectStyle><a:effectLst/></a:effectStyle>)"
    R"(<a:effectStyle><a:effectLst/></a:effectStyle>)"
    R"(<a:effectStyle><a:effectLst/></a:effectStyle>)"
    R"(</a:effectStyleLst>)"
    R"(<a:bgFillStyleLst>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
    R"(<a:solidFill><a:schemeClr val="phClr"><a:tint val="95000"/></a:schemeClr></a:solidFill>)"
    R"(<a:solidFill><a:schemeClr val="phClr"><a:shade val="90000"/></a:schemeClr></a:solidFill>)"
    R"(</a:bgFillStyleLst>)"
    R"(</a:fmtScheme>)"
    R"(</a:themeElements>)"
    R"(<a:objectDefaults/><a:extraClrSchemeLst/>)"
    R"(</a:theme>)";

// Typefaces starting with +mj or +mn point to the theme's major or minor font, so a font changed
// there reaches this text. The colour tx1 goes through the master's map to dk1, here 000000.
#define VELVANE_TEXT_RPR(latin, ea, cs) \
    R"(<a:solidFill><a:schemeClr val="tx1"/></a:solidFill><a:latin typeface=")" latin R"("/><a:ea typeface=")" ea R"("/><a:cs typeface=")" cs R"("/>)"

// The level number goes into both the opening and the closing tag. The negative indent hangs the
// bullet to the left of the text: level 2 has its text at 685800 and its bullet at 685800 - 228600
// = 457200. Sizes are hundredths of a point, so 2400 is 24 pt.
#define VELVANE_BODY_LEVEL(n, marl, size)                                                              \
    R"(<a:lvl)" n R"(pPr marL=")" marl R"(" indent="-228600" algn="l" defTabSz="914400" rtl="0">)"   \
    R"(<a:lnSpc><a:spcPct val="90000"/></a:lnSpc><a:spcBef><a:spcPts val="1000"/></a:spcBef>)"      \
    R"(<a:buFont typeface="Arial"/><a:buChar char="&#8226;"/>)"                                        \
    R"(<a:defRPr sz=")" size R"(" kern="1200">)" VELVANE_TEXT_RPR("+mn-lt", "+mn-ea", "+mn-cs") R"(</a:defRPr></a:lvl)" n R"(pPr>)"

// Arguments are pasted in unescaped, so a name or prompt must already be valid XML text. An empty
// xfrm leaves the shape properties empty, and the placeholder then takes its position from the
// master.
#define VELVANE_PLACEHOLDER(id, name, ph, xfrm, prompt)                                                       \
    R"(<p:sp><p:nvSpPr><p:cNvPr id=")" id R"(" name=")" name R"("/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>)" \
    R"(<p:nvPr>)" ph R"(</p:nvPr></p:nvSpPr><p:spPr>)" xfrm R"(</p:spPr>)"                                      \
    R"(<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="en-US"/><a:t>)" prompt                         \
    R"(</a:t></a:r></a:p></p:txBody></p:sp>)"

#define VELVANE_XFRM(x, y, cx, cy) \
    R"(<a:xfrm><a:off x=")" x R"(" y=")" y R"("/><a:ext cx=")" cx R"(" cy=")" cy R"("/></a:xfrm>)"

// Layout ids must be 2147483648 or more and must not clash with each other or with the id the
// presentation gives the master. A further layout needs an entry in this list, a case in
// slide_layout and a higher kLayoutCount.
constexpr std::string_view kSlideMaster = VELVANE_DECL
    R"(<p:sldMaster )" VELVANE_NS_APR R"(>)"
    R"(<p:cSld><p:bg><p:bgRef idx="1001"><a:schemeClr val="bg1"/></p:bgRef></p:bg><p:spTree>)"
    VELVANE_GROUP_PROPS
    R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Title Placeholder 1"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>)"
    R"(<p:nvPr><p:ph type="title"/></p:nvPr></p:nvSpPr>)"
    R"(<p:spPr>)" VELVANE_XFRM("838200", "365125", "10515600", "1325563")
    R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>)"
    R"(<p:txBody><a:bodyPr vert="horz" lIns="91440" tIns="45720" rIns="91440" bIns="45720" rtlCol="0" anchor="ctr">)"
    R"(<a:normAutofit/></a:bodyPr><a:lstStyle/><a:p><a:r><a:rPr lang="en-US"/><a:t>Click to edit the title</a:t>)"
    R"(</a:r><a:endParaRPr lang="en-US"/></a:p></p:txBody></p:sp>)"
    R"(<p:sp><p:nvSpPr><p:cNvPr id="3" name="Text Placeholder 2"/><p:cNvSpPr><a:spLocks noGrp="1"/></p:cNvSpPr>)"
    R"(<p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr>)"
    R"(<p:spPr>)" VELVANE_XFRM("838200", "1825625", "10515600", "4351338")
    R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>)"
    R"(<p:txBody><a:bodyPr vert="horz" lIns="91440" tIns="45720" rIns="91440" bIns="45720" rtlCol="0">)"
    R"(<a:normAutofit/></a:bodyPr><a:lstStyle/><a:p><a:pPr lvl="0"/><a:r><a:rPr lang="en-US"/>)"
    R"(<a:t>Click to edit the text</a:t></a:r></a:p></p:txBody></p:sp>)"
    R"(</p:spTree></p:cSld>)"
    R"(<p:clrMap bg1="lt1" tx1="dk1" bg2="lt2" tx2="dk2" accent1="accent1" accent2="accent2" accent3="accent3" )"
    R"(accent4="accent4" accent5="accent5" accent6="accent6" hlink="hlink" folHlink="folHlink"/>)"
    R"(<p:sldLayoutIdLst><p:sldLayoutId id="2147483649" r:id="rId1"/><p:sldLayoutId id="2147483650" r:id="rId2"/>)"
    R"(<p:sldLayoutId id="2147483651" r:id="rId3"/></p:sldLayoutIdLst>)"
    R"(<p:txStyles>)"
    R"(<p:titleStyle><a:lvl1pPr algn="l" defTabSz="914400" rtl="0"><a:lnSpc><a:spcPct val="90000"/></a:lnSpc>)"
    R"(<a:spcBef><a:spcPct val="0"/></a:spcBef><a:buNone/><a:defRPr sz="4000" kern="1200">)"
    VELVANE_TEXT_RPR("+mj-lt", "+mj-ea", "+mj-cs") R"(</a:defRPr></a:lvl1pPr></p:titleStyle>)"
    R"(<p:bodyStyle>)" VELVANE_BODY_LEVEL("1", "228600", "2400") VELVANE_BODY_LEVEL("2", "685800", "2000")
    VELVANE_BODY_LEVEL("3", "1143000", "1800") R"(</p:bodyStyle>)"
    R"(<p:otherStyle><a:defPPr><a:defRPr lang="en-US"/></a:defPPr>)"
    R"(<a:lvl1pPr marL="0" algn="l" defTabSz="914400" rtl="0"><a:defRPr sz="1800" kern="1200">)"
    VELVANE_TEXT_RPR("+mn-lt", "+mn-ea", "+mn-cs") R"(</a:defRPr></a:lvl1pPr></p:otherStyle>)"
    R"(</p:txStyles>)"
    R"(</p:sldMaster>)";

// The shapes are a single argument: several placeholders stand side by side without a comma, which
// would start another macro argument. Colours follow the master's map.
#define VELVANE_LAYOUT(type, name, shapes)                                                     \
    VELVANE_DECL R"(<p:sldLayout )" VELVANE_NS_APR R"( type=")" type R"(" preserve="1">)"      \
    R"(<p:cSld name=")" name R"("><p:spTree>)" VELVANE_GROUP_PROPS shapes R"(</p:spTree></p:cSld>)" \
    R"(<p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>)"

// The title ends at 1122363 + 2387600 = 3509963, just above the subtitle at 3602038.
constexpr std::string_view kTitleSlideLayoutXml = VELVANE_LAYOUT(
    "title", "Title Slide",
    VELVANE_PLACEHOLDER("2", "Title 1", R"(<p:ph type="ctrTitle"/>)",
                        VELVANE_XFRM("1524000", "1122363", "9144000", "2387600"), "Click to edit the title")
    VELVANE_PLACEHOLDER("3", "Subtitle 2", R"(<p:ph type="subTitle" idx="1"/>)",
                        VELVANE_XFRM("1524000", "3602038", "9144000", "1655762"), "Click to edit the subtitle"));

// With no position of its own, the title sits where the master's title does, at 838200, 365125.
constexpr std::string_view kTitleOnlyLayoutXml = VELVANE_LAYOUT(
    "titleOnly", "Title Only",
    VELVANE_PLACEHOLDER("2", "Title 1", R"(<p:ph type="title"/>)", "", "Click to edit the title"));

// No shapes at all, so this layout offers a slide no placeholders to fill.
constexpr std::string_view kBlankLayoutXml = VELVANE_LAYOUT("blank", "Blank", "");

constexpr std::string_view kPresentationProperties =
    VELVANE_DECL R"(<p:presentationPr )" VELVANE_NS_APR R"(/>)";

constexpr std::string_view kViewProperties = VELVANE_DECL
    R"(<p:viewPr )" VELVANE_NS_APR R"(><p:normalViewPr><p:restoredLeft sz="15620"/><p:restoredTop sz="94660"/>)"
    R"(</p:normalViewPr><p:gridSpacing cx="76200" cy="76200"/></p:viewPr>)";

// The list defines no style itself; def only names the default by its identifier.
constexpr std::string_view kTableStyles =
    VELVANE_DECL R"(<a:tblStyleLst )" VELVANE_NS_A R"( def="{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}"/>)";

}  // namespace

std::string_view theme() { return kTheme; }
std::string_view slide_master() { return kSlideMaster; }

// Numbers start at 1 and follow the order of the master's layout list; 0 or 4 throws
// std::out_of_range. kBlankLayout relies on case 3 staying the blank layout.
std::string_view slide_layout(int number) {
    switch (number) {
        case 1: return kTitleSlideLayoutXml;
        case 2: return kTitleOnlyLayoutXml;
        case 3: return kBlankLayoutXml;
        default: throw std::out_of_range("no slide layout " + std::to_string(number));
    }
}

std::string_view presentation_properties() { return kPresentationProperties; }
std::string_view view_properties() { return kViewProperties; }
std::string_view table_styles() { return kTableStyles; }

}  // namespace velvane::ooxml::deck_template
