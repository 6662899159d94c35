// A window ready to be worked: its loading ended, the example workbook chosen.
#pragma once

#include "app/main_tab.h"
#include "app/roadmap_app.h"
#include "app/startup.h"
#include "app_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace velvane::test {

// A shown, active window whose loading has ended, with a copy of the example workbook
// chosen, so that every button is enabled and every box filled.
struct ReadyWindow {
    ReadyWindow() : app(ctx.context) {
        const std::filesystem::path workbook = ctx.dir / "roadmap_example.xlsx";
        std::filesystem::copy_file(
            std::filesystem::path(VELVANE_FIXTURES_DIR) / ".." / ".." / "examples" / "roadmap_example.xlsx", workbook);
        app::begin_loading(app);
        EXPECT_TRUE(QTest::qWaitFor([&] { return app.loading_ended(); }, 10000));
        QTest::qWait(60);  // past the restore
        ctx.ui.file_answers.push_back(workbook);
        app.main_tab()->browse();
        app.show();
        app.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&app));
    }
    TestAppContext ctx;
    app::RoadmapApp app;
};

}  // namespace velvane::test
