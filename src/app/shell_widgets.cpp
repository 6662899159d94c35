// Files beside the program, fonts and section headings.
#include "app/shell_widgets.h"

#include "app/colors.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

namespace velvane::app {

std::filesystem::path _resource_path(std::string_view relative) {
    const std::filesystem::path dir(QCoreApplication::applicationDirPath().toStdString());
    return std::filesystem::absolute(dir / std::filesystem::path(relative));
}

QFont ui_font(const QString& family, int pixel_size, bool bold) {
    // Where the family is missing, sans-serif faces in turn: Windows' own interface
    // faces, then those of Linux and of a bare Wine, which has only the host's fonts.
    // Without them Windows falls back on its dialog face, which a system lacking Segoe
    // UI and Tahoma may draw with a serif one. The application's style strategy stays
    // (outline fonts only, setup_application).
    QFont font;
    font.setFamilies({family, QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif, font.styleStrategy());
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    return font;
}

QWidget* _labeled_separator(QWidget* parent, const QString& text, const QString& /*color*/) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* label = new QLabel(text, row);
    label->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    label->setStyleSheet(QStringLiteral("color: #666666; background: transparent;"));
    layout->addWidget(label);
    layout->addSpacing(8);

    // The line sits 1 px below the middle of the row.
    auto* line_box = new QWidget(row);
    auto* line_layout = new QVBoxLayout(line_box);
    line_layout->setContentsMargins(0, 1, 0, 0);
    line_layout->setSpacing(0);
    auto* line = new QFrame(line_box);
    line->setObjectName(QStringLiteral("separator_line"));
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(style_color("gray55")));
    line_layout->addWidget(line, 0, Qt::AlignVCenter);
    layout->addWidget(line_box, 1);
    return row;
}

QWidget* scrolling_body(QWidget* page, const QString& body_name) {
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(body_name + QStringLiteral("_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    page_layout->addWidget(scroll);
    auto* body = new QWidget(scroll);
    body->setObjectName(body_name);
    body->setStyleSheet(QStringLiteral("QWidget#%1 { background: #f0f0f0; }").arg(body_name));
    // The body takes the page's width whatever its content asks (where a system's fonts
    // make a row wider than the window, it is squeezed as a page without scrolling was),
    // and its content's height, so the page scrolls only down.
    body->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    scroll->setWidget(body);
    return body;
}

void scroll_into_view(QWidget* widget) {
    for (QWidget* at = widget ? widget->parentWidget() : nullptr; at; at = at->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(at)) {
            scroll->ensureWidgetVisible(widget);
            return;
        }
    }
}

void when_no_dialog_open(QObject* context, std::function<void()> show) {
    if (!QApplication::activeModalWidget()) {
        show();
        return;
    }
    auto* timer = new QTimer(context);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, context, [timer, show = std::move(show)] {
        if (QApplication::activeModalWidget()) return;
        timer->stop();
        timer->deleteLater();
        show();
    });
    timer->start();
}

void show_end_message(UiServices& ui, QWidget* parent, MessageKind kind, const QString& title, const QString& text) {
    when_no_dialog_open(parent, [&ui, parent, kind, title, text] { ui.show_message(parent, kind, title, text); });
}

}  // namespace velvane::app
