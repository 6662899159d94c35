// The window tests' entry point: offscreen unless told otherwise; the QApplication is
// made by the first test that needs it, so death tests can start their own program.
#include "app_test_support.h"

#include "app/app_setup.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <QtGlobal>

namespace velvane::test {

QApplication& qt_app() {
    static int argc = 1;
    static char name[] = "velvane_app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        app::setup_application(*made);
        return made;
    }();
    return *app;
}

}  // namespace velvane::test

int main(int argc, char** argv) {
    // Set here rather than by the caller: Wine does not hand QT_* variables on.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
