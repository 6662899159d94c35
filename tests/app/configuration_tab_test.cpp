/*
 * Drives the application window and a date picker through their widgets and variables, and checks
 * what the user would see and what lands in the workbook. Tests that need a loaded window use
 * LoadedWindow, which waits for the loading to end and puts a recorder in place of the generation.
 * Tests of the state before or during the loading build the application themselves. Answers to
 * file dialogs are queued in the fake services before browse() asks for them. The picker tests
 * call the picker's methods directly and find the labels of the pop-up by object name.
 */
#include "app/configuration_tab.h"
#include "app/date_picker.h"
#include "app/generation_controller.h"
#include "app/main_tab.h"
#include "app/roadmap_app.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "tab_probe.h"

#include "ooxml/workbook.h"
#include "support/excel_emulation.h"
#include "support/paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

namespace velvane::app {
namespace configuration_tab_test {

using test::TestAppContext;
namespace fs = std::filesystem;

// The cast is unchecked, so `widget` must really be a QLabel; the loop over the timeline widgets
// tests this with qobject_cast before it calls here.
QString label_color(QWidget* widget) {
    return static_cast<QLabel*>(widget)->palette().color(QPalette::WindowText).name();
}

// A window whose loading has ended, with a generation that only records its requests.
struct LoadedWindow {
    explicit LoadedWindow(AppFlags flags = {}) : ctx(flags), app(ctx.context) {
        begin_loading(app);
        // An ASSERT cannot stand in a constructor because it returns from the function. A timeout
        // is therefore reported here, but the construction goes on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.loading_ended(); }, 10000));
        QTest::qWait(60);  // past the restore
        // The function keeps `this`, so a LoadedWindow must stay where it was built. It records
        // the request before it calls `done`, so a test that has waited for idle() finds the
        // record in place. `done` gets the workbook's own path, and no roadmap is made.
        app.generation().set_generate_function(
            [this](const appcore::GenerationRequest& request, const auto&, const auto& done, const auto&) {
                requests.push_back(request);
                done(request.excel_path, {});
            });
    }
    ConfigurationTab& tab() { return *app.configuration_tab(); }
    // Works on a copy in the temporary folder so that saves leave the fixture alone. copy_file
    // throws when the target exists, so one window can copy each fixture only once.
    fs::path copy(const std::string& fixture) {
        const fs::path target = ctx.dir / fixture;
        fs::copy_file(test::fixture("appcore/" + fixture), target);
        return target;
    }
    void choose(const fs::path& file) {
        ctx.ui.file_answers.push_back(file);
        app.main_tab()->browse();
    }
    // Filters the fake's whole log, so the result counts from the start of the window. The tests
    // expect the size to grow from 1 to 2 to 3 and read the newest message by its index.
    std::vector<test::RecordingUiServices::Request> messages() {
        std::vector<test::RecordingUiServices::Request> found;
        for (const auto& r : ctx.ui.requests) {
            if (r.what == "message") found.push_back(r);
        }
        return found;
    }
    // Runs the event loop while it waits, and gives false if the generation is still busy after 10
    // seconds.
    bool idle() {
        return QTest::qWaitFor([&] { return !app.generation().busy(); }, 10000);
    }

    // Must stay above `app`, whose constructor takes ctx.context: members are built in the order
    // of their declaration and destroyed in reverse.
    TestAppContext ctx;
    RoadmapApp app;
    std::vector<appcore::GenerationRequest> requests;
};

TEST(ConfigurationTab, BuiltWithTheDefaults) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    ConfigurationTab& tab = *app.configuration_tab();
    EXPECT_EQ(probe(tab).cfg_hint->text(), QStringLiteral("\u2139  Open a file on the Main tab to load configuration"));
    EXPECT_FALSE(probe(tab).cfg_gen_btn->isEnabled());
    EXPECT_FALSE(probe(tab).save_cfg_btn->isEnabled());
    EXPECT_EQ(probe(tab).cfg_gen_btn->text(), "Generate Roadmap");
    EXPECT_EQ(probe(tab).save_cfg_btn->text().replace("&&", "&"), "Save Config to Excel & Generate") << "&& shows one &";
    // Two rows of three, so the indexes 0 to 2 below are the label, entry and button of the first
    // row.
    ASSERT_EQ(probe(tab).timeline_widgets.size(), 6u) << "label, entry and calendar button per row";
    EXPECT_EQ(label_color(probe(tab).timeline_widgets[0]), "#999999") << "gray60";
    EXPECT_FALSE(probe(tab).timeline_widgets[1]->isEnabled());
    EXPECT_FALSE(probe(tab).timeline_widgets[2]->isEnabled());
    EXPECT_TRUE(probe(tab).timeline_group->styleSheet().contains("#e8e8e8"));
    // One picker for each of the two timeline rows and one for the As-Of Date, which comes first.
    ASSERT_EQ(probe(tab).pickers.size(), 3u);
    EXPECT_TRUE(probe(tab).pickers[0]->calendar_button->isEnabled()) << "the As-Of Date is never greyed out";
    EXPECT_EQ(tab.findChild<QComboBox*>("combo_cfg_date_override")->currentText(), "No");
    EXPECT_EQ(tab.findChild<QComboBox*>("combo_cfg_font_color")->currentText(), "White");
    EXPECT_EQ(tab.findChild<QLineEdit*>("entry_cfg_font_size")->text(), "9");
    EXPECT_EQ(tab.findChild<QLineEdit*>("entry_cfg_font_size")->width(), 80);
    EXPECT_TRUE(tab.findChild<QCheckBox*>("cb_cfg_show_title")->isChecked());
    EXPECT_FALSE(tab.findChild<QCheckBox*>("cb_cfg_stoplights")->isChecked());

    // With both flags off there are no pickers, so each of the two rows loses its calendar button
    // and 6 widgets become 4.
    TestAppContext plain(AppFlags{false, false});
    RoadmapApp without(plain.context);
    EXPECT_EQ(probe(*without.configuration_tab()).timeline_widgets.size(), 4u) << "label and plain entry per row";
    EXPECT_TRUE(probe(*without.configuration_tab()).pickers.empty());
}

// Only "yes" or "y" opens the group; a "true" or "1" from a workbook shows in the box
// but leaves it closed, although a generation counts such a text as on.
TEST(ConfigurationTab, TheTimelineGroupOpensForYesOrYOnly) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    ConfigurationTab& tab = *app.configuration_tab();
    // Set before the loop so that a toggle that cleared the dates would be noticed.
    app.vars.cfg_override_start.set("01/02/2026");
    // The order of the rows matters: "No" follows "Yes" and "true" follows " Y ", so a closing
    // value is tried on an open group and not just on a closed one. Case and surrounding spaces do
    // not count.
    const struct {
        const char* value;
        bool enabled;
    } rows[] = {{"Yes", true}, {"No", false}, {" YES ", true}, {"y", true}, {" Y ", true},
                {"true", false}, {"1", false}, {"TRUE", false}, {"on", false}, {"maybe", false}, {"", false}};
    for (const auto& row : rows) {
        app.vars.cfg_date_override.set(row.value);
        for (QWidget* widget : probe(tab).timeline_widgets) {
            // A label shows the state by its colour, while entries and buttons show it by being
            // enabled, so the two kinds need different checks.
            if (qobject_cast<QLabel*>(widget)) {
                EXPECT_EQ(label_color(widget), row.enabled ? "#4d4d4d" : "#999999") << row.value;
            } else {
                EXPECT_EQ(widget->isEnabled(), row.enabled) << row.value << " " << widget->objectName().toStdString();
            }
        }
        EXPECT_EQ(app.vars.cfg_override_start.get(), "01/02/2026") << "the toggle keeps the dates";
    }
}

TEST(ConfigurationTab, ChoosingAWorkbookLoadsItsConfigAndEnablesTheButtons) {
    LoadedWindow w;
    const fs::path book = w.copy("config_values.xlsx");
    w.choose(book);
    // A reference, so the checks after the second choice below read the current values and not a
    // snapshot.
    const WindowVariables& v = w.app.vars;
    EXPECT_EQ(v.cfg_asof_date.get(), "03/07/2025");
    EXPECT_EQ(v.cfg_date_override.get(), "true");
    EXPECT_EQ(v.cfg_font_size.get(), "8.5");
    EXPECT_EQ(v.cfg_baseline_overlap_pct.get(), "62");
    EXPECT_EQ(v.cfg_font_color.get(), "Black");
    EXPECT_FALSE(v.cfg_enable_critical_path.get());
    EXPECT_FALSE(probe(w.tab()).timeline_widgets[1]->isEnabled()) << "\"true\" leaves the custom range closed";
    // The text is expected as the placeholder of the box, unlike the "No" of a fresh window, which
    // is its current text.
    EXPECT_EQ(w.tab().findChild<QComboBox*>("combo_cfg_date_override")->placeholderText(), "true") << "and shows";
    EXPECT_TRUE(probe(w.tab()).cfg_gen_btn->isEnabled());
    EXPECT_TRUE(probe(w.tab()).save_cfg_btn->isEnabled());
    EXPECT_EQ(probe(w.tab()).cfg_hint->text(), QStringLiteral("\u2139  Config loaded from: config_values.xlsx"));

    // A workbook without a Config sheet leaves the values and says so in the hint.
    w.choose(w.copy("config_absent.xlsx"));
    // 8.5 comes from the workbook chosen before, while a fresh window shows 9, so this tells kept
    // values from values set back to the defaults.
    EXPECT_EQ(v.cfg_font_size.get(), "8.5");
    EXPECT_TRUE(probe(w.tab()).cfg_hint->text().contains("No configuration could be loaded"));
}

// The generation after an import takes up the template the import made, as a Browse
// choice does: the hint names it, its Config values show, and the buttons are on again
// once the run has ended.
TEST(ConfigurationTab, FollowsTheTemplateAnImportGeneratesFrom) {
    LoadedWindow w;
    // This workbook has no Config sheet, so the hint and values checked at the end can come only
    // from the template that follows.
    w.choose(w.copy("config_absent.xlsx"));
    const fs::path made = w.copy("config_values.xlsx");
    // Differs from the template's 8.5, so the check below proves that the template's value
    // replaced it.
    w.app.vars.cfg_font_size.set("14");
    w.app.generation().generate_after_import(QString::fromStdString(made.string()), tmpl::ViewMode::Monthly, {},
                                             "config_values.xlsx", msproject::ImportMode::Create);
    // The buttons are checked only after the run has ended, because they are expected on again
    // from then.
    ASSERT_TRUE(w.idle());
    ASSERT_EQ(w.requests.size(), 1u);
    EXPECT_EQ(w.app.vars.excel_path.get().toStdString(), made.string()) << "the Main tab holds the template";
    EXPECT_EQ(probe(w.tab()).cfg_hint->text(), QStringLiteral("\u2139  Config loaded from: config_values.xlsx"));
    EXPECT_EQ(w.app.vars.cfg_font_size.get(), "8.5") << "the template's values";
    EXPECT_TRUE(probe(w.tab()).cfg_gen_btn->isEnabled());
    EXPECT_TRUE(probe(w.tab()).save_cfg_btn->isEnabled());
}

TEST(ConfigurationTab, SaveAndGenerate) {
    LoadedWindow w;
    const fs::path book = w.copy("config_template.xlsx");
    w.choose(book);
    w.app.vars.cfg_font_size.set("12");
    // The word is resolved when saving: the cell is expected to hold a date and not the text
    // "today".
    w.app.vars.cfg_asof_date.set("today");
    probe(w.tab()).save_cfg_btn->click();
    ASSERT_TRUE(w.idle());
    // An ASSERT, because the next lines index into the list and must not run when it is empty.
    ASSERT_EQ(w.messages().size(), 1u);
    EXPECT_EQ(w.messages()[0].title, "Settings Saved");
    EXPECT_EQ(w.messages()[0].text, "Configuration saved to Excel file.");
    EXPECT_EQ(w.requests.size(), 1u) << "the generation follows the save";
    // The request carries the text as typed, while the cell read below holds the integer 12.
    EXPECT_EQ(w.requests.back().ui.config.cfg_font_size, "12");
    {
        // The reader lives only in this block, so it is gone before the workbook is read as bytes
        // and saved again.
        const auto reader = ooxml::WorkbookReader::open(book);
        EXPECT_EQ(reader.sheet("CONFIG")->value(21, 2), ooxml::CellValue{std::int64_t{12}});
        EXPECT_EQ(reader.sheet("CONFIG")->value(1, 2), ooxml::CellValue{tmpl::local_today()}) << "today as a fixed date";
    }

    // A value that cannot be written: the box names it, nothing is written, no generation.
    const std::string before = test::file_text(book);
    w.app.vars.cfg_bar_height.set("9.5");
    w.tab().save_and_generate();
    ASSERT_TRUE(w.idle());
    ASSERT_EQ(w.messages().size(), 2u);
    EXPECT_EQ(w.messages()[1].title, "Save Failed");
    EXPECT_TRUE(w.messages()[1].text.contains("Bar Height")) << w.messages()[1].text.toStdString();
    EXPECT_EQ(test::file_text(book), before);
    // Still 1: a value that cannot be written stops the generation as well, unlike the failed
    // saves further down, which let it go on.
    EXPECT_EQ(w.requests.size(), 1u);

    // A workbook without a Config sheet: a failure box, the file unchanged; the generation
    // still follows and reports the workbook's own fault.
    w.app.vars.cfg_bar_height.set("10");
    // The bar height is back at a writable value by now, so this save gets past the check of the
    // values and fails on the workbook itself.
    const fs::path absent = w.copy("config_absent.xlsx");
    w.choose(absent);
    const std::string absent_before = test::file_text(absent);
    w.tab().save_and_generate();
    ASSERT_TRUE(w.idle());
    ASSERT_EQ(w.messages().size(), 3u);
    EXPECT_EQ(w.messages()[2].title, "Save Failed");
    EXPECT_TRUE(w.messages()[2].text.contains("Config"));
    EXPECT_EQ(test::file_text(absent), absent_before);
    EXPECT_EQ(w.requests.size(), 2u);
}

TEST(ConfigurationTab, SavesThroughExcelWhereThereIsOne) {
    LoadedWindow w;
    auto excel = std::make_shared<test::EmulatedExcel>();
    // Put into the context after the application was built but before the click, so the test
    // relies on the save finding it there at that moment.
    w.ctx.context.excel = excel;
    const fs::path book = w.copy("config_template.xlsx");
    w.choose(book);
    w.app.vars.cfg_status_glow.set(true);
    w.app.vars.cfg_font_color.set("Black");
    probe(w.tab()).save_cfg_btn->click();
    ASSERT_TRUE(w.idle());
    ASSERT_EQ(w.messages().size(), 1u);
    EXPECT_EQ(w.messages()[0].title, "Settings Saved");
    EXPECT_EQ(excel->log().saves, 1);
    // One quit for each save attempt: the count is 1 here and 2 after the failed attempt below, so
    // Excel is also ended when the file is in use.
    EXPECT_EQ(excel->log().quit, 1);
    {
        const auto reader = ooxml::WorkbookReader::open(book);
        // The variable is a bool, but the sheet gets the text "Yes".
        EXPECT_EQ(reader.sheet("CONFIG")->value(11, 2), ooxml::CellValue{std::string("Yes")});
        EXPECT_EQ(reader.sheet("CONFIG")->value(25, 2), ooxml::CellValue{std::string("Black")});
    }
    EXPECT_EQ(w.requests.size(), 1u) << "the generation follows the save";

    // The workbook open in another program: "File In Use", the file as it was, and the
    // generation still follows.
    excel->hold_open(book);
    const std::string before = test::file_text(book);
    w.app.vars.cfg_font_size.set("12");
    w.tab().save_and_generate();
    ASSERT_TRUE(w.idle());
    ASSERT_EQ(w.messages().size(), 2u);
    EXPECT_EQ(w.messages()[1].title, "File In Use");
    EXPECT_EQ(test::file_text(book), before);
    EXPECT_EQ(excel->log().quit, 2);
    EXPECT_EQ(w.requests.size(), 2u);
}

TEST(ConfigurationTab, ARestoredWorkbookLoadsItsConfigButLeavesTheButtonsToAChoice) {
    TestAppContext ctx;
    const fs::path book = ctx.dir / "config_values.xlsx";
    fs::copy_file(test::fixture("appcore/config_values.xlsx"), book);
    // Must come before the application is built, which then finds the path in the settings and
    // restores it.
    ctx.settings.save_values({{"main_excel_path", book.string()}});
    RoadmapApp app(ctx.context);
    QTest::qWait(80);  // the restore runs before the loading
    begin_loading(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.loading_ended(); }, 10000));
    ConfigurationTab& tab = *app.configuration_tab();
    // The restored path is enough for the Main tab's button, while the two buttons of this tab,
    // checked below, wait for a choice by the user.
    EXPECT_TRUE(probe(*app.main_tab()).gen_btn->isEnabled());
    EXPECT_EQ(app.vars.cfg_font_size.get(), "8.5") << "the restored workbook's Config is shown";
    EXPECT_FALSE(probe(tab).cfg_gen_btn->isEnabled());
    EXPECT_FALSE(probe(tab).save_cfg_btn->isEnabled());
    EXPECT_EQ(probe(tab).cfg_hint->text(), QStringLiteral("\u2139  Open a file on the Main tab to load configuration"));

    // Choosing it with "Browse…" turns them on.
    ctx.ui.file_answers.push_back(book);
    // The path is the same as the restored one, so the choice itself must turn the buttons on, not
    // a change of the path.
    app.main_tab()->browse();
    EXPECT_TRUE(probe(tab).cfg_gen_btn->isEnabled());
    EXPECT_TRUE(probe(tab).save_cfg_btn->isEnabled());
    EXPECT_EQ(probe(tab).cfg_hint->text(), QStringLiteral("\u2139  Config loaded from: config_values.xlsx"));
}

TEST(ConfigurationTab, AWorkbookChosenWhileLoadingEnablesTheButtonsWhenTheLoadingEnds) {
    TestAppContext ctx;
    const fs::path book = ctx.dir / "config_values.xlsx";
    fs::copy_file(test::fixture("appcore/config_values.xlsx"), book);
    RoadmapApp app(ctx.context);
    test::Gate gate;
    // The loading stops at the gate before its real work, which keeps the window in the loading
    // state for as long as the test needs. The function holds the gate by reference, so the test
    // must open it and wait for the end of the loading before it returns.
    begin_loading(app, [&gate](LoadedComponents& c) {
        gate.wait();
        _load_imports(c);
    });
    ctx.ui.file_answers.push_back(book);
    app.main_tab()->browse();
    ConfigurationTab& tab = *app.configuration_tab();
    // An EXPECT on purpose matters here: a failed ASSERT would leave the test before the gate is
    // opened, with the loading still waiting on it.
    EXPECT_FALSE(probe(tab).save_cfg_btn->isEnabled()) << "not while loading";
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.loading_ended(); }, 10000));
    EXPECT_TRUE(probe(tab).cfg_gen_btn->isEnabled());
    EXPECT_TRUE(probe(tab).save_cfg_btn->isEnabled());
    EXPECT_EQ(probe(tab).cfg_hint->text(), QStringLiteral("\u2139  Config loaded from: config_values.xlsx"));
}

// ---- the date picker

struct PickerWindow {
    PickerWindow() : dates(tmpl::LocaleDates::from_pattern("%d/%m/%Y")) {
        window.resize(300, 100);
        picker = new WindowDatePicker(dates, &window);
        picker->set_date_format(QStringLiteral("%d/%m/%Y"));
        window.show();
    }
    QString title() const { return picker->calendar_frame->findChild<QLabel*>("month_title")->text(); }
    // Members are built in this order, and Qt ends the program when a QWidget is made without a
    // QApplication, so this must stay above `window`.
    QApplication& qapp = test::qt_app();  // before any widget
    tmpl::LocaleDates dates;
    QWidget window;
    WindowDatePicker* picker = nullptr;
};

TEST(DatePicker, OpensOnTheEntrysMonthHiddenUntilBuilt) {
    PickerWindow w;
    // The spaces around the date must not keep it from being read.
    w.picker->date_entry->setText(" 25/12/2026 ");
    w.picker->open_calendar();
    ASSERT_TRUE(w.picker->popup);
    EXPECT_FALSE(w.picker->popup->isVisible()) << "shown 50 ms later";
    EXPECT_EQ(w.title(), "December, 2026");
    EXPECT_TRUE(w.picker->day_button(31));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.picker->popup && w.picker->popup->isVisible(); }, 1000));
    EXPECT_EQ(w.picker->popup->windowTitle(), "Select Date");

    w.picker->next_month();
    EXPECT_EQ(w.title(), "January, 2027") << "December steps into January";
    w.picker->next_month();
    EXPECT_EQ(w.title(), "February, 2027");
    EXPECT_TRUE(w.picker->day_button(28));
    // 2027 is no leap year, so February ends at 28 and day_button gives null for 29.
    EXPECT_FALSE(w.picker->day_button(29));
    w.picker->prev_month();
    w.picker->prev_month();
    EXPECT_EQ(w.title(), "December, 2026");

    QSignalSpy picked(w.picker, &DatePicker::picked);
    w.picker->next_month();
    // The calendar stands on January 2027 after one step from December, so day 7 gives
    // "07/01/2027" in the day-first pattern of this window.
    w.picker->day_button(7)->click();
    EXPECT_FALSE(w.picker->popup);
    EXPECT_EQ(w.picker->get_date(), "07/01/2027");
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].toString(), "07/01/2027");

    // Reopened: the month of the date picked. Text that is no date: today's month.
    w.picker->open_calendar();
    EXPECT_EQ(w.title(), "January, 2027");
    w.picker->date_entry->setText("31/02/2026");
    w.picker->open_calendar();
    EXPECT_EQ(w.title(), QString::fromStdString(appcore::month_title(appcore::month_of(tmpl::local_today()))));
    // "▼" twice leaves one pop-up.
    w.picker->calendar_button->click();
    w.picker->calendar_button->click();
    // A widget released with deleteLater stays a child of its parent until its deferred delete is
    // delivered. Sending these events now keeps a pop-up that is already closed out of the count
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.picker->findChildren<QWidget*>("date_popup", Qt::FindDirectChildrenOnly).size(), 1);
}

TEST(DatePicker, ClosesWhenTheFocusLeavesThePopup) {
    PickerWindow w;
    w.picker->open_calendar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.picker->popup && w.picker->popup->isVisible(); }, 1000));
    QPointer<QWidget> first = w.picker->popup;
    // The focus inside the pop-up: it stays.
    w.picker->popup->activateWindow();
    // Qt reports a focus widget only within the active window, so the window is made active before
    // one of its widgets takes the focus.
    QApplication::setActiveWindow(w.picker->popup);
    w.picker->day_button(3)->setFocus();
    // Called directly, so the result does not depend on when a focus event would arrive.
    w.picker->_check_and_close();
    EXPECT_TRUE(w.picker->popup);
    // The focus on the main window: it closes.
    QApplication::setActiveWindow(&w.window);
    w.picker->date_entry->setFocus();
    w.picker->_check_and_close();
    EXPECT_FALSE(w.picker->popup);
}

TEST(DatePicker, SelectorsOffsetsAndManualInput) {
    test::qt_app();
    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    QWidget window;
    auto* picker = new DatePicker(dates, &window);
    // The selector is case-sensitive: "ADD" throws, "add" is accepted.
    EXPECT_THROW(picker->set_change_months("ADD", 1), appcore::CalendarError);
    // The two selectors work together: 2 months forward and 1 back open the calendar one month
    // after today's.
    picker->set_change_months("add", 2);
    picker->set_change_months("sub", 1);
    picker->open_calendar();
    const auto today = appcore::month_of(tmpl::local_today());
    EXPECT_EQ(picker->popup->findChild<QLabel*>("month_title")->text().toStdString(),
              appcore::month_title(appcore::step_month(today, 1)));
    picker->set_change_months("sub", -1);
    // The negative amount is accepted when it is set and refused only on opening. By then the
    // pop-up exists, which is why it is still there below but has no month title.
    EXPECT_THROW(picker->open_calendar(), appcore::CalendarError);
    ASSERT_TRUE(picker->popup);
    EXPECT_FALSE(picker->popup->findChild<QLabel*>("month_title")) << "the pop-up holds an empty frame";

    // Replaces the refused -1; without this the next open_calendar() would throw again.
    picker->set_change_months("sub", 0);
    picker->set_allow_manual_input(false);
    picker->set_allow_change_month(false);
    picker->open_calendar();
    EXPECT_FALSE(picker->popup->findChild<QPushButton*>("next_month"));
    // Set directly so that the expected text does not depend on today. The fallback pattern puts
    // the month first, so 7 March 2025 reads "03/07/2025".
    picker->current = {2025, 3};
    picker->select_date(7);
    EXPECT_EQ(picker->get_date(), "03/07/2025");
    // Picking a day fills the entry although typing is off, and must not turn typing on.
    EXPECT_FALSE(picker->date_entry->isEnabled()) << "typing stays off";
    picker->open_calendar();
    picker->current = {2023, 2};
    // 29 February does not exist in 2023. The pick throws before it touches the entry, so the date
    // from the earlier pick is still there.
    EXPECT_THROW(picker->select_date(29), appcore::CalendarError);
    EXPECT_EQ(picker->get_date(), "03/07/2025");
}

TEST(DatePicker, LocalisedNamesFromTheNextBuild) {
    test::qt_app();
    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    QWidget window;
    auto* picker = new DatePicker(dates, &window);
    // Opening builds the calendar for a month that depends on today, so `current` is then set to
    // March 2025 and the calendar built again. The result is the title followed by the seven
    // weekday labels, with Monday in column 0.
    const auto shown = [picker] {
        picker->open_calendar();
        picker->current = {2025, 3};
        picker->build_calendar();
        QStringList texts{picker->calendar_frame->findChild<QLabel*>("month_title")->text()};
        for (int column = 0; column < 7; ++column) {
            texts << picker->calendar_frame->findChild<QLabel*>(QStringLiteral("weekday_%1").arg(column))->text();
        }
        return texts;
    };
    // The names are tried with and without an encoding suffix, and "C" comes last to show that
    // English returns after other languages.
    const struct {
        const char* locale;
        QStringList expected;
    } rows[] = {
        {"de_DE", {"M\u00e4rz, 2025", "Mon", "Die", "Mit", "Don", "Fre", "Sam", "Son"}},
        {"fr_FR.UTF-8", {"Mars, 2025", "Lun", "Mar", "Mer", "Jeu", "Ven", "Sam", "Dim"}},
        {"C", {"March, 2025", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}},
    };
    for (const auto& row : rows) {
        picker->set_localization(row.locale);
        EXPECT_EQ(shown(), row.expected) << row.locale;
    }
    // A null locale only asks for the current setting. The answer is copied into a string because
    // a later setlocale call may overwrite the buffer it points to.
    const std::string process_locale = std::setlocale(LC_ALL, nullptr);
    picker->set_localization("de_DE");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), process_locale) << "the process locale stays as it was";
    // German is still set from the step above, so the title checked next shows that the failed
    // call left it in place.
    EXPECT_THROW(picker->set_localization("xx_NOWHERE"), appcore::CalendarError);
    EXPECT_EQ(shown().front(), "M\u00e4rz, 2025") << "an unknown locale changes nothing";
}

}  // namespace configuration_tab_test
}  // namespace velvane::app
