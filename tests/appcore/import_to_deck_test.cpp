// From a plan to a deck: a Microsoft Project XML plan imported into a new template, the
// template drawn as the window draws it, then the plan changed, the template refreshed
// and drawn again.
#include "appcore/generation_messages.h"
#include "appcore/generation_runner.h"
#include "msproject/import_worker.h"
#include "platform/msproject_automation.h"
#include "support/automation_server_run.h"
#include "support/launch_plan.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/slide_probe.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velvane::appcore {
namespace import_to_deck_test {

namespace fs = std::filesystem;

// What one import told the user, as "kind:text" lines in the order posted.
std::vector<std::string> run_import(const msproject::ImportOptions& o, const msproject::ImportServices& services) {
    std::vector<std::string> told;
    msproject::ImportReport r;
    r.status = [&](const std::string& t) { told.push_back("status:" + t); };
    r.error_box = [&](const std::string&, const std::string& t) { told.push_back("error:" + t); };
    r.warning_box = [&](const std::string&, const std::string& t) { told.push_back("warning:" + t); };
    r.info_box = [&](const std::string& title, const std::string&) { told.push_back("info:" + title); };
    r.generate_after = [&](const std::string& path, tmpl::ViewMode view, const std::vector<std::string>& warnings,
                           const std::string& name, msproject::ImportMode mode) {
        told.push_back("generate:" + fs::path(path).filename().string() + ":" + std::string(tmpl::to_string(view)) +
                       ":" + std::to_string(warnings.size()) + ":" + name + ":" +
                       std::string(msproject::to_string(mode)));
    };
    msproject::run_import(o, r, services);
    return told;
}

struct Drawn {
    fs::path deck;
    std::vector<std::string> warnings;
    std::string error;
};

// The window's generation of a workbook with the window's initial values.
Drawn draw(const fs::path& workbook) {
    GenerationRequest request;
    request.excel_path = workbook;
    Drawn drawn;
    standard_generation(tmpl::LocaleDates::fallback())(
        request, [](const std::string&) {},
        [&](const fs::path& deck, const std::vector<std::string>& warnings) {
            drawn.deck = deck;
            drawn.warnings = warnings;
        },
        [&](const std::string& message) { drawn.error = message; });
    return drawn;
}

bool on_a_slide(const fs::path& deck, const std::string& text) {
    for (const auto& slide : test::deck_slide_texts(deck)) {
        if (std::any_of(slide.begin(), slide.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; }))
            return true;
    }
    return false;
}

TEST(ImportToDeck, APlanBecomesADeckAndAChangedPlanChangesIt) {
    test::NoAutomationServer no_server;  // the update looks for Excel over COM
    test::TempDir dir;
    const auto automation = platform::make_msproject_automation();
    msproject::ExportHost host;
    const tmpl::LocaleDates dates = tmpl::LocaleDates::fallback();
    const msproject::ImportServices services = msproject::make_import_services(*automation, host, dates);

    // The plan into a new template, handed to the generation with the configuration pushed.
    msproject::ImportOptions o;
    o.xml_path = test::launch_plan().string();
    o.out_path = (dir / "Launch.xlsx").string();
    o.gen_after = true;
    o.push_config = true;
    o.config_values.cfg_show_title = true;
    auto told = run_import(o, services);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "generate:Launch.xlsx:monthly:0:Launch.xlsx:create") << ::testing::PrintToString(told);

    Drawn first = draw(o.out_path);
    ASSERT_EQ(first.error, "");
    ASSERT_EQ(first.deck, dir / "Launch.pptx");
    EXPECT_EQ(test::describe(test::validate_deck(first.deck)), "");
    EXPECT_TRUE(on_a_slide(first.deck, "Public API"));
    EXPECT_TRUE(on_a_slide(first.deck, "Beta"));
    EXPECT_FALSE(on_a_slide(first.deck, "Go-live review"));
    EXPECT_EQ(done_message(first.deck.filename().string(), {},
                           PendingImport{{}, "Launch.xlsx", msproject::ImportMode::Create}),
              "\u2713  Template created: Launch.xlsx\n\u2713  Roadmap generated: Launch.pptx\n\nOpen in PowerPoint now?");

    // The plan changes: a task is renamed, one leaves, one comes; the template is refreshed
    // and the next deck shows it.
    const auto changed = dir / "changed.xml";
    test::write_changed_launch_plan(changed);
    o.xml_path = changed.string();
    o.mode = msproject::ImportMode::Update;
    o.push_config = false;
    told = run_import(o, services);
    ASSERT_FALSE(told.empty());
    // One warning: a link from the task that left is skipped.
    EXPECT_EQ(told.back(), "generate:Launch.xlsx:monthly:1:Launch.xlsx:update") << ::testing::PrintToString(told);

    const Drawn second = draw(o.out_path);
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(test::describe(test::validate_deck(second.deck)), "");
    EXPECT_TRUE(on_a_slide(second.deck, "Public API v2"));
    EXPECT_TRUE(on_a_slide(second.deck, "Go-live review"));
}

}  // namespace import_to_deck_test
}  // namespace velvane::appcore
