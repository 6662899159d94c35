// The looks the Main and Configuration tabs share.
#include "app/tab_styles.h"

#include "app/app_setup.h"
#include "app/colors.h"
#include "app/shell_widgets.h"
#include "app/window_variables.h"

#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <functional>

namespace velvane::app {

// Draws the tabs' small images and builds the style sheets that show them. The StyleImages
// constructor paints each image in memory, saves it as a PNG in its temporary folder and keeps the
// file's path in a public member. The style functions return plain text with such a path inside
// url(), and check_box goes further, making a styled widget tied to a variable. The files vanish
// with the StyleImages object, so it has to outlive the widgets whose styles name them.
StyleImages::StyleImages() {
    const auto draw = [this](const QString& name, const std::function<void(QPainter&)>& paint) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so without this fill noise would show around
        // the strokes.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
        // Painting has to be finished before the image is saved; the painter itself lives on until
        // the lambda returns.
        painter.end();
        const QString file = folder_.filePath(name);
        image.save(file, "PNG");
        return file;
    };
    tick = draw(QStringLiteral("tick.png"), [](QPainter& p) {
        p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(7, 16.5), QPointF(13, 22.5), QPointF(25, 9.5)}));
    });
    arrow = draw(QStringLiteral("arrow.png"), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(6, 11), QPointF(26, 11), QPointF(16, 22)}));
    });
}

QString check_box_style(const QString& tick_image, const QString& text_color) {
    // The first arg call fills %1 to %4 in one pass and the second fills %5, the lowest marker
    // left. A text_color of "#333" turns %1 into "color: #333;", an empty one removes it. With a 1
    // px border on both sides the 16 px indicator measures 18 px. A disabled box that is checked
    // turns grey but keeps its tick, as the last rule sets no image.
    return QStringLiteral(
               "QCheckBox { spacing: 8px; %1 }"
               "QCheckBox::indicator { width: 16px; height: 16px; border: 1px solid %2; border-radius: 4px;"
               " background: white; }"
               "QCheckBox::indicator:hover { border-color: %4; }"
               "QCheckBox::indicator:checked { background: %3; border-color: %3;"
               " image: url(%5); }"
               "QCheckBox::indicator:checked:hover { background: %4; border-color: %4; }"
               "QCheckBox::indicator:disabled { background: #e6e6e6; border-color: #c8c8c8; }")
        .arg(text_color.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(text_color), style_color("gray60"),
             QString::fromLatin1(BRAND), QString::fromLatin1(BRAND_DARK))
        .arg(tick_image);
}

QCheckBox* check_box(QWidget* parent, const QString& tick_image, const QString& text, BoolVariable& var,
                     const QString& text_color) {
    auto* box = new QCheckBox(text, parent);
    box->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    box->setStyleSheet(check_box_style(tick_image, text_color));
    box->setCursor(Qt::PointingHandCursor);
    // Also sets the initial check mark from the variable.
    bind(var, box);
    return box;
}

QString brand_button_style(const QString& fill) {
    return QStringLiteral(
               "QPushButton { background: %1; color: white; border: none; border-radius: 6px; }"
               "QPushButton:hover { background: %2; }"
               "QPushButton:disabled { background: #9bb0bb; color: #e8eef1; }")
        .arg(fill.isEmpty() ? QString::fromLatin1(BRAND) : fill, QString::fromLatin1(BRAND_DARK));
}

QString brand_combo_style(const QString& arrow_image) {
    // The drop-down's corners use 5 px because they lie inside the 1 px border, whose outer radius
    // is 6.
    return QStringLiteral(
               "QComboBox { border: 1px solid %1; border-radius: 6px; padding: 0 8px; background: white;"
               " color: #1a1a1a; }"
               "QComboBox::drop-down { width: 28px; border: none; background: %1;"
               " border-top-right-radius: 5px; border-bottom-right-radius: 5px; }"
               "QComboBox::drop-down:hover { background: %2; }"
               "QComboBox::down-arrow { image: url(%3); width: 12px; height: 12px; }")
        .arg(QString::fromLatin1(BRAND), QString::fromLatin1(BRAND_DARK), arrow_image);
}

}  // namespace velvane::app
