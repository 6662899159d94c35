/*
 * Works a whole main window whose dialogs are fakes that record what they are asked and play back
 * queued answers. The usual path loads the window, browses to a workbook, starts a generation,
 * lets the event loop turn until the controller is idle, then reads the widgets, the shared window
 * variables, the saved settings and the recorded requests. A fake generation can stand in for the
 * drawing and be held at a gate, so that a test can look at the window in the middle of a run.
 * Answers must be queued before the call that asks, and the fake installed before the run starts.
 * The last two tests draw real decks and check the files.
 */
#include "app/configuration_tab.h"
#include "app/generation_controller.h"
#include "app/main_tab.h"
#include "app/ms_project_tab.h"
#include "app/roadmap_app.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "tab_probe.h"
#include "support/ooxml_validator.h"
#include "support/slide_probe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace velvane::app {
namespace main_tab_test {

using test::Gate;
using test::TestAppContext;
namespace fs = std::filesystem;

// A QString rather than a literal, so that "Starting" + kEllipsis is itself a QString and compares
// directly with a label's text.
const QString kEllipsis = QStringLiteral("\u2026");

// The tests count on its contents: the sheets Platform, Launch and Operations in that order,
// Platform's range of 320 days, and lanes that have children. A change to the example workbook can
// therefore break expectations far from here.
fs::path example_workbook() {
    return fs::path(VELVANE_FIXTURES_DIR) / ".." / ".." / "examples" / "roadmap_example.xlsx";
}

// A window whose loading has ended, with a copy of the example workbook in its folder.
struct LoadedWindow {
    // The body runs once all members exist, so the workbook is copied before the loading begins.
    // EXPECT is used because gtest's ASSERT macros return from the function and cannot stand in a
    // constructor; after a timeout the test goes on with a window that is not ready. The end of
    // loading comes before the restore of saved choices, hence the extra wait: a late restore
    // could overwrite what a test sets.
    explicit LoadedWindow(AppFlags flags = {}) : ctx(flags), app(ctx.context) {
        fs::copy_file(example_workbook(), workbook);
        begin_loading(app);
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.loading_ended(); }, 10000));
        QTest::qWait(60);  // past the restore
    }
    MainTab& tab() { return *app.main_tab(); }
    GenerationController& generation() { return app.generation(); }
    QString status() { return probe(tab()).status_lbl->text(); }
    // QColor::name() gives "#rrggbb" in lower case, so expected colours must be written that way,
    // as "#0f6e56" is.
    QString status_color() { return probe(tab()).status_lbl->palette().color(QPalette::WindowText).name(); }
    // The "All sheets" entry is part of the list, so a workbook with three sheets gives four
    // items.
    QStringList sheets() {
        QStringList items;
        for (int i = 0; i < probe(tab()).sheet_combo->count(); ++i) items << probe(tab()).sheet_combo->itemText(i);
        return items;
    }
    // The answer is queued first because browse() asks for the file during the call. With no
    // answer queued the choice would not be this file.
    void choose(const fs::path& file) {
        ctx.ui.file_answers.push_back(file);
        tab().browse();
    }
    // What the fake dialogs were asked, of one kind.
    std::vector<test::RecordingUiServices::Request> asked(const std::string& what) {
        // Returns copies in the order of asking, so back() is the latest request of that kind. A
        // result kept in a variable does not grow: tests call this again after a further run.
        std::vector<test::RecordingUiServices::Request> found;
        for (const auto& r : ctx.ui.requests) {
            if (r.what == what) found.push_back(r);
        }
        return found;
    }

    // The order of these members matters: app is built from ctx.context and workbook from ctx.dir,
    // so ctx has to come first. It is also destroyed last, after the window that uses it.
    TestAppContext ctx;
    RoadmapApp app;
    fs::path workbook = ctx.dir / "roadmap_example.xlsx";
};

// A generation that records what it was asked and reports what the test sets.
struct FakeGeneration {
    std::vector<appcore::GenerationRequest> requests;  // read on the UI thread after the run
    std::vector<std::string> warnings;
    std::optional<std::string> error;
    // Not owned. The gate must outlive the run that waits at it, and the pointer is changed
    // between runs, while nothing is reading it.
    Gate* gate = nullptr;
    // Held until `held` opens, then failing when `fails` says so.
    void held_at(Gate& held, bool fails) {
        gate = &held;
        if (fails) error = "the deck could not be drawn";
    }
    // The returned function holds a pointer to this object, so the fake must stay alive and in
    // place as long as a run may call it. Fields changed later, such as error or warnings, count
    // for the next run without installing the function again. A run ends with exactly one of done
    // and fail.
    appcore::GenerateFunction function() {
        return [this](const appcore::GenerationRequest& request, const auto& progress, const auto& done,
                      const auto& fail) {
            requests.push_back(request);
            // Reported before the wait at the gate, so a test that sees this line in the status
            // knows the run is under way and held.
            progress("Opening Excel file\u2026");
            if (gate) gate->wait();
            if (error) {
                fail(*error);
            } else {
                done(generate::output_path_for(request.excel_path), warnings);
            }
        };
    }
};

// A loaded window whose generations wait at a gate, then fail when `fails` says so.
struct HeldRunWindow : LoadedWindow {
    // The base has finished loading by the time the fake is installed. Both gate and fake are
    // destroyed before the base's window, so a test has to open the gate and wait for idle before
    // this object goes out of scope.
    explicit HeldRunWindow(bool fails) {
        fake.held_at(gate, fails);
        generation().set_generate_function(fake.function());
    }
    Gate gate;
    FakeGeneration fake;
};

// Turns the event loop while it waits, for up to 20 seconds, and returns false on a timeout. Idle
// does not promise that the end box has been asked: with a dialog open the box comes later, and
// several tests wait a few milliseconds more before they count the boxes.
bool wait_until_idle(LoadedWindow& w) {
    return QTest::qWaitFor([&] { return !w.generation().busy(); }, 20000);
}

// The loading is never begun here, so these are the states the constructors leave. The single
// entry of the sheet list is "All sheets", and Generate is off as there is no workbook yet.
TEST(MainTab, BuiltWithTheDefaults) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    MainTab& tab = *app.main_tab();
    EXPECT_EQ(probe(tab).sheet_combo->count(), 1);
    EXPECT_EQ(probe(tab).sheet_combo->currentText(), "All sheets");
    EXPECT_FALSE(probe(tab).file_entry->isEnabled()) << "the path cannot be typed";
    EXPECT_TRUE(probe(tab).mode_cards.at("monthly")->selected());
    EXPECT_FALSE(probe(tab).mode_cards.at("weekly")->selected());
    // The glyph repeats the card's state as text: a filled circle for the chosen card, an empty
    // one for the other. Exactly one card is filled at the start.
    EXPECT_EQ(TabProbe::glyph(*probe(tab).mode_cards.at("monthly"))->text(), "\u25CF");
    EXPECT_EQ(TabProbe::glyph(*probe(tab).mode_cards.at("weekly"))->text(), "\u25CB");
    EXPECT_TRUE(probe(tab).auto_paginate_cb->isChecked());
    EXPECT_FALSE(probe(tab).legend_cb->isChecked());
    EXPECT_FALSE(probe(tab).legend_label_entry->isEnabled());
    for (auto* rb : {probe(tab).legend_rb_first, probe(tab).legend_rb_every, probe(tab).legend_rb_end_rm, probe(tab).legend_rb_end_all}) EXPECT_FALSE(rb->isEnabled());
    EXPECT_TRUE(probe(tab).legend_rb_first->isChecked());
    EXPECT_EQ(probe(tab).cb_child_ri, nullptr) << "no risks-and-issues group in this product";
    EXPECT_FALSE(probe(tab).gen_btn->isEnabled());
}

// The switch is worked in both ways, by a click and by setting the variable, because the controls
// must follow the variable and not the click alone. A restore of saved choices goes through the
// variable.
TEST(MainTab, LegendControlsFollowTheSwitch) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    MainTab& tab = *app.main_tab();
    app.show();
    QTest::mouseClick(probe(tab).legend_cb, Qt::LeftButton);
    EXPECT_TRUE(app.vars.legend_enabled.get());
    EXPECT_TRUE(probe(tab).legend_label_entry->isEnabled());
    for (auto* rb : {probe(tab).legend_rb_first, probe(tab).legend_rb_every, probe(tab).legend_rb_end_rm, probe(tab).legend_rb_end_all}) EXPECT_TRUE(rb->isEnabled());
    // The radio buttons write the placement as a word, here "end_all", and exclude each other, so
    // the one checked by default goes off.
    QTest::mouseClick(probe(tab).legend_rb_end_all, Qt::LeftButton);
    EXPECT_EQ(app.vars.legend_placement.get(), "end_all");
    EXPECT_FALSE(probe(tab).legend_rb_first->isChecked());
    app.vars.legend_enabled.set(false);
    EXPECT_FALSE(probe(tab).legend_label_entry->isEnabled());
    for (auto* rb : {probe(tab).legend_rb_first, probe(tab).legend_rb_every, probe(tab).legend_rb_end_rm, probe(tab).legend_rb_end_all}) EXPECT_FALSE(rb->isEnabled());
    EXPECT_EQ(app.vars.legend_placement.get(), "end_all") << "disabling keeps the values";
    app.vars.legend_enabled.set(true);  // from code, as the restore does
    EXPECT_TRUE(probe(tab).legend_rb_every->isEnabled());
}

// The clicks are sent to the window's handle and not to the card, so that Qt itself looks up the
// widget under the point. A click sent straight to the card would pass even if a label on it
// swallowed the press. The window must be exposed first for its positions to be real.
TEST(MainTab, AClickAnywhereOnACardSelectsIt) {
    TestAppContext ctx;
    RoadmapApp app(ctx.context);
    MainTab& tab = *app.main_tab();
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    ModeCard* weekly = probe(tab).mode_cards.at("weekly");
    // On the glyph: the press goes through the label to the card.
    const QPoint on_glyph = TabProbe::glyph(*weekly)->mapTo(&app, TabProbe::glyph(*weekly)->rect().center());
    QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, on_glyph);
    EXPECT_EQ(app.vars.view_mode.get(), "weekly");
    EXPECT_TRUE(weekly->selected());
    EXPECT_FALSE(probe(tab).mode_cards.at("monthly")->selected());
    // On the card's empty corner.
    ModeCard* monthly = probe(tab).mode_cards.at("monthly");
    // Four pixels in from the top right corner: on a card 200 wide this is the point (196, 4),
    // away from the glyph and the texts.
    QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, monthly->mapTo(&app, QPoint(monthly->width() - 4, 4)));
    EXPECT_EQ(app.vars.view_mode.get(), "monthly");
    // The comparison with the cards' keys minds the case: "Weekly" is not "weekly", so neither
    // card is selected, rather than falling back to monthly.
    app.vars.view_mode.set("Weekly");
    tab.update_card_styles();
    EXPECT_FALSE(weekly->selected()) << "a value of neither card selects none";
    EXPECT_FALSE(monthly->selected());
}

TEST(MainTab, ChoosingAWorkbookListsItsSheets) {
    LoadedWindow w;
    // A text put there by hand, so that the cancelled browse can be seen to leave it alone. With
    // an empty status line, a wrongly cleared one would go unnoticed.
    w.tab().set_status("Saved: old.pptx", "#0f6e56");
    w.ctx.ui.file_answers.push_back(std::nullopt);
    w.tab().browse();
    EXPECT_EQ(w.status(), "Saved: old.pptx") << "cancelling changes nothing";
    ASSERT_EQ(w.asked("open").size(), 1u);
    EXPECT_EQ(w.asked("open")[0].title, "Select Excel File");
    EXPECT_EQ(w.asked("open")[0].text, "Excel files (*.xlsx *.xls *.xlsm);;All files (*.*)");
    EXPECT_FALSE(probe(w.tab()).gen_btn->isEnabled());

    // A sheet remembered before its workbook is listed. Listing the workbook applies it if the
    // sheet is there and then empties it, so that it cannot act on a later choice.
    w.app.pending_sheet_filter = "Launch";
    w.choose(w.workbook);
    // The variable holds the path with forward slashes, while the field shows it in the platform's
    // own form. The two differ on Windows, which is why one check uses generic_string() and the
    // next string().
    EXPECT_EQ(w.app.vars.excel_path.get().toStdString(), w.workbook.generic_string());
    EXPECT_EQ(probe(w.tab()).file_entry->text().toStdString(), w.workbook.string());
    EXPECT_EQ(w.sheets(), (QStringList{"All sheets", "Platform", "Launch", "Operations"}));
    EXPECT_EQ(w.app.vars.sheet_filter.get(), "Launch") << "the pending choice is listed";
    EXPECT_FALSE(w.app.pending_sheet_filter);
    EXPECT_EQ(w.status(), "");
    EXPECT_TRUE(probe(w.tab()).gen_btn->isEnabled());

    // Choosing again resets the choice, even to a workbook with the same sheet.
    w.choose(w.workbook);
    EXPECT_EQ(w.app.vars.sheet_filter.get(), "All sheets");

    // An unreadable file: "All sheets" alone; a pending choice stays pending.
    const fs::path old = w.ctx.dir / "old.xls";
    // The file exists but holds plain text, so its sheets cannot be read. The choice still counts:
    // Generate is enabled by a chosen path, not by a readable workbook, and no box is shown.
    std::ofstream(old) << "not a workbook";
    w.app.pending_sheet_filter = "Launch";
    w.choose(old);
    EXPECT_EQ(w.sheets(), QStringList{"All sheets"});
    EXPECT_EQ(w.app.vars.sheet_filter.get(), "All sheets");
    EXPECT_EQ(w.app.pending_sheet_filter, QString("Launch"));
    EXPECT_TRUE(probe(w.tab()).gen_btn->isEnabled());
    EXPECT_TRUE(w.asked("message").empty()) << "no message for an unreadable workbook";
}

// The risks-and-issues box exists only when its flag is on, so this test turns the flag on; with
// the default flags the pointer is null. Both child options are off until a workbook with child
// lanes has been listed.
TEST(MainTab, ChildLaneOptionsFollowTheListedWorkbook) {
    LoadedWindow w(AppFlags{.datepicker_available = true, .risks_issues_enabled = true});
    MainTab& tab = w.tab();
    ASSERT_NE(probe(tab).cb_child_ri, nullptr);
    EXPECT_FALSE(probe(tab).cb_child_ri->isEnabled());
    EXPECT_FALSE(probe(tab).cb_child_sl->isEnabled());
    w.choose(w.workbook);  // its lanes include children ("parent;child")
    EXPECT_TRUE(probe(tab).cb_child_ri->isEnabled());
    EXPECT_TRUE(probe(tab).cb_child_sl->isEnabled());
    // Both are set to true so that the second workbook has something to clear. It has no child
    // lanes, and it must turn the variables off along with the boxes; otherwise an option the user
    // can no longer reach would still go into a request.
    w.app.vars.child_ri_tagging.set(true);
    w.app.vars.child_stoplights.set(true);
    const fs::path flat = w.ctx.dir / "runs.xlsx";
    fs::copy_file(test::fixture("generate/runs.xlsx"), flat);
    w.choose(flat);
    EXPECT_EQ(w.sheets(), (QStringList{"All sheets", "Alpha", "Big", "Roadmap"}));
    EXPECT_FALSE(probe(tab).cb_child_ri->isEnabled());
    EXPECT_FALSE(probe(tab).cb_child_sl->isEnabled());
    EXPECT_FALSE(w.app.vars.child_ri_tagging.get());
    EXPECT_FALSE(w.app.vars.child_stoplights.get());
}

// The loader is held at the gate, which keeps the window in its loading state while two workbooks
// are chosen. The choice shows in the variable at once, but the listing, the signal and Generate
// wait for the end of the loading.
TEST(MainTab, AWorkbookChosenWhileLoadingIsListedWhenTheLoadingEnds) {
    TestAppContext ctx;
    const fs::path workbook = ctx.dir / "plan.xlsx";
    fs::copy_file(example_workbook(), workbook);
    RoadmapApp app(ctx.context);
    Gate gate;
    begin_loading(app, [&gate](LoadedComponents& c) {
        gate.wait();
        // The usual loader still has to run after the gate: without it the components that read a
        // workbook would not be there when the kept choice is carried out.
        _load_imports(c);
    });
    QSignalSpy chosen(app.main_tab(), &MainTab::workbook_chosen);
    // This first file is never created. It is there to be replaced by the second choice, and the
    // single signal below shows that it was dropped and not listed as well.
    ctx.ui.file_answers.push_back(ctx.dir / "first.xlsx");
    app.main_tab()->browse();
    ctx.ui.file_answers.push_back(workbook);
    app.main_tab()->browse();
    EXPECT_EQ(app.vars.excel_path.get().toStdString(), workbook.generic_string());
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(probe(*app.main_tab()).status_lbl->text(), "") << "the choice clears Loading…";
    EXPECT_EQ(probe(*app.main_tab()).sheet_combo->count(), 1);
    EXPECT_FALSE(probe(*app.main_tab()).gen_btn->isEnabled());
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.loading_ended(); }, 10000));
    // "All sheets" and the example's three sheets make four, against the single entry while the
    // loading went on.
    EXPECT_EQ(probe(*app.main_tab()).sheet_combo->count(), 4);
    EXPECT_TRUE(probe(*app.main_tab()).gen_btn->isEnabled());
    ASSERT_EQ(chosen.count(), 1) << "only the latest choice is carried out";
    EXPECT_EQ(chosen.at(0).at(0).toString().toStdString(), workbook.generic_string());
}

TEST(MainTab, RestoresTheSavedChoices) {
    TestAppContext ctx;
    const fs::path workbook = ctx.dir / "plan.xlsx";
    fs::copy_file(example_workbook(), workbook);
    // Written before the window is built. The view, the paging, the sheet, the legend switch and
    // the placement all differ from the defaults, so a value that was not restored shows up. The
    // flags are in upper case here, while a run saves them as "True": the reading must not depend
    // on the case.
    ctx.settings.save_values({{"main_excel_path", workbook.string()},
                            {"main_view_mode", "weekly"},
                            {"main_auto_paginate", "FALSE"},
                            {"main_sheet_filter", "Operations"},
                            {"main_legend_enabled", "TRUE"},
                            {"main_legend_label", "Key"},
                            {"main_legend_placement", "every"}});
    RoadmapApp app(ctx.context);
    begin_loading(app);
    MainTab& tab = *app.main_tab();
    // Waits for Generate rather than for the end of the loading, since the restore comes after
    // that end and the button goes on once the saved workbook is in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe(tab).gen_btn->isEnabled(); }, 10000));
    EXPECT_EQ(app.vars.excel_path.get().toStdString(), workbook.string());
    EXPECT_EQ(app.vars.sheet_filter.get(), "Operations");
    EXPECT_EQ(probe(tab).sheet_combo->currentText(), "Operations");
    EXPECT_FALSE(app.pending_sheet_filter);
    EXPECT_TRUE(probe(tab).mode_cards.at("weekly")->selected());
    EXPECT_FALSE(probe(tab).auto_paginate_cb->isChecked());
    EXPECT_TRUE(probe(tab).legend_cb->isChecked());
    EXPECT_TRUE(probe(tab).legend_label_entry->isEnabled());
    EXPECT_EQ(probe(tab).legend_label_entry->text(), "Key");
    EXPECT_TRUE(probe(tab).legend_rb_every->isChecked());
}

TEST(MainTab, AWorkbookNoLongerOnDiskIsNotRestored) {
    TestAppContext ctx;
    ctx.settings.save_values({{"main_excel_path", (ctx.dir / "gone.xlsx").string()}, {"main_view_mode", "weekly"}});
    RoadmapApp app(ctx.context);
    begin_loading(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.loading_ended(); }, 10000));
    // Nothing visible marks the end of a restore that drops its workbook, so the test gives it
    // time to pass. Without the wait, the empty path would prove nothing.
    QTest::qWait(80);
    EXPECT_TRUE(app.vars.excel_path.get().isEmpty());
    EXPECT_EQ(app.vars.view_mode.get(), "weekly");
    EXPECT_FALSE(probe(*app.main_tab()).gen_btn->isEnabled());
}

// Follows one run through all it touches: the request, the button, the status line, the done box,
// the opened deck and the saved choices. The first call, made with no workbook, must leave no
// trace in any of the recorders or in the settings.
TEST(GenerationController, ARunFromGenerateToTheDoneBox) {
    LoadedWindow w;
    FakeGeneration fake;
    fake.warnings = {"Row 4: no start date"};
    w.generation().set_generate_function(fake.function());
    w.generation().start_generate();
    EXPECT_TRUE(fake.requests.empty() && w.ctx.ui.requests.empty()) << "no workbook: nothing happens";
    EXPECT_TRUE(w.ctx.settings.load_values({"main_view_mode"}).empty()) << "and nothing is saved";

    w.choose(w.workbook);
    w.app.vars.sheet_filter.set("Launch");
    w.app.vars.cfg_font_size.set("12");
    w.app.vars.legend_enabled.set(true);
    w.app.vars.legend_label.set(" Key ");
    // Answers the done box with yes, which is what leads to the "open_file" request checked below.
    w.ctx.ui.yes_no_answers.push_back(true);
    QTest::mouseClick(probe(w.tab()).gen_btn, Qt::LeftButton);
    // Checked straight after the click, before any wait: the button has to be off from the start,
    // or a second click could come before the run reports its first line.
    EXPECT_FALSE(probe(w.tab()).gen_btn->isEnabled());
    EXPECT_EQ(w.status(), "Starting" + kEllipsis);
    ASSERT_TRUE(wait_until_idle(w));
    QTest::qWait(10);

    ASSERT_EQ(fake.requests.size(), 1u);
    const appcore::GenerationRequest& request = fake.requests[0];
    EXPECT_EQ(request.excel_path, w.workbook);
    EXPECT_EQ(request.view_mode, tmpl::ViewMode::Monthly);
    EXPECT_EQ(request.sheet_filter, "Launch");
    EXPECT_TRUE(request.auto_paginate);
    EXPECT_EQ(request.ui.config.cfg_font_size, "12");
    EXPECT_TRUE(request.ui.legend_enabled);
    EXPECT_EQ(request.ui.legend_label, " Key ") << "taken as the variable holds it";

    EXPECT_TRUE(probe(w.tab()).gen_btn->isEnabled());
    EXPECT_EQ(w.status(), "Saved: roadmap_example.pptx");
    EXPECT_EQ(w.status_color(), "#0f6e56");
    const auto asked = w.asked("ask");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Velvane \u2014 Complete");
    // The count is worded for its number: one warning gives "1 roadmap warning", while two from an
    // import give "2 MS Project warnings". The roadmap's own warnings have a bullet each.
    EXPECT_EQ(asked[0].text, "\u2713  Roadmap generated: roadmap_example.pptx\n\n\u26A0\uFE0F  1 roadmap warning:\n"
                             "\u2022 Row 4: no start date\n\nOpen in PowerPoint now?");
    const auto opened = w.asked("open_file");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text.toStdString(), (w.ctx.dir / "roadmap_example.pptx").string());

    // The comparison covers all seven keys at once. The label keeps its spaces, as the request
    // does, and the path is saved with forward slashes as the variable holds it.
    const LoadedSettings saved = w.ctx.settings.load_values({"main_excel_path", "main_view_mode", "main_auto_paginate",
                                                           "main_sheet_filter", "main_legend_enabled",
                                                           "main_legend_label", "main_legend_placement"});
    const LoadedSettings expected = {{"main_excel_path", w.workbook.generic_string()}, {"main_view_mode", "monthly"},
                                     {"main_auto_paginate", "True"},           {"main_sheet_filter", "Launch"},
                                     {"main_legend_enabled", "True"},          {"main_legend_label", " Key "},
                                     {"main_legend_placement", "first"}};
    EXPECT_EQ(saved, expected);
}

TEST(GenerationController, OneGenerationAtATime) {
    LoadedWindow w;
    Gate gate;
    FakeGeneration fake;
    fake.gate = &gate;
    w.generation().set_generate_function(fake.function());
    w.choose(w.workbook);
    w.generation().start_generate();
    ASSERT_TRUE(w.generation().busy());
    // The fake reports a single progress line. Once it is in the status line, no later line can
    // overwrite the busy text that the next checks look for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.status() == "Opening Excel file" + kEllipsis; }, 5000));

    const QString busy = QString::fromUtf8(appcore::kBusyText.data(), appcore::kBusyText.size());
    // A second press (as the Configuration tab's Generate or Save & Generate would make).
    w.generation().start_generate();
    EXPECT_EQ(w.status(), busy);
    // An import's generation: refused, and it changes nothing.
    const fs::path other = w.ctx.dir / "Imported.xlsx";
    // Both the path and the view differ from the current ones, so any part of the refused call
    // that was carried out would show in the variables. Its warning would show in the pending
    // import, which must stay empty.
    w.generation().generate_after_import(QString::fromStdString(other.string()), tmpl::ViewMode::Weekly, {"w"},
                                       "Imported.xlsx", msproject::ImportMode::Create);
    EXPECT_EQ(w.status(), busy);
    EXPECT_EQ(w.app.vars.excel_path.get().toStdString(), w.workbook.generic_string());
    EXPECT_EQ(w.app.vars.view_mode.get(), "monthly");
    EXPECT_EQ(w.generation().pending_import(), appcore::PendingImport{});
    // Save & Generate: neither the save nor the generation.
    bool saved = false;
    // The callback both sets the flag and returns it. During a run the callback must not be called
    // at all, since a save that is not followed by its generation would be half of what was asked.
    w.generation().start_generate_after([&] { return saved = true; });
    EXPECT_FALSE(saved);
    EXPECT_EQ(w.status(), busy);
    // Nothing enables Generate during the run.
    w.choose(w.workbook);
    w.app.on_imports_ready();
    w.tab().set_generate_enabled(true);
    EXPECT_FALSE(probe(w.tab()).gen_btn->isEnabled());

    gate.open();
    ASSERT_TRUE(wait_until_idle(w));
    // Still one request after the run has ended: the refused calls were dropped and not queued for
    // later.
    EXPECT_EQ(fake.requests.size(), 1u);
    EXPECT_TRUE(probe(w.tab()).gen_btn->isEnabled());
    EXPECT_EQ(w.asked("ask").size(), 1u);

    // Idle: Save & Generate saves, and generates only when the save says so; while it
    // saves, no other generation can start.
    fake.gate = nullptr;
    // The callback starts a generation from inside the save, which must get the busy text: the
    // controller counts as taken before the save is called. Returning false gives it free again,
    // and no run follows.
    w.generation().start_generate_after([&] {
        w.generation().start_generate();
        EXPECT_EQ(w.status(), busy);
        return false;
    });
    EXPECT_FALSE(w.generation().busy());
    w.generation().start_generate_after([&] { return saved = true; });
    EXPECT_TRUE(saved);
    ASSERT_TRUE(wait_until_idle(w));
    // The first run and the one whose save returned true. The save that returned false and the
    // start tried from inside it add none.
    EXPECT_EQ(fake.requests.size(), 2u);
}

// A close asked for while a run writes its deck waits for it; the note says so until the
// window has closed, whatever the run reports meanwhile, and asking again keeps it shown.
TEST(GenerationController, ClosingDuringARunKeepsItsNoteUntilTheWindowCloses) {
    LoadedWindow w;
    // Atomic because the generation function and the test's own thread both use them while the run
    // goes on.
    std::atomic<bool> release{false};
    std::atomic<int> lines{0};
    w.generation().set_generate_function([&](const appcore::GenerationRequest& request, const auto& progress,
                                             const auto& done, const auto&) {
        while (!release) {
            progress("Processing sheet: Launch\u2026");
            ++lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        done(generate::output_path_for(request.excel_path), {});
    });
    w.app.show();
    w.choose(w.workbook);
    w.generation().start_generate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.status() == "Processing sheet: Launch" + kEllipsis; }, 5000));

    const QString note = "Waiting for the roadmap deck to be written before closing" + kEllipsis;
    // close() returns false when the window refuses the close event. The request is remembered all
    // the same: no further close() is made after the release below, and the window still goes
    // away.
    EXPECT_FALSE(w.app.close());
    EXPECT_EQ(w.status().toStdString(), note.toStdString());
    for (int ask = 1; ask <= 2; ++ask) {
        // Waits for more than ten new progress lines, then gives them time to arrive, so that the
        // note is seen to hold against real reports. The first pass covers the first close
        // request; at its end the close is asked for again, and the second pass covers that one.
        const int seen = lines;
        ASSERT_TRUE(QTest::qWaitFor([&] { return lines > seen + 10; }, 5000));
        QTest::qWait(20);
        EXPECT_EQ(w.status().toStdString(), note.toStdString()) << "progress lines leave the note, after close request " << ask;
        EXPECT_TRUE(w.app.isVisible());
        if (ask == 1) {
            EXPECT_FALSE(w.app.close()) << "asked again: still waiting";
            EXPECT_EQ(w.status().toStdString(), note.toStdString());
        }
    }

    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.app.isVisible(); }, 5000)) << "closes once the deck is written";
    EXPECT_EQ(w.status().toStdString(), note.toStdString()) << "to the end";
}

// A run that ends while a dialog is open (Browse's file dialog) shows its done or error
// box only once the dialog is closed, so the box neither covers it nor takes its Enter.
TEST(GenerationController, TheEndBoxWaitsForAnOpenDialog) {
    for (const bool fails : {false, true}) {
        HeldRunWindow w(fails);
        Gate& gate = w.gate;
        w.app.show();
        w.choose(w.workbook);
        // Counts both kinds together, as a run that succeeds asks a question and one that fails
        // shows a message. Neither may appear while the dialog is open.
        const auto boxes = [&] { return w.asked("ask").size() + w.asked("message").size(); };
        ASSERT_EQ(boxes(), 0u);
        w.generation().start_generate();

        // Declared after the window so that it is destroyed before it; the window is its parent,
        // and would otherwise delete a dialog that lives on the stack.
        QDialog dialog(&w.app);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        // Makes sure that the dialog really is the active modal one. Without this the check that
        // no box appears could pass or fail for a reason of its own.
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        gate.open();
        ASSERT_TRUE(wait_until_idle(w)) << fails;
        // Time for a box to appear wrongly. The run is already over here, so only the open dialog
        // holds the box back.
        QTest::qWait(150);
        EXPECT_EQ(boxes(), 0u) << "no box over the open dialog, fails " << fails;
        EXPECT_TRUE(probe(w.tab()).gen_btn->isEnabled()) << "the window itself follows the end at once, fails " << fails;

        dialog.hide();
        EXPECT_TRUE(QTest::qWaitFor([&] { return boxes() == 1; }, 2000)) << "the box once it is closed, fails " << fails;
        EXPECT_EQ(w.asked(fails ? "message" : "ask").size(), 1u) << fails;
    }
}

// The Configuration tab's buttons start generations too: off while one runs (also when
// a workbook is chosen meanwhile), on again after it, however it ended.
TEST(GenerationController, TheConfigurationButtonsAreOffDuringARun) {
    for (const bool fails : {false, true}) {
        HeldRunWindow w(fails);
        Gate& gate = w.gate;
        ConfigurationTab& cfg = *w.app.configuration_tab();
        w.choose(w.workbook);
        // The state before the run is asserted, so that the buttons being off later is known to
        // come from the run and not from a missing workbook.
        ASSERT_TRUE(probe(cfg).cfg_gen_btn->isEnabled() && probe(cfg).save_cfg_btn->isEnabled()) << fails;

        w.generation().start_generate();
        ASSERT_TRUE(w.generation().busy());
        EXPECT_FALSE(probe(cfg).cfg_gen_btn->isEnabled()) << fails;
        EXPECT_FALSE(probe(cfg).save_cfg_btn->isEnabled()) << fails;
        // Choosing a workbook normally enables the buttons that generate, so it is the likeliest
        // way for them to come on too early.
        w.choose(w.workbook);
        EXPECT_FALSE(probe(cfg).cfg_gen_btn->isEnabled()) << "a workbook chosen during the run " << fails;
        EXPECT_FALSE(probe(cfg).save_cfg_btn->isEnabled()) << "a workbook chosen during the run " << fails;

        gate.open();
        ASSERT_TRUE(wait_until_idle(w));
        EXPECT_TRUE(probe(cfg).cfg_gen_btn->isEnabled()) << fails;
        EXPECT_TRUE(probe(cfg).save_cfg_btn->isEnabled()) << fails;
    }
}

TEST(GenerationController, TheWeeklyQuestion) {
    LoadedWindow w;
    FakeGeneration fake;
    w.generation().set_generate_function(fake.function());
    w.choose(w.workbook);
    w.tab().select_mode("weekly");
    // Both end days count: in 2026, 12 January is day 12 and 27 November is day 331, so 331 - 12 +
    // 1 = 320. The question gives this number, so a change of the sheet's dates changes the text
    // below.
    w.app.vars.sheet_filter.set("Platform");  // 12 January to 27 November: 320 days
    // No answer is queued, and the fake then declines. The start returns with everything already
    // decided, which is why the checks follow without a wait for idle.
    w.generation().start_generate();
    auto asked = w.asked("ask");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Weekly View Warning");
    EXPECT_EQ(asked[0].kind, MessageKind::Warning);
    EXPECT_TRUE(asked[0].text.startsWith("Your date range is 320 days.")) << asked[0].text.toStdString();
    // Declined: no run, Generate back, the status line empty, the choices saved all the same.
    EXPECT_FALSE(w.generation().busy());
    EXPECT_TRUE(probe(w.tab()).gen_btn->isEnabled());
    EXPECT_EQ(w.status(), "");
    EXPECT_EQ(w.ctx.settings.load_values({"main_view_mode"}), (LoadedSettings{{"main_view_mode", "weekly"}}));
    QTest::qWait(20);
    EXPECT_TRUE(fake.requests.empty());

    // Two questions are asked in this run and the order matters: true accepts the long weekly
    // range, false declines to open the finished deck.
    w.ctx.ui.yes_no_answers = {true, false};
    w.generation().start_generate();
    ASSERT_TRUE(wait_until_idle(w));
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0].view_mode, tmpl::ViewMode::Weekly);

    // Monthly: no question whatever the range.
    w.tab().select_mode("monthly");
    // Counted relative to what was asked before, so that one more box means the done box alone; a
    // weekly question would make it two more.
    const std::size_t questions = w.asked("ask").size();
    w.generation().start_generate();
    ASSERT_TRUE(wait_until_idle(w));
    QTest::qWait(10);
    EXPECT_EQ(w.asked("ask").size(), questions + 1) << "only the done box";
    EXPECT_EQ(w.asked("ask").back().title, "Velvane \u2014 Complete");

    // A word that names no view stops the run before it starts, and says so (it once
    // drew a monthly deck).
    fake.requests.clear();
    w.app.vars.view_mode.set("Weekly");
    w.generation().start_generate();
    QTest::qWait(20);
    EXPECT_TRUE(fake.requests.empty());
    EXPECT_FALSE(w.generation().busy());
    EXPECT_TRUE(probe(w.tab()).gen_btn->isEnabled());
    EXPECT_EQ(w.status(), "\u274C  Unknown roadmap view \"Weekly\" \u2014 choose Monthly or Weekly.");
}

// An import's report waits for the next generation that completes and is shown once:
// a failed or declined generation keeps it, and a plain Generate neither sets nor
// replaces it.
TEST(GenerationController, TheImportsReportWaitsForTheNextCompletedGeneration) {
    LoadedWindow w;
    FakeGeneration fake;
    w.generation().set_generate_function(fake.function());
    w.choose(w.workbook);
    const QString workbook = QString::fromStdString(w.workbook.string());
    const std::vector<std::string> two = {"Task 7 has no finish", "Task 9 has no start"};
    // The short wait after idle lets the end box be asked, so that the counts and indexes below
    // include the run just finished.
    const auto run = [&] {
        EXPECT_TRUE(wait_until_idle(w));
        QTest::qWait(10);
    };

    // Done: the template line and the MS Project warnings, then the report is gone.
    w.generation().generate_after_import(workbook, tmpl::ViewMode::Monthly, two, "roadmap_example.xlsx",
                                       msproject::ImportMode::Update);
    // The report is kept as soon as the run has started, and is emptied when a completed run has
    // shown it. An equal default value means that nothing is waiting.
    EXPECT_EQ(w.generation().pending_import(),
              (appcore::PendingImport{two, "roadmap_example.xlsx", msproject::ImportMode::Update}));
    run();
    auto asked = w.asked("ask");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "\u2713  Template updated: roadmap_example.xlsx\n"
                             "\u2713  Roadmap generated: roadmap_example.pptx\n\n"
                             "\u26A0\uFE0F  2 MS Project warnings:\nTask 7 has no finish\nTask 9 has no start\n\n"
                             "Open in PowerPoint now?");
    EXPECT_EQ(w.generation().pending_import(), appcore::PendingImport{});
    w.generation().start_generate();
    run();
    asked = w.asked("ask");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, "\u2713  Roadmap generated: roadmap_example.pptx\n\nOpen in PowerPoint now?")
        << "shown once";

    // Failed: the error box; the report waits, through a plain Generate that fails too,
    // for the next generation that completes (of another workbook), which shows it once.
    const appcore::PendingImport created{two, "roadmap_example.xlsx", msproject::ImportMode::Create};
    const std::string created_text = "\u2713  Template created: roadmap_example.xlsx\n"
                                     "\u2713  Roadmap generated: other.pptx\n\n"
                                     "\u26A0\uFE0F  2 MS Project warnings:\nTask 7 has no finish\nTask 9 has no start\n\n"
                                     "Open in PowerPoint now?";
    // This text gets the title "File In Use", while the last error of this test gets the plain
    // title "Velvane". The title is chosen from the error's text.
    fake.error = "Plan.pptx: Permission denied";
    w.generation().generate_after_import(workbook, tmpl::ViewMode::Monthly, two, "roadmap_example.xlsx",
                                       msproject::ImportMode::Create);
    run();
    EXPECT_EQ(w.status(), "Error \u2014 see details.");
    EXPECT_EQ(w.status_color(), "#a32d2d");
    EXPECT_TRUE(probe(w.tab()).gen_btn->isEnabled());
    auto messages = w.asked("message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "File In Use");
    EXPECT_EQ(messages[0].kind, MessageKind::Error);
    EXPECT_EQ(w.generation().pending_import(), created) << "kept after the failed generation";
    w.generation().start_generate();
    run();
    EXPECT_EQ(w.asked("message").size(), 2u);
    EXPECT_EQ(w.generation().pending_import(), created) << "kept after a plain Generate that fails";
    fake.error.reset();
    const fs::path other = w.ctx.dir / "other.xlsx";
    fs::copy_file(w.workbook, other);
    // A different workbook on purpose: the report belongs to the import and not to the file
    // generated next. The box names the template roadmap_example.xlsx beside the deck other.pptx.
    w.choose(other);
    w.generation().start_generate();
    run();
    asked = w.asked("ask");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].text.toStdString(), created_text) << "the next completed generation shows it";
    EXPECT_EQ(w.generation().pending_import(), appcore::PendingImport{});
    w.generation().start_generate();
    run();
    asked = w.asked("ask");
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[3].text, "\u2713  Roadmap generated: other.pptx\n\nOpen in PowerPoint now?") << "shown once";

    // Declined at the weekly question: nothing runs and the report waits for the next
    // generation.
    w.app.vars.sheet_filter.set("Platform");  // 320 days
    w.ctx.ui.yes_no_answers = {false};
    w.generation().generate_after_import(workbook, tmpl::ViewMode::Weekly, two, "roadmap_example.xlsx",
                                       msproject::ImportMode::Create);
    EXPECT_FALSE(w.generation().busy());
    EXPECT_EQ(w.generation().pending_import(), created);
    EXPECT_EQ(w.app.vars.excel_path.get(), workbook) << "the Main tab shows the template all the same";
    EXPECT_EQ(w.app.vars.sheet_filter.get(), "Platform") << "the template has the chosen sheet";
    w.tab().select_mode("monthly");
    // Leaves no answer behind for the next done box, which the fake then declines, so no deck is
    // opened.
    w.ctx.ui.yes_no_answers.clear();
    w.generation().start_generate();
    run();
    asked = w.asked("ask");
    // Four boxes so far, then the declined weekly question and this done box make six, so the done
    // box is at index 5.
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[5].text.toStdString(),
              "\u2713  Template created: roadmap_example.xlsx\n"
              "\u2713  Roadmap generated: roadmap_example.pptx\n\n"
              "\u26A0\uFE0F  2 MS Project warnings:\nTask 7 has no finish\nTask 9 has no start\n\n"
              "Open in PowerPoint now?");
    EXPECT_EQ(w.generation().pending_import(), appcore::PendingImport{});

    fake.error = "\xF0\x9F\x94\x92  The Excel template is currently open in another application.";
    w.generation().start_generate();
    run();
    messages = w.asked("message");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2].title, "Velvane");
    EXPECT_EQ(messages[2].text.toStdString(), *fake.error);
}

// The generation after an import lists the template's sheets as a chosen workbook's
// and keeps the chosen sheet only where the template has it, for both kinds of import.
TEST(GenerationController, AfterAnImportTheSheetListIsTheTemplates) {
    LoadedWindow w;
    FakeGeneration fake;
    w.generation().set_generate_function(fake.function());
    w.choose(w.workbook);
    w.app.vars.sheet_filter.set("Launch");
    const fs::path made = w.ctx.dir / "Imported.xlsx";  // one data sheet, "Roadmap"
    fs::copy_file(test::fixture("msproject/marker_no.xlsx"), made);

    struct Case {
        const char* what;
        bool selection;
        fs::path workbook;
        const char* chosen;
        QStringList sheets;
        const char* expected;
    };
    const QStringList example = {"All sheets", "Platform", "Launch", "Operations"};
    // Two kinds of import, each with a template that has the chosen sheet and one that lacks it.
    // The chosen sheet is kept in the first case and becomes "All sheets" in the second.
    const std::vector<Case> cases = {
        {"whole plan, sheet not in the template", false, made, "Launch", {"All sheets", "Roadmap"}, "All sheets"},
        {"whole plan, sheet in the template", false, w.workbook, "Launch", example, "Launch"},
        {"selection, sheet not in the template", true, made, "Operations", {"All sheets", "Roadmap"}, "All sheets"},
        {"selection, sheet in the template", true, w.workbook, "Operations", example, "Operations"},
    };
    for (const Case& c : cases) {
        // Starts each case from the example workbook, which has the sheet to be chosen. Otherwise
        // the sheet list left by the case before would decide whether the choice is a listed one.
        w.choose(w.workbook);
        w.app.vars.sheet_filter.set(c.chosen);
        // The run need not have begun when the call returns, so the test first looks for one more
        // request and then for idle. Waiting for idle alone could end before the run has started.
        const std::size_t before = fake.requests.size();
        const QString path = QString::fromStdString(c.workbook.string());
        if (c.selection) {
            w.generation().generate_after_selection(path, tmpl::ViewMode::Monthly, std::chrono::milliseconds(1));
        } else {
            w.generation().generate_after_import(path, tmpl::ViewMode::Monthly, {}, "x.xlsx",
                                               msproject::ImportMode::Create);
        }
        // The list, the choice and the path are checked before any wait: they must be in place
        // when the call returns, as the request takes its sheet from them.
        EXPECT_EQ(w.sheets(), c.sheets) << c.what;
        EXPECT_EQ(w.app.vars.sheet_filter.get(), c.expected) << c.what;
        EXPECT_EQ(probe(w.tab()).file_entry->text(), path) << c.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.requests.size() == before + 1; }, 5000)) << c.what;
        ASSERT_TRUE(wait_until_idle(w)) << c.what;
        EXPECT_EQ(fake.requests.back().excel_path, c.workbook) << c.what;
        EXPECT_EQ(fake.requests.back().sheet_filter, c.expected) << c.what;
        QTest::qWait(10);
    }

    // While a generation runs, the selection's generation is refused and changes nothing.
    Gate gate;
    fake.gate = &gate;
    w.choose(w.workbook);
    w.app.vars.sheet_filter.set("Launch");
    w.generation().start_generate();
    w.generation().generate_after_selection(QString::fromStdString(made.string()), tmpl::ViewMode::Weekly,
                                           std::chrono::milliseconds(1));
    EXPECT_EQ(w.app.vars.excel_path.get().toStdString(), w.workbook.generic_string());
    EXPECT_EQ(w.app.vars.sheet_filter.get(), "Launch");
    gate.open();
    ASSERT_TRUE(wait_until_idle(w));
    // Gives a refused selection time to start late if it had been put off instead of dropped. The
    // last request must still be the one for the example workbook.
    QTest::qWait(20);
    EXPECT_EQ(fake.requests.back().excel_path, w.workbook);
}

// No fake is installed, so the window's own generation draws the deck, with up to 60 seconds to do
// it. The options are set through the variables, and the written file shows whether they reached
// the slides.
TEST(GenerationController, TheRealGenerationFromTheWindow) {
    LoadedWindow w;
    w.choose(w.workbook);
    w.app.vars.legend_enabled.set(true);
    w.app.vars.legend_label.set("Other work");
    w.app.vars.legend_placement.set("end_all");
    w.app.vars.cfg_show_title.set(false);
    QTest::mouseClick(probe(w.tab()).gen_btn, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.generation().busy(); }, 60000));
    QTest::qWait(10);
    EXPECT_TRUE(w.asked("message").empty()) << (w.asked("message").empty() ? "" : w.asked("message")[0].text.toStdString());
    EXPECT_EQ(w.status(), "Saved: roadmap_example.pptx");
    const fs::path deck = w.ctx.dir / "roadmap_example.pptx";
    ASSERT_TRUE(fs::exists(deck));
    // An empty description means that the validator found nothing to report; otherwise the failure
    // message lists what it found.
    EXPECT_EQ(test::describe(test::validate_deck(deck)), "");
    // The legend as the window's options say: once, on a slide of its own after the
    // roadmaps' pages, untitled (no roadmap titles), with the label given.
    const auto slides = test::deck_slide_texts(deck);
    // At least one page for each of the example's three sheets, and the legend's own slide.
    ASSERT_GE(slides.size(), 4u);
    // Slide indexes count from zero: in a deck of four slides the last is 3. Comparing the whole
    // list also rules out a second legend on an earlier slide.
    const std::vector<std::size_t> last{slides.size() - 1};
    EXPECT_EQ(test::slides_holding(deck, "Legend"), last) << "the legend at the end of the presentation only";
    EXPECT_EQ(test::slides_holding(deck, "Other work"), last) << "the label given";
    // The search minds the case: "Legend" is found on the last slide while "LEGEND", the slide's
    // title, must be found nowhere.
    EXPECT_TRUE(test::slides_holding(deck, "LEGEND").empty()) << "no title on the legend's slide";
    EXPECT_TRUE(test::slides_holding(deck, "PLATFORM ROADMAP 2026").empty()) << "nor on the roadmaps'";
    ASSERT_EQ(w.asked("ask").size(), 1u);
    EXPECT_TRUE(w.asked("ask")[0].text.startsWith("\u2713  Roadmap generated: roadmap_example.pptx"));
}

// Run in the MS Project tab with "Generate Roadmap after completing": the plan becomes a
// template, the Main tab lists the template's sheets (the chosen sheet, which the
// template lacks, gives way to "All sheets"), and the deck's done box reports the import.
TEST(GenerationController, RunFromThePlanToTheDeck) {
    LoadedWindow w;
    w.choose(w.workbook);
    w.app.vars.sheet_filter.set("Operations");
    const fs::path made = w.ctx.dir / "Launch.xlsx";
    WindowVariables& v = w.app.vars;
    v.msp_mode.set("create");
    v.msp_xml_path.set(QString::fromStdString(test::fixture("msproject/launch_plan.xml").string()));
    v.msp_out_path.set(QString::fromStdString(made.string()));
    v.msp_gen_after.set(true);
    v.msp_gen_view_mode.set("monthly");
    w.app.ms_project_tab()->run_from_ui();
    // An import and then a generation have to finish, so the test waits for the done box that ends
    // the chain and not for idle. On a timeout both status lines are printed, which tells in which
    // of the two it stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.asked("ask").empty(); }, 60000))
        << probe(*w.app.ms_project_tab()).msp_status_lbl->text().toStdString() << " / " << w.status().toStdString();
    EXPECT_TRUE(probe(*w.app.ms_project_tab()).msp_run_btn->isEnabled());
    EXPECT_TRUE(w.asked("message").empty()) << "no completion box when a generation follows";
    EXPECT_EQ(w.asked("ask")[0].text.toStdString(),
              "\u2713  Template created: Launch.xlsx\n\u2713  Roadmap generated: Launch.pptx\n\nOpen in PowerPoint now?");
    EXPECT_EQ(w.app.vars.excel_path.get().toStdString(), made.string());
    EXPECT_EQ(probe(w.tab()).file_entry->text().toStdString(), made.string());
    EXPECT_EQ(w.app.vars.sheet_filter.get(), "All sheets");
    EXPECT_FALSE(w.sheets().contains("Operations"));
    // "All sheets" and at least one sheet from the plan. The sheets' names are left open, but the
    // old workbook's "Operations" must be gone.
    EXPECT_GE(w.sheets().size(), 2) << w.sheets().join(",").toStdString();
    EXPECT_EQ(w.status(), "Saved: Launch.pptx");
    EXPECT_EQ(test::describe(test::validate_deck(w.ctx.dir / "Launch.pptx")), "");
}

}  // namespace main_tab_test
}  // namespace velvane::app
