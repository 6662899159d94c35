// Checks, on the display it is started on, the end box and the status line of failed MS
// Project imports whose texts begin with a sign that few fonts draw (🚫, ❌). Each import
// runs through the window as a user runs it; its box must open and close without ending
// the program, and the box and the status line must be at most one line taller than with
// the same text without its sign. Prints what it measured; ends with status 0 when every
// case holds, 1 otherwise. The Windows build's test EndBoxesWithSignsOnADisplay runs it
// under Wine on a virtual display; on Windows it runs as it is:
//   velvane_end_box_check
#include "app/app_setup.h"
#include "app/ms_project_tab.h"
#include "app/roadmap_app.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "app/tab_probe.h"
#include "app/ui_services.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <iostream>
#include <optional>

namespace {

using namespace velvane::app;

// One failed import: the plan file's content, where the template goes (relative to the
// case's folder), and the sign its texts begin with.
struct Case {
    const char* name;
    const char* plan;
    const char* output;
    const char* sign;
};

const char kPlan[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Project xmlns="http://schemas.microsoft.com/project"><Name>Plan</Name><Tasks/></Project>
)";

const Case kCases[] = {
    {"a plan that is not XML", "not a plan", "Roadmap.xlsx", "\U0001F6AB"},
    {"a template in a folder that does not exist", kPlan, "missing/Roadmap.xlsx", "\u274C"},
};

// The text without its leading sign and the spaces after it.
QString without_sign(const QString& text, const QString& sign) {
    if (!text.startsWith(sign)) return text;
    return text.mid(sign.size()).trimmed();
}

// The height `label` takes at its width with `text`.
int height_with(QLabel& label, const QString& text) {
    const QString shown = label.text();
    label.setText(text);
    const int height = label.heightForWidth(label.width());
    label.setText(shown);
    return height;
}

// The height of a box like `box`, opened with `text`.
int box_height_with(const QMessageBox& box, const QString& text) {
    QMessageBox plain(box.icon(), box.windowTitle(), text, box.standardButtons());
    plain.show();
    QTest::qWait(200);
    const int height = plain.height();
    plain.close();
    return height;
}

struct Measured {
    QString text;
    int height = 0;
    int plain_height = 0;
    int line = 0;
};

bool holds(const char* what, const Measured& m, const QString& sign) {
    const bool ok = m.text.startsWith(sign) && m.height - m.plain_height <= m.line;
    const QString shown = QString(m.text).replace(QLatin1Char('\n'), QStringLiteral(" / ")).left(72);
    std::cout << "  " << what << ": " << m.height << " px (" << m.plain_height << " without the sign, a line "
              << m.line << ") " << (ok ? "ok" : "WRONG") << ": " << shown.toStdString() << '\n';
    return ok;
}

bool run_case(RoadmapApp& window, const Case& c) {
    std::cout << c.name << '\n';
    QTemporaryDir folder;
    const QString plan = folder.filePath(QStringLiteral("plan.xml"));
    QFile file(plan);
    if (!file.open(QIODevice::WriteOnly) || file.write(c.plan) < 0) {
        std::cerr << "cannot write " << plan.toStdString() << '\n';
        return false;
    }
    file.close();
    const QString sign = QString::fromUtf8(c.sign);
    WindowVariables& v = window.vars;
    v.msp_xml_path.set(plan);
    v.msp_out_path.set(folder.filePath(QString::fromUtf8(c.output)));
    v.msp_source.set("xml");
    v.msp_mode.set("create");

    std::optional<Measured> box;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shown || box) return;
        poll.stop();
        QTest::qWait(300);
        Measured m;
        m.text = shown->text();
        m.height = shown->height();
        m.plain_height = box_height_with(*shown, without_sign(m.text, sign));
        m.line = shown->fontMetrics().height();
        box = m;
        shown->close();
    });
    poll.start(100);
    const auto& tab = probe(*window.ms_project_tab());
    tab.msp_run_btn->click();
    if (!QTest::qWaitFor([&] { return box && tab.msp_run_btn->isEnabled(); }, 60000)) {
        std::cerr << "  the import did not end with its box: " << tab.msp_status_lbl->text().toStdString() << '\n';
        return false;
    }
    QTest::qWait(300);
    QLabel& status = *tab.msp_status_lbl;
    Measured line;
    line.text = status.text();
    line.height = height_with(status, line.text);
    line.plain_height = height_with(status, without_sign(line.text, sign));
    line.line = status.fontMetrics().height();
    const bool box_holds = holds("end box", *box, sign);
    return holds("status line", line, sign) && box_holds;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    setup_application(qapp);
    QTemporaryDir settings_dir;
    SettingsStore settings(settings_dir.filePath(QStringLiteral("settings.ini")));
    const auto ui = make_qt_ui_services();
    AppContext context{AppFlags{}, read_system_dates(), settings, *ui};
    RoadmapApp window(context);
    begin_loading(window);
    window.show();
    if (!QTest::qWaitFor([&] { return window.loading_ended(); }, 30000)) {
        std::cerr << "the loading has not ended\n";
        return 1;
    }
    window.tabs->setCurrentIndex(1);
    QTest::qWait(300);
    bool all = true;
    for (const Case& c : kCases) all = run_case(window, c) && all;
    window.close();
    std::cout << (all ? "Every end box and status line kept its height.\n" : "Some did not.\n");
    return all ? 0 : 1;
}
