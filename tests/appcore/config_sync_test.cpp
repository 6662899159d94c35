/*
 * Checks how the Configuration tab's fields are read from a workbook's Config sheet and written
 * back by editing the file. Loading turns cells into field texts; saving first turns the fields
 * into a list of cell updates, which can refuse a value, and then writes that list to the
 * workbook. Tests that save work on a copy in a temporary folder, and the ones for failures
 * compare the file's content before and after. A failure is finally turned into the title and text
 * of a message box.
 */
#include "appcore/config_sync.h"
#include "template/cell_text.h"

#include "ooxml/error.h"
#include "ooxml/package.h"
#include "ooxml/workbook.h"
#include "support/file_permissions.h"
#include "support/held_file.h"
#include "support/linux_tools.h"
#include "support/ooxml_validator.h"
#include "support/openpyxl.h"
#include "support/paths.h"
#include "template/errors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace velvane::appcore {
namespace config_sync_test {

using namespace std::chrono;
namespace fs = std::filesystem;

// A fixed date, so that a field holding the word "today" gives a known cell value.
const tmpl::Date kToday = 2026y / April / 15;
const tmpl::LocaleDates kDayFirst = tmpl::LocaleDates::from_pattern("%d/%m/%Y");

// Saving changes the workbook in place, so tests work on a copy and the shared fixture stays as it
// is. The copy keeps the fixture's name, which the messages quote.
fs::path copy_fixture(const test::TempDir& dir, const std::string& name) {
    const fs::path target = dir / name;
    fs::copy_file(test::fixture("appcore/" + name), target);
    return target;
}

TEST(ConfigSyncLoad, ReadsEachCellWithItsConversion) {
    const auto loaded = load_config_fields(test::fixture("appcore/config_values.xlsx"), kDayFirst);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->skipped.empty());
    const ConfigFields& f = loaded->fields;
    EXPECT_EQ(f.cfg_asof_date, "07/03/2025") << "a date-time shows its date in the user's pattern";
    EXPECT_TRUE(f.cfg_stoplights) << "\" YES \" is yes";
    // A text field, unlike the yes/no fields around it: "true" is not turned into Yes or a logical
    // value.
    EXPECT_EQ(f.cfg_date_override, "true") << "B5 keeps its trimmed text";
    EXPECT_EQ(f.cfg_override_start, "today") << "the word today stays a word";
    EXPECT_EQ(f.cfg_override_end, "45000") << "a plain number gives its digits";
    EXPECT_TRUE(f.cfg_status_glow) << "Y is yes";
    // An unknown word is not taken as no: it gives the field's own default, which is on here and
    // off for cfg_show_dates below.
    EXPECT_TRUE(f.cfg_parent_child) << "maybe gives the default, on";
    EXPECT_FALSE(f.cfg_show_title) << "0 is no";
    EXPECT_TRUE(f.cfg_show_baseline) << "a logical TRUE is yes";
    EXPECT_FALSE(f.cfg_show_dates) << "ja gives the default, off";
    EXPECT_EQ(f.cfg_font_size, "8.5") << "a decimal font size loads as it stands";
    EXPECT_EQ(f.cfg_bar_height, "12");
    EXPECT_EQ(f.cfg_font_color, "Black");
    EXPECT_FALSE(f.cfg_enable_dependencies) << "n is no";
    EXPECT_EQ(f.cfg_baseline_overlap_pct, "62") << "the overlap is cut toward zero";
    EXPECT_FALSE(f.cfg_enable_critical_path) << "FALSE is no";
}

// Tells two cases apart: a Config sheet with empty cells loads as the defaults, while a workbook
// without that sheet gives no value at all, so a caller has to test the result before using it.
TEST(ConfigSyncLoad, FindsTheConfigSheetOrNothing) {
    const struct {
        const char* fixture;
        std::optional<LoadedConfig> expected;
        const char* why;
    } rows[] = {
        {"config_empty.xlsx", LoadedConfig{}, "empty cells give every default"},
        {"config_absent.xlsx", std::nullopt, "\"Config (old)\" is not the Config sheet"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(load_config_fields(test::fixture(std::string("appcore/") + row.fixture), kDayFirst), row.expected)
            << row.why;
    }
    // CONFIG is found (letter case ignored) and read, not the later "Config (old)".
    const auto upper = load_config_fields(test::fixture("appcore/config_template_lo.xlsx"), kDayFirst);
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->fields.cfg_asof_date, "02/03/2026");
    EXPECT_EQ(upper->fields.cfg_font_size, "9");
    EXPECT_TRUE(upper->fields.cfg_stoplights);
}

TEST(ConfigSyncLoad, SkipsAnUnreadableOverlapAndReadsTheRest) {
    const auto loaded = load_config_fields(test::fixture("appcore/config_bad_overlap.xlsx"), kDayFirst);
    ASSERT_TRUE(loaded);
    // A cell that cannot be read is reported by its address and does not end the load; the fields
    // checked below still come from their own cells.
    EXPECT_EQ(loaded->skipped, std::vector<std::string>{"B29"});
    EXPECT_EQ(loaded->fields.cfg_baseline_overlap_pct, "50") << "the skipped cell gives the default";
    EXPECT_FALSE(loaded->fields.cfg_enable_critical_path);
    EXPECT_EQ(loaded->fields.cfg_font_size, "11");
    EXPECT_EQ(loaded->fields.cfg_bar_height, "14");
    EXPECT_EQ(loaded->fields.cfg_font_color, "Black");
    EXPECT_EQ(loaded->fields.cfg_override_start, "01/02/2026");
    EXPECT_EQ(loaded->fields.cfg_override_end, "30/06/2026");
}

TEST(ConfigSyncLoad, UnreadableWorkbookThrows) {
    test::TempDir dir;
    const fs::path bogus = dir / "legacy.xls";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the load opens the file.
    std::ofstream(bogus) << "not a zip";
    EXPECT_THROW(load_config_fields(bogus, kDayFirst), ooxml::Error);
    EXPECT_THROW(load_config_fields(dir / "missing.xlsx", kDayFirst), ooxml::Error);
}

TEST(ConfigSyncSave, WholeNumbers) {
    // Spaces around the number, a sign and leading zeros are accepted; a fraction, an exponent, a
    // lone sign or a space inside gives no value. The last rows sit at the limits of a 64-bit
    // integer: the largest value parses, and one more gives nothing instead of wrapping round.
    const struct {
        const char* text;
        std::optional<std::int64_t> expected;
    } rows[] = {
        {"9", 9},          {" 12 ", 12},     {"+7", 7},        {"-3", -3},    {"007", 7},
        {"9.5", {}},       {"ten", {}},      {"   ", {}},      {"", {}},      {"1e3", {}},
        {"+", {}},         {"1 2", {}},      {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", {}},         {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& row : rows) EXPECT_EQ(tmpl::parse_whole_number(row.text), row.expected) << '"' << row.text << '"';
}

// The comparison covers order as well as content, and the order is not that of the rows: B21, B23
// and B25 come after B31. Fields not set here show their defaults, such as Yes for B13.
TEST(ConfigSyncSave, BuildsTheSixteenCellsInOrder) {
    ConfigFields f;
    f.cfg_asof_date = " Today ";
    f.cfg_stoplights = true;
    f.cfg_date_override = "true";
    // Read day first, this is 1 February and not 2 January. The next field shows that a year-first
    // date is accepted too, although the user's pattern is %d/%m/%Y.
    f.cfg_override_start = "1/2/2026";
    f.cfg_override_end = "2026-06-30";
    // An empty number field is written as its default, 9 here, while " 12 " below is trimmed and
    // written as the number 12.
    f.cfg_font_size = "";
    f.cfg_bar_height = " 12 ";
    f.cfg_baseline_overlap_pct = "0";
    f.cfg_font_color = "Black";
    f.cfg_enable_critical_path = false;
    const std::vector<CellUpdate> expected{
        {"B1", kToday},
        {"B3", std::string("Yes")},
        {"B5", std::string("true")},
        {"B8", tmpl::Date{2026y / February / 1}},
        {"B9", tmpl::Date{2026y / June / 30}},
        {"B11", std::string("No")},
        {"B13", std::string("Yes")},
        {"B15", std::string("Yes")},
        {"B17", std::string("No")},
        {"B19", std::string("No")},
        {"B27", std::string("Yes")},
        {"B29", std::int64_t{0}},
        {"B31", std::string("No")},
        {"B21", std::int64_t{9}},
        {"B23", std::int64_t{12}},
        {"B25", std::string("Black")},
    };
    EXPECT_EQ(config_updates(f, kDayFirst, kToday), expected);

    ConfigFields empty_dates;
    const auto cleared = config_updates(empty_dates, kDayFirst, kToday);
    // The positions follow the list above: 0 is B1, 3 is B8 and 11 is B29. An empty date still
    // gives an update, one with no value; leaving it out would keep the old date in the cell.
    EXPECT_EQ(cleared[0], (CellUpdate{"B1", {}})) << "an empty date empties its cell";
    EXPECT_EQ(cleared[3], (CellUpdate{"B8", {}}));
    EXPECT_EQ(cleared[11], (CellUpdate{"B29", std::int64_t{50}}));
}

// Each row starts from default fields and spoils one of them, so the error can concern that field
// alone. The overlap of two spaces is refused, unlike the empty font size above that gave the
// default: blank is not the same as empty.
TEST(ConfigSyncSave, RefusesAValueItCannotWriteNamingTheField) {
    const struct {
        std::function<void(ConfigFields&)> change;
        const char* field;
    } rows[] = {
        {[](ConfigFields& f) { f.cfg_font_size = "9.5"; }, "Label Font Size"},
        {[](ConfigFields& f) { f.cfg_bar_height = "ten"; }, "Bar Height"},
        {[](ConfigFields& f) { f.cfg_baseline_overlap_pct = "  "; }, "Baseline Overlap %"},
        {[](ConfigFields& f) { f.cfg_asof_date = "next week"; }, "As-Of Date"},
        {[](ConfigFields& f) { f.cfg_override_start = "31/02/2026"; }, "Timeline Start"},
        {[](ConfigFields& f) { f.cfg_override_end = "n/a"; }, "Timeline End"},
    };
    for (const auto& row : rows) {
        ConfigFields f;
        row.change(f);
        try {
            config_updates(f, kDayFirst, kToday);
            ADD_FAILURE() << row.field << ": no error";
        } catch (const ConfigSaveError& e) {
            // rfind with position 0 can match at the start alone, so this demands that the message
            // begin with the field's label, a colon and a space.
            EXPECT_EQ(std::string(e.what()).rfind(std::string(row.field) + ": ", 0), 0u) << e.what();
        }
    }
}

// Saving writes the Config sheet's cells and nothing else: every other part of the
// file keeps its bytes, but for the workbook part asking for the formulas to be
// calculated again on opening; formulas keep their cached values, and the result is valid.
TEST(ConfigSyncSave, RoundTripChangesOnlyTheConfigSheet) {
    test::TempDir dir;
    const fs::path book = copy_fixture(dir, "config_template_lo.xlsx");
    // The package is read before the save, because the same file is overwritten below.
    const auto before = ooxml::Package::open(book);

    ConfigFields f = load_config_fields(book, kDayFirst)->fields;
    f.cfg_stoplights = false;
    f.cfg_font_size = "11";
    // Written in the day-first pattern with two-digit day and month, the form in which loading
    // shows a date, so the fields can be compared unchanged after the round trip.
    f.cfg_asof_date = "05/01/2027";
    save_config_fields(book, config_updates(f, kDayFirst, kToday));

    const auto after = ooxml::Package::open(book);
    // The loop below looks up each old part in the new package, so the names must agree first;
    // this also shows that no part was added or lost.
    ASSERT_EQ(after.part_names(), before.part_names());
    // The second sheet, CONFIG, lives in the second worksheet part.
    ASSERT_EQ(ooxml::WorkbookReader::open(book).sheet_names()[1], "CONFIG");
    const std::string config_part = "xl/worksheets/sheet2.xml";
    for (const std::string& part : before.part_names()) {
        if (part == config_part) {
            EXPECT_NE(after.part(part), before.part(part)) << part;
        } else if (part == "xl/workbook.xml") {
            std::string book_part = after.part(part);
            const std::string calculate_again = R"( fullCalcOnLoad="1")";
            const auto at = book_part.find(calculate_again);
            ASSERT_NE(at, std::string::npos) << book_part;
            // Taking the added attribute out again must give back the old bytes, which proves that
            // nothing else in the part changed.
            EXPECT_EQ(book_part.erase(at, calculate_again.size()), before.part(part)) << part << " changed";
        } else {
            EXPECT_EQ(after.part(part), before.part(part)) << part << " changed";
        }
    }
    EXPECT_EQ(load_config_fields(book, kDayFirst)->fields, f) << "the values read back as saved";

    const auto reader = ooxml::WorkbookReader::open(book);
    const ooxml::WorksheetReader& config = *reader.sheet("CONFIG");
    // The arguments are row and column, so (21, 3) is C21. Its cached result stays at 19 although
    // B21 has changed; the recalculation asked for in the workbook part is left to the program
    // that opens the file.
    EXPECT_EQ(config.value(21, 3), ooxml::CellValue{std::int64_t{19}}) << "the cached C21 stays as it was";
    EXPECT_EQ(config.value(1, 1), ooxml::CellValue{std::string("As-Of Date")});
    // The checks that use openpyxl and the package validator come last, so the ones above do not
    // depend on those tools.
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto facts = test::openpyxl_facts(book);
    EXPECT_TRUE(facts.count("value|CONFIG|B21|int|11")) << "openpyxl reads the new font size";
    EXPECT_TRUE(facts.count("value|CONFIG|B3|str|\"No\""));
    const auto problems = test::validate_package(book);
    EXPECT_TRUE(problems.empty()) << test::describe(problems);
}

TEST(ConfigSyncSave, WithoutAConfigSheetNothingIsWritten) {
    test::TempDir dir;
    const fs::path book = copy_fixture(dir, "config_absent.xlsx");
    const std::string before = test::file_text(book);
    // The default fields give a valid list of updates, so the missing sheet is what makes the save
    // fail.
    EXPECT_THROW(save_config_fields(book, config_updates({}, kDayFirst, kToday)), tmpl::MissingConfigSheetError);
    EXPECT_EQ(test::file_text(book), before);
}

TEST(ConfigSyncSave, AReadOnlyWorkbookOrFolderIsLeftAsItWasAndSaidToBeReadOnly) {
    const std::string advice =
        ".\n\nPlease make the folder and the workbook writable, or copy the workbook to a folder you can write to, "
        "and try again.";
    // The first pass locks the workbook and the second its folder. Both must end with the same
    // advice, and the message names which of the two is read-only.
    for (const bool folder : {false, true}) {
#ifdef _WIN32
        if (folder) continue;  // a folder's write permission is a POSIX mode
#endif
        const test::FilePermissionsHold as_any_user;  // root too
        test::TempDir dir;
        const fs::path book = copy_fixture(dir, "config_template.xlsx");
        const std::string before = test::file_text(book);
        const fs::path locked = folder ? dir.path() : book;
        const auto kept = fs::status(locked).permissions();
        // A folder needs the execute permission as well, or the workbook in it could not be
        // reached and the failure would be a different one.
        fs::permissions(locked, fs::perms::owner_read | (folder ? fs::perms::owner_exec : fs::perms::none));
        try {
            save_config_fields(book, config_updates({}, kDayFirst, kToday));
            ADD_FAILURE() << "the save went through " << folder;
        } catch (const ooxml::Error& e) {
            const MessageText expected{"Save Failed", std::string("Could not save configuration:\nconfig_template.xlsx: "
                                                                  "cannot be written: the ") +
                                                          (folder ? "folder" : "file") + " is read-only" + advice};
            const MessageText box = save_failure_box(e);
            EXPECT_EQ(box.title, expected.title) << e.what();
            EXPECT_EQ(box.text, expected.text) << "not \"close it in Excel\"";
        }
        // The old permissions go back before the temporary folder is cleaned up: on POSIX systems,
        // files cannot be removed from a folder without write permission.
        fs::permissions(locked, kept);
        EXPECT_EQ(test::file_text(book), before) << folder;
    }
}

#ifdef _WIN32
// A workbook open in Excel, held without sharing, is a file in use and stays as it was.
TEST(ConfigSyncSave, AWorkbookOpenInExcelIsAFileInUseAndLeftAsItWas) {
    test::TempDir dir;
    const fs::path book = copy_fixture(dir, "config_template.xlsx");
    // Read before the file is held, since a hold without sharing keeps other handles from opening
    // it, reads included. The inner block ends the hold before the second read.
    const std::string before = test::file_text(book);
    {
        const test::HeldWithoutSharing in_excel(book);
        ASSERT_TRUE(in_excel.held());
        try {
            save_config_fields(book, config_updates({}, kDayFirst, kToday));
            ADD_FAILURE() << "the save went through";
        } catch (const ooxml::Error& e) {
            EXPECT_EQ(save_failure_box(e), (MessageText{"File In Use", std::string(kFileInUseText)})) << e.what();
        }
    }
    EXPECT_EQ(test::file_text(book), before);
    // The workbook must be the folder's one entry, so a failed save leaves no temporary file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
#endif

TEST(ConfigSyncSave, FailureBoxes) {
    // Exception pointers let errors of different types share one table, and rethrowing restores
    // the real type. Type and message both matter: "access denied" in an UnwritableTargetError
    // gives the advice to make things writable, an AccessDeniedError gives the box for a file in
    // use, and a plain runtime_error gives that box for the word "LOCKED" in its text, here in
    // capitals.
    const struct {
        std::exception_ptr error;
        MessageText expected;
    } rows[] = {
        {std::make_exception_ptr(ooxml::FileInUseError("plan.xlsx: cannot be written: in use by another program")),
         {"File In Use", std::string(kFileInUseText)}},
        {std::make_exception_ptr(ooxml::UnwritableTargetError("plan.xlsx: cannot be written: access denied")),
         {"Save Failed", "Could not save configuration:\nplan.xlsx: cannot be written: access denied.\n\nPlease make the "
                         "folder and the workbook writable, or copy the workbook to a folder you can write to, and "
                         "try again."}},
        {std::make_exception_ptr(ooxml::AccessDeniedError("plan.xlsx: denied")), {"File In Use", std::string(kFileInUseText)}},
        {std::make_exception_ptr(std::runtime_error("The file is LOCKED for editing")),
         {"File In Use", std::string(kFileInUseText)}},
        {std::make_exception_ptr(ooxml::Error("plan.xlsx: xl/workbook.xml: not XML")),
         {"Save Failed", "Could not save configuration:\nplan.xlsx: xl/workbook.xml: not XML"}},
        {std::make_exception_ptr(ConfigSaveError("Bar Height: \"ten\" is not a whole number.")),
         {"Save Failed", "Could not save configuration:\nBar Height: \"ten\" is not a whole number."}},
    };
    for (const auto& row : rows) {
        try {
            std::rethrow_exception(row.error);
        } catch (const std::exception& e) {
            // The box is built from a std::exception reference, as a general handler would have
            // it, so the choice has to rest on the object's actual type and its message.
            EXPECT_EQ(save_failure_box(e), row.expected) << e.what();
        }
    }
}

}  // namespace config_sync_test
}  // namespace velvane::appcore
