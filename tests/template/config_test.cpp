/*
 * Feeds read_config_sheet small fake sheets and checks the Config it returns: switches, dates,
 * numbers, holidays and the colour table. Most settings sit in column 2 (B) at a row named by a
 * cfg constant, while holidays and colours run down columns of their own. Unusable dates, switches
 * and colours fall back or are left out, whereas an unusable number in a size cell stops the read
 * with ConfigNumberError. The colour rules are also tested directly, without a sheet.
 */
#include "template/config.h"
#include "template/errors.h"
#include "template/format.h"

#include "support/cells.h"
#include "support/error_text.h"
#include "support/fake_sheet.h"

#include <gtest/gtest.h>

namespace velvane::tmpl {
namespace config_test {

using namespace std::chrono;
using ooxml::CellFill;
using ooxml::CellValue;
using test::FakeSheet;
using test::text;

// The reader takes today's date as an argument, so a fixed day keeps the "today" cells repeatable.
constexpr Date kToday{year{2026}, December, day{16}};

// Picks the 64-bit integer kind of cell explicitly, so these cases stay apart from the double and
// bool ones.
CellValue whole(std::int64_t n) { return CellValue{n}; }

// The eight hex digits are alpha, red, green, blue: "FF64AFD2" is opaque 100, 175, 210.
CellFill solid_argb(const char* argb) {
    CellFill fill;
    fill.pattern_type = "solid";
    fill.color_kind = CellFill::ColorKind::rgb;
    fill.argb = argb;
    return fill;
}

Config read(const FakeSheet& sheet, const LocaleDates& dates = LocaleDates::fallback()) {
    return read_config_sheet(sheet, dates, kToday);
}

TEST(ConfigReader, EmptySheetGivesTheReaderDefaults) {
    const Config c = read(FakeSheet("Config"));
    EXPECT_FALSE(c.as_of_date);
    EXPECT_FALSE(c.override_min_date);
    EXPECT_FALSE(c.override_max_date);
    EXPECT_FALSE(c.enable_stoplights);
    EXPECT_FALSE(c.use_date_override);
    EXPECT_FALSE(c.taskbar_status_on);
    EXPECT_FALSE(c.parent_child_enabled);
    EXPECT_FALSE(c.show_header);
    EXPECT_TRUE(c.show_baseline);
    EXPECT_FALSE(c.show_dates);
    EXPECT_EQ(c.label_font_size, 8.0);
    EXPECT_EQ(c.bar_height, 10.0);
    EXPECT_EQ(c.label_font_color, "white");
    EXPECT_TRUE(c.enable_dependencies);
    EXPECT_EQ(c.baseline_overlap_pct, 50.0);
    EXPECT_TRUE(c.enable_critical_path);
    EXPECT_TRUE(c.holidays.empty());
    EXPECT_TRUE(c.color_table.empty());
    EXPECT_FALSE(c.show_legend);
    EXPECT_EQ(c.legend_label, "General");
    EXPECT_EQ(c.legend_placement, tmpl::LegendPlacement::First);
    EXPECT_FALSE(c.active_selection);
}

TEST(ConfigReader, SwitchesAreOnOnlyForYes) {
    // Case and trailing spaces are ignored, but the word must be exactly "yes": the number 1 and a
    // true cell leave the switch off.
    const std::vector<std::pair<CellValue, bool>> cases = {
        {text("Yes   "), true}, {text("YES"), true},   {text("yes"), true},   {text("y"), false},
        {text("true"), false},  {whole(1), false},     {CellValue{true}, false}, {text("Yes."), false},
        {text("on"), false},    {text(" "), false},    {text("No"), false},
    };
    for (const auto& [value, expected] : cases) {
        FakeSheet sheet("Config");
        // These two have opposite defaults when empty, so giving both the same value shows that a
        // filled cell decides by itself.
        sheet.set(cfg::stoplights, 2, value).set(cfg::show_baseline, 2, value);
        const Config c = read(sheet);
        EXPECT_EQ(c.enable_stoplights, expected) << value.index();
        // B17 is true only while empty: a blank or No turns it off like anything else.
        EXPECT_EQ(c.show_baseline, expected) << value.index();
    }
}

TEST(ConfigReader, DatesReadTodayNumbersAndTexts) {
    // Serial 45000 counts days from 30 December 1899 and lands on 15 March 2023. The text "n/a"
    // leaves the date unset without an error.
    FakeSheet sheet("Config");
    sheet.set(cfg::as_of_date, 2, text("  TODAY "))
        .set(cfg::override_start, 2, whole(45000))
        .set(cfg::override_end, 2, text("n/a"));
    Config c = read(sheet);
    EXPECT_EQ(c.as_of_date, kToday);
    EXPECT_EQ(c.override_min_date, (Date{year{2023}, March, day{15}}));
    EXPECT_FALSE(c.override_max_date);

    // With the day-first picture 05/04 is 5 April; read month first it would be 4 May, so this
    // fails if the picture is ignored.
    sheet.set(cfg::as_of_date, 2, text("05/04/2025")).set(cfg::override_end, 2, text("sometime"));
    c = read(sheet, LocaleDates::from_windows_picture("dd/MM/yyyy"));
    EXPECT_EQ(c.as_of_date, (Date{year{2025}, April, day{5}}));
    EXPECT_FALSE(c.override_max_date);
}

TEST(ConfigReader, SizesAndOverlap) {
    struct Case {
        CellValue b21, b29;
        double font, overlap;
    };
    // The two cells treat zero differently: a numeric 0 gives the overlap its default of 50, but
    // the font size keeps it as 0.0. Booleans count as numbers, so true makes the font size 1.0
    // and false makes the overlap 50 like any numeric zero.
    const std::vector<Case> cases = {
        {text("9"), whole(0), 9.0, 50.0},           // a zero number means "not set"
        {whole(0), text("0"), 0.0, 0.0},            // a zero text does not
        {CellValue{-3.5}, whole(75), -3.5, 75.0},   // no range limit
        {text(" 12.5 "), whole(150), 12.5, 150.0},
        {CellValue{true}, CellValue{false}, 1.0, 50.0},
        {CellValue{}, text(""), 8.0, 50.0},
    };
    for (const auto& c : cases) {
        FakeSheet sheet("Config");
        sheet.set(cfg::label_font_size, 2, c.b21).set(cfg::baseline_overlap, 2, c.b29);
        const Config config = read(sheet);
        EXPECT_EQ(config.label_font_size, c.font);
        EXPECT_EQ(config.baseline_overlap_pct, c.overlap);
    }
}

TEST(ConfigReader, NonNumbersInSizeCellsStopTheRead) {
    const Date date{year{2025}, April, day{5}};
    // "nan" and "inf" are refused here even though parse_decimal reads them, so a size is a finite
    // number. A text of spaces also stops the read, unlike the empty text in the test above, which
    // gives the default.
    const std::vector<std::pair<int, CellValue>> cases = {
        {cfg::label_font_size, text("nine")},
        {cfg::bar_height, CellValue{date}},
        {cfg::bar_height, CellValue{ooxml::DateTime{date, hours{1}}}},
        {cfg::baseline_overlap, text("half")},
        {cfg::label_font_size, text("nan")},
        {cfg::bar_height, text("inf")},
        {cfg::baseline_overlap, text("  ")},
    };
    for (const auto& [row, value] : cases) {
        FakeSheet sheet("Config");
        sheet.set(row, 2, value);
        const std::string what = test::error_text<ConfigNumberError>([&] { read(sheet); });
        EXPECT_NE(what.find("B" + std::to_string(row)), std::string::npos) << what;
    }
    // The loop checks the cell reference alone; this case pins the full wording, including the
    // setting's name and the quoted value.
    FakeSheet sheet("Config");
    sheet.set(cfg::label_font_size, 2, text("nine"));
    EXPECT_EQ(test::error_text<ConfigNumberError>([&] { read(sheet); }),
              "The Config sheet's cell B21 (Label Font Size) must hold a number, but it holds 'nine'.");
}

TEST(ConfigReader, LabelColour) {
    // Unknown words such as "Dark" give white rather than an error; black needs its own name, in
    // any case and with spaces around it.
    const std::vector<std::pair<CellValue, std::string>> cases = {
        {text(" BLACK "), "black"}, {text("Dark"), "white"}, {text("White"), "white"}, {CellValue{}, "white"}};
    for (const auto& [value, expected] : cases) {
        FakeSheet sheet("Config");
        sheet.set(cfg::label_font_color, 2, value);
        EXPECT_EQ(read(sheet).label_font_color, expected);
    }
}

TEST(ConfigReader, HolidaysSkipGapsAndKeepRepeats) {
    const Date d3{year{2025}, December, day{25}};
    const Date d40{year{2026}, January, day{1}};
    // The rows between 5 and 40 stay empty, so a reader that stopped at the first gap would miss
    // the last holiday. A date with a time at midnight counts as that date, and "xyz" is passed
    // over.
    FakeSheet sheet("Config");
    sheet.set(1, cfg::holiday_column, CellValue{d40})  // D1 is a header, never a holiday
        .set(3, cfg::holiday_column, CellValue{d3})
        .set(4, cfg::holiday_column, text("xyz"))
        .set(5, cfg::holiday_column, CellValue{d3})
        .set(40, cfg::holiday_column, CellValue{ooxml::DateTime{d40, hours{0}}});
    // The result follows row order and the repeated day stays twice; nothing is sorted or merged.
    EXPECT_EQ(read(sheet).holidays, (std::vector<Date>{d3, d3, d40}));
}

TEST(ConfigReader, ColourTable) {
    FakeSheet sheet("Config");
    // Primary from a fill, secondary derived.
    sheet.set(2, cfg::tag_column, text(" Blue ")).set_fill(2, cfg::primary_column, solid_argb("FF64AFD2"));
    // The text wins over the fill.
    sheet.set(3, cfg::tag_column, text("Red"))
        .set(3, cfg::primary_column, text("10,20,30"))
        .set_fill(3, cfg::primary_column, solid_argb("FFFF0000"))
        .set_fill(3, cfg::secondary_column, solid_argb("00FFB74D"));
    // No primary: left out, whatever the secondary holds.
    sheet.set(4, cfg::tag_column, text("Ghost")).set(4, cfg::secondary_column, text("1,2,3"));
    // Opaque black counts as no colour.
    sheet.set(5, cfg::tag_column, text("Black")).set_fill(5, cfg::primary_column, solid_argb("FF000000"));
    // An empty tag ends nothing: the rows below are still read.
    sheet.set(6, cfg::primary_column, text("1,1,1"));
    // A tag made of spaces counts as empty, so its row is left out despite the valid colour.
    sheet.set(7, cfg::tag_column, text("   ")).set(7, cfg::primary_column, text("1,1,1"));
    // Channels are limited to 0 to 255, so 300, -5, 20 becomes 255, 0, 20. The tag differs from
    // row 2 in case alone and still gets its own entry.
    sheet.set(8, cfg::tag_column, text("blue")).set(8, cfg::primary_column, text("300, -5, 20"));
    // A numeric tag is stored as its text, "7".
    sheet.set(9, cfg::tag_column, whole(7)).set(9, cfg::primary_column, text("1,2,3"));

    const Config c = read(sheet);
    // Entries keep sheet order, and tags are trimmed with their case kept. A derived secondary is
    // 65 percent of each channel, cut to a whole number: 175 gives 113.75 and so 113, 210 gives
    // 136.5 and so 136. Red's secondary comes from its fill instead, where FFB74D is 255, 183, 77.
    EXPECT_EQ(c.color_table, (std::vector<ColorEntry>{
                                 {"Blue", {100, 175, 210}, {65, 113, 136}},
                                 {"Red", {10, 20, 30}, {255, 183, 77}},
                                 {"blue", {255, 0, 20}, {165, 0, 13}},
                                 {"7", {1, 2, 3}, {0, 1, 1}},
                             }));

    // Lookup ignores case and outer spaces, so the later "blue" entry is not reached even by its
    // exact spelling.
    EXPECT_EQ(get_task_color("  blue ", c), (Rgb{100, 175, 210}));  // the first of two entries
    EXPECT_EQ(get_task_color("BLUE", c, true), (Rgb{65, 113, 136}));
    EXPECT_EQ(get_task_color("7", c), (Rgb{1, 2, 3}));
    EXPECT_FALSE(get_task_color("", c));
    EXPECT_FALSE(get_task_color("   ", c));
    // Ghost had no primary colour and so has no entry to find.
    EXPECT_FALSE(get_task_color("Ghost", c));
}

TEST(ColourRules, Texts) {
    // Exactly three whole numbers are needed, each with an optional sign and spaces around it.
    // Numbers too long for any integer type are still limited to 0 or 255 rather than refused.
    const std::vector<std::pair<CellValue, std::optional<Rgb>>> cases = {
        {text("135, 184, 229"), Rgb{135, 184, 229}},
        {text("300,-5,20"), Rgb{255, 0, 20}},
        {text(" +1 ,2, 3 "), Rgb{1, 2, 3}},
        {text("99999999999999999999,0,-99999999999999999999"), Rgb{255, 0, 0}},  // any size is limited
        {text("1,2"), std::nullopt},
        {text("1,2,3,4"), std::nullopt},
        {text("1,,3"), std::nullopt},
        {text("1.5,2,3"), std::nullopt},
        {text("FF0000"), std::nullopt},
        {text(""), std::nullopt},
        {whole(0), std::nullopt},
        {CellValue{false}, std::nullopt},
        {CellValue{}, std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(parse_rgb(value), expected) << value.index();
}

TEST(ColourRules, Fills) {
    // Alpha does not affect the colour returned, but it does matter for white: 00FFFFFF is read as
    // white, while FFFFFFFF in the list below counts as no colour.
    EXPECT_EQ(parse_rgb_from_fill(solid_argb("FFFF0000")), (Rgb{255, 0, 0}));
    EXPECT_EQ(parse_rgb_from_fill(solid_argb("00ffb74d")), (Rgb{255, 183, 77}));
    EXPECT_EQ(parse_rgb_from_fill(solid_argb("00FFFFFF")), (Rgb{255, 255, 255}));
    // Besides opaque white and the two blacks, this covers six and ten digits instead of eight,
    // and digits that are not hexadecimal.
    for (const char* argb : {"00000000", "FFFFFFFF", "ffffffff", "FF000000", "FFFF00", "FFFF0000FF", "FFGG0000"}) {
        EXPECT_FALSE(parse_rgb_from_fill(solid_argb(argb))) << argb;
    }
    // The colour text stays valid in these three fills, so the refusal must come from the colour
    // kind or the pattern type.
    CellFill theme = solid_argb("FFFF0000");
    theme.color_kind = CellFill::ColorKind::theme;
    EXPECT_FALSE(parse_rgb_from_fill(theme));
    CellFill indexed = solid_argb("FFFF0000");
    indexed.color_kind = CellFill::ColorKind::indexed;
    EXPECT_FALSE(parse_rgb_from_fill(indexed));
    CellFill pattern = solid_argb("FFFF0000");
    pattern.pattern_type = "gray125";
    EXPECT_FALSE(parse_rgb_from_fill(pattern));
    EXPECT_FALSE(parse_rgb_from_fill(CellFill{}));
}

TEST(ColourRules, DerivedSecondaryIsSixtyFivePercentTruncated) {
    EXPECT_EQ(derive_secondary({100, 175, 210}), (Rgb{65, 113, 136}));
    // 255 gives 165.75 and so 165; 1 gives 0.65 and so 0. Rounding to nearest would give 166 and
    // 1.
    EXPECT_EQ(derive_secondary({255, 1, 0}), (Rgb{165, 0, 0}));
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int c = 0; c <= 255; ++c) {
        const auto channel = static_cast<std::uint8_t>(c);
        EXPECT_EQ(derive_secondary({channel, channel, channel}).r, static_cast<int>(c * 0.65)) << c;
    }
}

TEST(ConfigErrors, MissingSheetMessageIsTwoLinesWithABlankBetween) {
    // Compares the characters, not the pointers, since what() returns a C string.
    EXPECT_STREQ(MissingConfigSheetError().what(),
                 "Workbook does not contain a 'Config' sheet.\n\n"
                 "Please ensure your workbook has a sheet named 'Config' (any capitalisation is fine).");
}

}  // namespace config_test
}  // namespace velvane::tmpl
