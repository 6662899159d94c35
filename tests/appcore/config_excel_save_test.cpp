// The Configuration tab's save through a hidden Excel, over the Excel emulation.
#include "appcore/config_sync.h"

#include "ooxml/workbook.h"
#include "support/automation_server_run.h"
#include "support/excel_emulation.h"
#include "support/paths.h"
#include "template/errors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velvane::appcore {
namespace config_excel_save_test {

using namespace std::chrono;
namespace fs = std::filesystem;
using test::EmulatedExcel;
using test::fail_at;

const tmpl::Date kToday = 2026y / April / 15;
const tmpl::LocaleDates kDayFirst = tmpl::LocaleDates::from_pattern("%d/%m/%Y");

fs::path copy_fixture(const test::TempDir& dir, const std::string& name, const std::string& as) {
    const fs::path target = dir / as;
    fs::copy_file(test::fixture("appcore/" + name), target);
    return target;
}

// Values away from the fixture's, texts Excel would retype among them.
ConfigFields changed_fields() {
    ConfigFields f;
    f.cfg_asof_date = "05/01/2027";
    f.cfg_stoplights = false;
    f.cfg_date_override = "true";
    f.cfg_override_start = "";
    f.cfg_override_end = "30/06/2027";
    f.cfg_status_glow = true;
    f.cfg_show_title = false;
    f.cfg_font_size = "11";
    f.cfg_bar_height = "";
    f.cfg_font_color = "Black";
    f.cfg_baseline_overlap_pct = "-5";
    return f;
}

// Excel writes what the file edit writes: both read back alike and as the tab's values.
TEST(ConfigExcelSave, WritesWhatTheFileEditWritesAndQuitsExcel) {
    test::TempDir dir;
    const fs::path by_excel = copy_fixture(dir, "config_template.xlsx", "by_excel.xlsx");
    const fs::path by_file = copy_fixture(dir, "config_template.xlsx", "by_file.xlsx");
    const auto updates = config_updates(changed_fields(), kDayFirst, kToday);

    EmulatedExcel excel;
    save_config(by_excel, updates, &excel);
    save_config(by_file, updates, nullptr);

    const auto read_excel = load_config_fields(by_excel, kDayFirst);
    ASSERT_TRUE(read_excel);
    ConfigFields expected = changed_fields();
    expected.cfg_bar_height = "10";  // an empty field writes its default
    EXPECT_EQ(read_excel->fields, expected);
    EXPECT_EQ(read_excel, load_config_fields(by_file, kDayFirst)) << "both ways write the same values";
    const auto book = ooxml::WorkbookReader::open(by_excel);
    EXPECT_EQ(book.sheet("CONFIG")->value(5, 2), ooxml::CellValue{std::string("true")}) << "a text stays text";
    EXPECT_EQ(book.sheet("CONFIG")->value(8, 2), ooxml::CellValue{}) << "an empty date empties its cell";

    const test::ExcelLog& log = excel.log();
    EXPECT_TRUE(log.retyped.empty()) << "no text is left for Excel to retype";
    EXPECT_EQ(log.started, 1);
    EXPECT_EQ(log.quit, 1);
    EXPECT_EQ(log.saves, 1);
    ASSERT_GE(log.operations.size(), 5u);
    EXPECT_EQ(log.operations[0], "start");
    EXPECT_EQ(log.operations[1], "open");
    EXPECT_EQ(std::count(log.operations.begin(), log.operations.end(), "set_value"), 16);
    const std::vector<std::string> ending(log.operations.end() - 3, log.operations.end());
    EXPECT_EQ(ending, (std::vector<std::string>{"save", "close", "quit"}));
}

// Every failure leaves the workbook as it was and Excel quit once it was started; the
// file edit is not tried instead.
TEST(ConfigExcelSave, AFailureLeavesTheWorkbookAsItWas) {
    const struct {
        EmulatedExcel::Fault fault;
        int started;
        const char* why;
    } rows[] = {
        {fail_at("start", 1, "Excel is not installed."), 0, "Excel cannot start"},
        {fail_at("open", 1, "The file is damaged."), 1, "opening fails"},
        {fail_at("worksheets", 1, "Excel stopped answering."), 1, "the sheets cannot be listed"},
        {fail_at("set_value", 7, "Excel stopped answering."), 1, "a cell in the middle is refused"},
        {fail_at("save", 1, "The disk is full."), 1, "the save fails"},
    };
    for (const auto& row : rows) {
        test::TempDir dir;
        const fs::path book = copy_fixture(dir, "config_template.xlsx", "plan.xlsx");
        const std::string before = test::file_text(book);
        EmulatedExcel excel(row.fault);
        EXPECT_THROW(save_config(book, config_updates(changed_fields(), kDayFirst, kToday), &excel),
                     platform::AutomationError)
            << row.why;
        EXPECT_EQ(test::file_text(book), before) << row.why;
        EXPECT_EQ(excel.log().started, row.started) << row.why;
        EXPECT_EQ(excel.log().quit, row.started) << row.why << ": quit once started";
    }
}

TEST(ConfigExcelSave, WithoutAConfigSheetNothingIsWritten) {
    test::TempDir dir;
    const fs::path book = copy_fixture(dir, "config_absent.xlsx", "plan.xlsx");
    const std::string before = test::file_text(book);
    EmulatedExcel excel;
    EXPECT_THROW(save_config(book, config_updates({}, kDayFirst, kToday), &excel), tmpl::MissingConfigSheetError);
    EXPECT_EQ(test::file_text(book), before);
    EXPECT_EQ(excel.log().saves, 0);
    EXPECT_EQ(excel.log().quit, 1);
    EXPECT_EQ(std::count(excel.log().operations.begin(), excel.log().operations.end(), "close"), 1)
        << "the workbook is closed";
}

// Excel opens a workbook that another program holds read-only: the save is refused
// before any cell is set, as a file in use.
TEST(ConfigExcelSave, AWorkbookHeldOpenElsewhereIsAFileInUse) {
    test::TempDir dir;
    const fs::path book = copy_fixture(dir, "config_template.xlsx", "plan.xlsx");
    const std::string before = test::file_text(book);
    EmulatedExcel excel;
    excel.hold_open(book);
    try {
        save_config(book, config_updates(changed_fields(), kDayFirst, kToday), &excel);
        ADD_FAILURE() << "the save went through";
    } catch (const platform::AutomationError& e) {
        EXPECT_EQ(save_failure_box(e).title, kFileInUseTitle) << e.what();
        EXPECT_NE(std::string(e.what()).find("plan.xlsx"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::file_text(book), before);
    EXPECT_EQ(std::count(excel.log().operations.begin(), excel.log().operations.end(), "set_value"), 0);
    EXPECT_EQ(excel.log().quit, 1);
}

// Where Excel cannot be had (the stand-in of systems without it) the file is edited.
TEST(ConfigExcelSave, WithoutExcelTheFileIsEdited) {
    test::NoAutomationServer no_server;  // on Windows: no Excel.Application registered
    test::TempDir dir;
    const fs::path book = copy_fixture(dir, "config_template.xlsx", "plan.xlsx");
    const auto stand_in = platform::make_excel_automation();
    if (stand_in->installed()) GTEST_SKIP() << "Excel is installed on this system";
    save_config(book, config_updates(changed_fields(), kDayFirst, kToday), stand_in.get());
    EXPECT_EQ(load_config_fields(book, kDayFirst)->fields.cfg_font_size, "11");
}

// Where Excel could be driven but is not installed, the save edits the file without
// trying Excel (the template update, unlike it, tries Excel and then falls back).
TEST(ConfigExcelSave, WithExcelNotInstalledTheFileIsEditedWithoutStartingIt) {
    test::TempDir dir;
    const fs::path book = copy_fixture(dir, "config_template.xlsx", "plan.xlsx");
    EmulatedExcel excel;
    excel.uninstall();
    save_config(book, config_updates(changed_fields(), kDayFirst, kToday), &excel);
    EXPECT_EQ(load_config_fields(book, kDayFirst)->fields.cfg_font_size, "11");
    EXPECT_EQ(excel.log().operations, std::vector<std::string>{}) << "Excel not started";
}

}  // namespace config_excel_save_test
}  // namespace velvane::appcore
