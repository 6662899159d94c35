// The window tests' entry point: offscreen unless told otherwise; the QApplication is
// made by the first test that needs it, so death tests can start their own program.
#include "app_test_support.h"

#include "app/app_setup.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <string>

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

namespace {

// The offscreen screens the window is tried on, left to right: a desktop, on which every
// tab shows whole, then a laptop and a small screen (velvane::test::kScreens). The file
// lies in the working folder under a name of this process (a drive letter's colon
// would end the platform's option), and goes when the program ends; the programs
// this one starts (death tests, the product) read it meanwhile.
class OffscreenScreens {
public:
    OffscreenScreens() {
        const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
        if (!asked.isEmpty() && asked != "offscreen") return;
        file_ = "velvane_app_tests_screens_" + std::to_string(QCoreApplication::applicationPid()) + ".json";
        std::ofstream out(file_);
        out << R"({"screens": [)";
        int x = 0;
        for (const auto& screen : velvane::test::kScreens) {
            out << (x == 0 ? "" : ", ") << R"({"name": ")" << screen.name << R"(", "x": )" << x
                << R"(, "y": 0, "width": )" << screen.width << R"(, "height": )" << screen.height
                << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})";
            x += screen.width;
        }
        out << "]}\n";
        out.close();
        // Set here rather than by the caller: Wine does not hand QT_* variables on.
        qputenv("QT_QPA_PLATFORM", out ? "offscreen:configfile=" + QByteArray::fromStdString(file_) : "offscreen");
    }
    ~OffscreenScreens() {
        std::error_code ec;
        if (!file_.empty()) std::filesystem::remove(file_, ec);
    }

private:
    std::string file_;
};

}  // namespace

int main(int argc, char** argv) {
    const OffscreenScreens screens;
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
