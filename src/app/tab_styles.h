// The looks the Main and Configuration tabs share: the check box, the brand-coloured
// buttons and combo boxes, and the small images their style sheets draw.
#pragma once

#include <QString>
#include <QTemporaryDir>

class QCheckBox;
class QComboBox;
class QWidget;

namespace velvane::app {

class BoolVariable;

// A white tick and a white down arrow, drawn once into a folder of their own for the
// style sheets to show; the folder goes with the object.
class StyleImages {
public:
    StyleImages();
    QString tick;
    QString arrow;

private:
    QTemporaryDir folder_;
};

// The check-box look: an 18 x 18 box bordered "gray60", filled with the brand colour and
// ticked white when checked; `text_color` empty leaves the text colour to the palette.
QString check_box_style(const QString& tick_image, const QString& text_color = {});
// A check box with that look, "Segoe UI" 14, bound to `var`.
QCheckBox* check_box(QWidget* parent, const QString& tick_image, const QString& text, BoolVariable& var,
                     const QString& text_color = {});
// A button filled with `fill` (BRAND by default), hover BRAND_DARK, white text.
QString brand_button_style(const QString& fill = {});
// A read-only combo box bordered in BRAND with a BRAND drop-down button.
QString brand_combo_style(const QString& arrow_image);

}  // namespace velvane::app
