/*
 * Tests the step between the import tab and the import itself: prepare_import turns the tab's
 * words and paths into options, or returns nothing after a box has told the user why. A recorder
 * stands in for the dialogs, so the tests can compare the boxes and their order along with the
 * options. A full update from a selection is questioned before the template path is checked, and a
 * missing plan file is reported ahead of a missing template. A marked template turns a full update
 * into dates-only, and the callback passed in is called when the launch makes that switch.
 */
#include "appcore/import_launch.h"
#include "msproject/import_run.h"

#include "support/paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velvane::appcore {
namespace import_launch_test {

using msproject::ImportMode;
using msproject::InputMode;
using msproject::PlanSource;

// Records every box as "kind|title|text" and answers the yes/no question as told.
class RecordingDialogs : public LaunchDialogs {
public:
    bool answer = true;
    std::vector<std::string> shown;
    bool ask_yes_no(const std::string& title, const std::string& text) override {
        shown.push_back("ask|" + title + "|" + text);
        return answer;
    }
    void information(const std::string& title, const std::string& text) override {
        shown.push_back("info|" + title + "|" + text);
    }
    void warning(const std::string& title, const std::string& text) override {
        shown.push_back("warning|" + title + "|" + text);
    }
};

struct Launch {
    std::optional<ImportOptions> options;
    std::vector<std::string> shown;
    // Counts calls of the callback: 1 when the launch turned dates-only on by itself, 0 when it
    // stayed off.
    int dates_only_set = 0;
};

// The mode comes from the tab here, so a test changes the action by setting msp_mode.
Launch launch(const MspTabState& tab, bool answer = true) {
    RecordingDialogs dialogs;
    dialogs.answer = answer;
    Launch result;
    result.options = prepare_import(tab.msp_mode, tab, ConfigTabValues{}, dialogs, [&] { ++result.dates_only_set; });
    result.shown = dialogs.shown;
    return result;
}

// The smallest tab that passes the update checks: the source stays at its default, XML, which
// needs msp_xml_path, and an update needs msp_upd_path. Tests then change what they are about.
MspTabState update_of(const std::string& template_path) {
    MspTabState tab;
    tab.msp_mode = "update";
    tab.msp_xml_path = "/plans/plan.xml";
    tab.msp_upd_path = template_path;
    return tab;
}

// An information box, not a question: a marked template switches without offering a choice, unlike
// a full update from a selection.
const std::string kMarkerBox =
    "info|Active Selection Template|This template was created with Active Selection.\n\n"
    "Switching to \"Update Dates, % Complete & Critical Only\" automatically.";

TEST(ImportLaunch, TakesEveryChoiceOfTheTab) {
    MspTabState tab;
    tab.msp_flag_field = "Text7";
    tab.msp_swimlane_field = "Text8";
    tab.msp_name_field = "Text12";
    tab.msp_include_deps = false;
    tab.msp_source = "mpp";
    tab.msp_input_mode = "selection";
    // Blanks and tabs around the name are trimmed, giving "Alpha Plan"; a name of blanks alone
    // becomes empty further down.
    tab.msp_roadmap_name = "  Alpha Plan \t";
    tab.msp_mpp_path = " /plans/plan.mpp";
    // Both plan paths are filled so that the source has to decide: with "mpp" the options take
    // msp_mpp_path, and with "active" they take neither.
    tab.msp_xml_path = "/plans/plan.xml";
    tab.msp_gen_after = true;
    tab.msp_gen_view_mode = "weekly";
    tab.msp_push_config = true;
    tab.msp_remap_deps = true;
    tab.msp_dates_only = true;
    tab.msp_out_path = "/out/new.xlsx ";
    tab.msp_upd_path = "/out/old.xlsx";
    ConfigTabValues config;
    config.cfg_font_size = "11";
    config.cfg_stoplights = true;
    RecordingDialogs dialogs;

    const auto options = prepare_import("create", tab, config, dialogs, {});
    ImportOptions expected;
    expected.mode = ImportMode::Create;
    expected.flag = "Text7";
    expected.swimlane_fld = "Text8";
    expected.name_fld = "Text12";
    expected.include_deps = false;
    expected.remap_deps = false;  // never for a new template, ticked or not
    expected.dates_only = false;
    expected.source = PlanSource::Mpp;
    expected.input_mode = InputMode::Selection;
    expected.roadmap_name = "Alpha Plan";
    expected.xml_path = " /plans/plan.mpp";  // paths are not trimmed
    expected.gen_after = true;
    expected.gen_view_mode = tmpl::ViewMode::Weekly;
    expected.push_config = true;
    expected.config_values = config;
    expected.out_path = "/out/new.xlsx ";
    EXPECT_EQ(options, expected);
    EXPECT_TRUE(dialogs.shown.empty());

    tab.msp_mode = "update";
    tab.msp_source = "active";
    tab.msp_input_mode = "tagged";
    tab.msp_roadmap_name = "   ";
    const auto update = prepare_import("update", tab, config, dialogs, {});
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->remap_deps);
    EXPECT_TRUE(update->dates_only);
    EXPECT_EQ(update->xml_path, "");
    EXPECT_EQ(update->roadmap_name, "");
    EXPECT_EQ(update->out_path, "/out/old.xlsx");
}

TEST(ImportLaunch, ChecksInOrderTheFirstFailingOneWins) {
    struct Case {
        const char* what;
        MspTabState tab;
        std::vector<std::string> shown;
    };
    // The first four tabs fill a field that belongs to the other choice, to show that it doesn't
    // count: an MPP path is no help to an XML source, nor an update path to a create.
    MspTabState xml_without_file;
    xml_without_file.msp_mpp_path = "/plans/plan.mpp";
    MspTabState mpp_without_file;
    mpp_without_file.msp_source = "mpp";
    mpp_without_file.msp_xml_path = "/plans/plan.xml";
    mpp_without_file.msp_out_path = "/out/new.xlsx";
    MspTabState create_without_template;
    create_without_template.msp_xml_path = "/plans/plan.xml";
    create_without_template.msp_upd_path = "/out/old.xlsx";
    MspTabState update_without_template = update_of("");
    update_without_template.msp_out_path = "/out/new.xlsx";
    MspTabState active_without_template;
    active_without_template.msp_source = "active";

    const Case cases[] = {
        {"xml without a file, nor a template", xml_without_file, {"warning|MS Project|Please select a XML file."}},
        {"mpp without a file", mpp_without_file, {"warning|MS Project|Please select a MPP file."}},
        {"create without a template", create_without_template,
         {"warning|MS Project|Please select an output file."}},
        {"update without a template", update_without_template,
         {"warning|MS Project|Please select an existing template."}},
        {"active needs no plan file", active_without_template,
         {"warning|MS Project|Please select an output file."}},
    };
    for (const Case& c : cases) {
        const Launch l = launch(c.tab);
        EXPECT_FALSE(l.options) << c.what;
        EXPECT_EQ(l.shown, c.shown) << c.what;
    }

    MspTabState blank_template = create_without_template;
    // Two blanks are not an empty string, and paths are passed on untrimmed, so the check for a
    // missing file lets them through unchanged.
    blank_template.msp_out_path = "  ";
    const Launch blank = launch(blank_template);
    ASSERT_TRUE(blank.options) << "a path of blanks is the worker's to refuse";
    EXPECT_EQ(blank.options->out_path, "  ");
}

TEST(ImportLaunch, AWordTheTabNeverWritesEndsTheLaunch) {
    struct Case {
        const char* what;
        void (*spoil)(MspTabState&);
        std::string shown;
    };
    // Words are matched exactly, so "Update" with a capital and an empty input mode are both
    // refused, and the box quotes the word as it was found.
    const Case cases[] = {
        {"action", [](MspTabState& t) { t.msp_mode = "Update"; }, "Unknown import action \"Update\"."},
        {"source", [](MspTabState& t) { t.msp_source = "csv"; }, "Unknown plan source \"csv\"."},
        {"input mode", [](MspTabState& t) { t.msp_input_mode = ""; }, "Unknown input mode \"\"."},
        {"view", [](MspTabState& t) { t.msp_gen_view_mode = "daily"; }, "Unknown roadmap view \"daily\"."},
    };
    for (const Case& c : cases) {
        // A valid tab is spoiled in one place, so the single box can come from that word alone.
        MspTabState tab = update_of("/out/old.xlsx");
        c.spoil(tab);
        const Launch l = launch(tab);
        EXPECT_FALSE(l.options) << c.what;
        EXPECT_EQ(l.shown, std::vector<std::string>{"warning|MS Project|" + c.shown}) << c.what;
    }
}

TEST(ImportLaunch, FullUpdateFromTheSelectionAsksFirst) {
    const std::string ask =
        "ask|Active Selection Warning|This template was created with Active Selection.\n\n"
        "Full update is not recommended \u2014 tasks without tags\nwill be marked as removed.\n\n"
        "Switch to \"Update Dates, % Complete & Critical Only\"?";
    // With dates-only off, this tab brings up the question: an update, the active source and the
    // input mode "sel_add". The mode "selection" does the same below.
    MspTabState tab = update_of("/out/old.xlsx");
    tab.msp_source = "active";
    tab.msp_input_mode = "sel_add";

    const Launch no = launch(tab, false);
    EXPECT_FALSE(no.options);
    EXPECT_EQ(no.shown, std::vector<std::string>{ask});
    EXPECT_EQ(no.dates_only_set, 0);

    const Launch yes = launch(tab, true);
    ASSERT_TRUE(yes.options);
    EXPECT_TRUE(yes.options->dates_only);
    // Agreeing carries on as dates-only and reports the switch once, so the tab can follow.
    EXPECT_EQ(yes.dates_only_set, 1);
    EXPECT_EQ(yes.shown, std::vector<std::string>{ask});

    tab.msp_input_mode = "selection";
    EXPECT_EQ(launch(tab, false).shown, std::vector<std::string>{ask});

    // No question when dates-only is already on, for tagged tasks or for sel_update.
    for (const char* input : {"tagged", "sel_update"}) {
        tab.msp_input_mode = input;
        EXPECT_TRUE(launch(tab).shown.empty()) << input;
    }
    tab.msp_input_mode = "sel_add";
    tab.msp_dates_only = true;
    EXPECT_TRUE(launch(tab).shown.empty());
    // The question comes before the plan-file check: "No" ends it first.
    tab.msp_dates_only = false;
    tab.msp_mode = "update";
    // Without a template path a later check would warn "Please select an existing template."; the
    // list holds the question alone, so the launch ended before getting there.
    tab.msp_upd_path = "";
    EXPECT_EQ(launch(tab, false).shown, std::vector<std::string>{ask});
}

TEST(ImportLaunch, MarkedTemplateSwitchesToDatesOnly) {
    test::TempDir dir;
    const auto not_a_workbook = dir / "notes.xlsx";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before a launch opens it.
    std::ofstream(not_a_workbook) << "not a zip";
    struct Case {
        std::string path;
        bool marked;
    };
    // Two of these count as marked. A file that is no workbook, a missing one and a folder are
    // treated like an unmarked template: the launch goes on as a full update and shows no box.
    const Case cases[] = {
        {test::fixture("msproject/marker_yes.xlsx").string(), true},
        {test::fixture("msproject/marker_yes_spaced.xlsx").string(), true},
        {test::fixture("msproject/marker_no.xlsx").string(), false},
        {test::fixture("msproject/marker_empty.xlsx").string(), false},
        {test::fixture("msproject/marker_true.xlsx").string(), false},
        {test::fixture("msproject/marker_lowercase_sheet.xlsx").string(), false},
        {test::fixture("msproject/marker_no_config.xlsx").string(), false},
        {not_a_workbook.string(), false},
        {(dir / "missing.xlsx").string(), false},
        {dir.path().string(), false},
    };
    for (const Case& c : cases) {
        const Launch l = launch(update_of(c.path));
        ASSERT_TRUE(l.options) << c.path;
        EXPECT_EQ(l.options->dates_only, c.marked) << c.path;
        EXPECT_EQ(l.dates_only_set, c.marked ? 1 : 0) << c.path;
        EXPECT_EQ(l.shown, c.marked ? std::vector<std::string>{kMarkerBox} : std::vector<std::string>{}) << c.path;
    }

    MspTabState ticked = update_of(test::fixture("msproject/marker_yes.xlsx").string());
    ticked.msp_dates_only = true;
    EXPECT_TRUE(launch(ticked).shown.empty()) << "already dates-only: no box";

    // The marked file sits in msp_upd_path, which a create doesn't use, so no box appears and
    // dates-only stays off.
    MspTabState create = update_of(test::fixture("msproject/marker_yes.xlsx").string());
    create.msp_mode = "create";
    create.msp_out_path = "/out/new.xlsx";
    const Launch created = launch(create);
    EXPECT_TRUE(created.shown.empty()) << "create reads no marker";
    EXPECT_FALSE(created.options->dates_only);
}

TEST(ImportLaunch, PathsBeyondAsciiAreReadAsUnicode) {
    // The tab's paths are UTF-8: the template is found, its marker read and the options
    // name the very files, on Windows too, where a plain std::string path would not.
    test::TempDir dir;
    // Built from u8 literals, whose encoding is fixed, so the folder name comes out right whatever
    // the platform's narrow character set.
    const std::filesystem::path folder = dir.path() / std::filesystem::path(u8"\u00dcberblick \u8def\u7ebf\u56fe");
    std::filesystem::create_directories(folder);
    const std::filesystem::path book = folder / std::filesystem::path(u8"Plan f\u00fcr 2026.xlsx");
    std::filesystem::copy_file(test::fixture("msproject/marker_yes.xlsx"), book);
    const std::u8string utf8 = book.u8string();
    // u8string() yields char8_t while the tab holds std::string, so the bytes are copied over one
    // by one without conversion.
    const Launch l = launch(update_of(std::string(utf8.begin(), utf8.end())));
    ASSERT_TRUE(l.options);
    EXPECT_EQ(l.options->out_path, book);
    EXPECT_TRUE(l.options->dates_only) << "the template's marker was read";
}

TEST(ImportLaunch, MarkerOfTheTemplateWriterIsRead) {
    EXPECT_TRUE(has_active_selection_marker(test::fixture("msproject/marker_yes.xlsx")));
    EXPECT_FALSE(has_active_selection_marker(test::fixture("msproject/marker_no_config.xlsx")));
    test::TempDir dir;
    // Called directly, the marker reader throws for a missing file. A launch with such a path
    // carries on as "not marked", so callers other than prepare_import have to expect the
    // exception.
    EXPECT_THROW(has_active_selection_marker(dir / "missing.xlsx"), std::exception);
}

}  // namespace import_launch_test
}  // namespace velvane::appcore
