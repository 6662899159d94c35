// The "MS Project" tab: layout, rules, saved choices, file choosers, the launch of an
// import and what the import reports back.
#include "app/ms_project_tab.h"

#include "app/app_setup.h"
#include "app/colors.h"
#include "app/generation_controller.h"
#include "app/roadmap_app.h"
#include "app/settings_store.h"
#include "app/shell_widgets.h"
#include "app/text_conversions.h"
#include "app/ui_services.h"
#include "appcore/import_launch.h"
#include "msproject/text_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <map>

namespace velvane::app {
namespace {

using appcore::ShownPath;

const QString kFont = QStringLiteral("Segoe UI");

// Takes the length from the view, so the text needs no terminating null. `s` is the way back; both
// sides are UTF-8, so a text survives the round trip between the widgets' QString and the
// std::string that appcore and msproject work with.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string s(const QString& text) { return text.toStdString(); }

// Check boxes and radio buttons in the brand colour: an 18 px box filled with the brand
// colour and a white check mark when on, a grey outline when off; the brand colour's
// darker shade under the pointer.
class BrandIndicatorStyle : public QProxyStyle {
public:
    // The 18 here must stay equal to `side` in `drawPrimitive`: this number reserves the room for
    // the indicator, that one draws it. The 8 is the gap between indicator and label, which also
    // narrows the room `WrappingRadioButton::wrapped` has for its text.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 18;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing:
            return 8;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    // Draws the two indicators from the option's state alone and hands other elements to the base
    // style. The check box and the radio button share colours and box; they differ in shape and in
    // how "on" is shown.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const bool on = option->state & State_On;
        const bool enabled = option->state & State_Enabled;
        // The pointer counts only on an enabled button, so a disabled one keeps its muted colours
        // when the pointer passes over it.
        const bool hover = enabled && (option->state & State_MouseOver);
        QColor fill = window_color(hover ? BRAND_DARK : BRAND);
        QColor outline = hover ? window_color(BRAND_DARK) : window_color("gray60");
        // Comes after the hover colours are chosen and replaces both, so a disabled button that is
        // on still shows its mark, in a paler fill.
        if (!enabled) {
            fill = QColor(QStringLiteral("#8aa4b1"));
            outline = window_color("gray80");
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const int side = 18;
        // Centres an 18 px square in the option's rectangle and draws 1 px inside it, which leaves
        // room for the smoothed edge. For a rectangle 18 px wide at x = 0 the box runs from 1 to
        // 17, 16 px wide.
        const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0 + 1,
                         option->rect.y() + (option->rect.height() - side) / 2.0 + 1, side - 2, side - 2);
        if (element == PE_IndicatorCheckBox) {
            if (on) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(fill);
                painter->drawRoundedRect(box, 4, 4);
                QPen mark(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
                painter->setPen(mark);
                painter->setBrush(Qt::NoBrush);
                QPainterPath tick;
                // The three points are fractions of the box, so the mark keeps its shape if the
                // box size changes. In the 16 px box they lie at about (3.8, 8.3), (6.9, 11.4) and
                // (12.3, 5.0) from its top left corner.
                tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
                tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.71);
                tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.31);
                painter->drawPath(tick);
            } else {
                painter->setPen(QPen(outline, 2));
                painter->setBrush(Qt::NoBrush);
                // A pen is centred on its path, so half of the 2 px outline falls outside it.
                // Moving the path in by 1 px puts the outer edge where the filled box has its own,
                // and the box does not change size when it is switched.
                painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
            }
        } else {
            if (on) {
                // The ring and its white centre come from one ellipse. The path is 16 - 5 = 11 px
                // across; the 5 px pen adds 2.5 px outside, back to the full 16, and covers 2.5 px
                // inside, leaving a white dot 6 px across.
                painter->setPen(QPen(fill, 5));
                painter->setBrush(Qt::white);
                painter->drawEllipse(box.adjusted(2.5, 2.5, -2.5, -2.5));
            } else {
                painter->setPen(QPen(outline, 2));
                painter->setBrush(Qt::NoBrush);
                painter->drawEllipse(box.adjusted(1, 1, -1, -1));
            }
        }
        painter->restore();
    }
};

// A choice list whose drop-down button is brand-coloured with a white arrow.
class BrandComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // `combo_style` turns the style sheet's own arrow off, so without this drawing the button
    // would be blank. The base class paints first, because its button would cover the arrow, and
    // it has finished before the QPainter below opens on the same widget. The triangle is 9 px
    // wide and 5 px high, centred on the rectangle the style reports for the button, so it follows
    // the width set in the style sheet.
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRectF button = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        const QPointF c = button.center();
        QPainterPath arrow;
        arrow.moveTo(c.x() - 4.5, c.y() - 2);
        arrow.lineTo(c.x() + 4.5, c.y() - 2);
        arrow.lineTo(c.x(), c.y() + 3);
        arrow.closeSubpath();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(arrow, isEnabled() ? QColor(Qt::white) : QColor(QStringLiteral("#e8eef1")));
    }
};

// The hover colour is the dark brand shade whatever `fill` is. The disabled rule has its own grey,
// so a caller need not pass one for it.
QString button_style(const char* fill) {
    return QStringLiteral(
               "QPushButton { background: %1; color: white; border: none; border-radius: 6px; }"
               "QPushButton:hover { background: %2; }"
               "QPushButton:disabled { background: %3; color: #f0f0f0; }")
        .arg(style_color(fill), QString::fromLatin1(BRAND_DARK), style_color("gray70"));
}

// The three-argument `arg` replaces the place markers in one pass, and %1 is used for both the
// border and the button so that they stay the same colour. The "100%" is left alone because no
// digit follows its percent sign.
QString combo_style() {
    return QStringLiteral(
               "QComboBox { background: white; color: #1a1a1a; border: 1px solid %1; border-radius: 4px;"
               " padding-left: 6px; }"
               "QComboBox::drop-down { subcontrol-origin: border; subcontrol-position: center right; width: 24px;"
               " height: 100%; background: %1; border-top-right-radius: 3px; border-bottom-right-radius: 3px; }"
               "QComboBox::drop-down:hover { background: %2; }"
               "QComboBox::down-arrow { image: none; }"
               "QComboBox:disabled { color: %3; border-color: #8aa4b1; background: #f4f4f4; }"
               "QComboBox::drop-down:disabled { background: #8aa4b1; }")
        .arg(QString::fromLatin1(BRAND), QString::fromLatin1(BRAND_DARK), style_color("gray60"));
}

// The disabled rule keeps the text dark enough to read: the template and source entries stay
// disabled for good and serve as displays of the chosen path.
QString entry_style() {
    return QStringLiteral(
               "QLineEdit { background: white; color: #1a1a1a; border: 1px solid %1; border-radius: 4px;"
               " padding: 0px 6px; }"
               "QLineEdit:disabled { background: #f7f7f7; color: #555555; }")
        .arg(style_color("gray65"));
}

// The transparent background lets the fill of a coloured panel show through behind the text.
QLabel* make_label(const QString& text, int size, const char* color, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font(kFont, size, bold));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style_color(color)));
    return label;
}

// A label that wraps its text at `width` pixels, lines justified left.
QLabel* make_note(const QString& text, int size, const char* color, int width, QWidget* parent) {
    QLabel* label = make_label(text, size, color, parent);
    label->setWordWrap(true);
    label->setMaximumWidth(width);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A filled frame is styled by its object name, because a plain `QFrame` rule would also reach the
// frames and labels inside it (QLabel is a QFrame) and give them the same fill and rounded
// corners. Renaming a filled frame therefore loses its colour. An empty `fill` gives a transparent
// frame, for which `radius` is ignored.
QFrame* make_frame(QWidget* parent, const QString& fill = {}, int radius = 0) {
    auto* frame = new QFrame(parent);
    if (fill.isEmpty()) {
        frame->setStyleSheet(QStringLiteral("QFrame { background: transparent; border: none; }"));
    } else {
        frame->setObjectName(QStringLiteral("filled_frame"));
        frame->setStyleSheet(QStringLiteral("QFrame#filled_frame { background: %1; border-radius: %2px; }")
                                 .arg(fill)
                                 .arg(radius));
    }
    return frame;
}

// Shows a widget in a stacked container: one already shown stays where it is; a hidden
// one goes to the end of its container, below everything shown there now (before the
// trailing stretch that keeps the column at the top).
void show_in_stack(QBoxLayout* layout, QWidget* widget, Qt::Alignment alignment = {}) {
    // `isHidden` asks whether the widget itself was hidden, not whether it can be seen now. With
    // `isVisible` a rule pass made while another tab is in front would take shown widgets for
    // hidden ones and move them to the end.
    if (!widget->isHidden()) return;
    layout->removeWidget(widget);
    // Counted after the removal, so the widget's old place does not shift the result. With four
    // widgets and a stretch the count is 5, the last item is the spacer, and the widget goes in at
    // 4. A layout without a stretch, such as that of `active_sub`, gets it at its very end.
    int end = layout->count();
    if (end > 0 && layout->itemAt(end - 1)->spacerItem() != nullptr) --end;
    layout->insertWidget(end, widget, 0, alignment);
    widget->show();
}

// Binds radio buttons to a text variable: each button stands for one value; choosing it
// writes that value, and every write checks the button of the value (none for another).
// The buttons are in no button group, which would take all but the focused one out of
// the Tab order and leave the arrow keys nowhere to go: each is a Tab stop of its own.
class RadioBinding : public QObject {
public:
    // Being a child of `owner`, the binding is deleted with it and its connections end then. The
    // variable is held by reference and has to outlive the binding.
    RadioBinding(TextVariable& var, QWidget* owner) : QObject(owner), var_(var) {
        connect(&var_, &WindowVariable::written, this, [this] { show(); });
    }
    void add(QRadioButton* button, const QString& value) {
        // Qt makes radio buttons with the same parent exclusive by default. The action and source
        // buttons share the column as their parent, so choosing a source would uncheck the action.
        // Qt also refuses to uncheck the checked button of an exclusive set, which `show` must be
        // able to do.
        button->setAutoExclusive(false);
        values_.emplace_back(button, value);
        // Listens to `clicked`, which `setChecked` does not emit, so `show` cannot write back to
        // the variable. A click on the button already chosen unchecks it, as nothing is exclusive
        // here; writing the same value again makes `show` check it once more, which relies on
        // `written` following a write that changes nothing.
        connect(button, &QAbstractButton::clicked, this, [this, value] { var_.set(value); });
        show();
    }

private:
    void show() {
        for (const auto& [button, value] : values_) button->setChecked(var_.get() == value);
    }
    TextVariable& var_;
    std::vector<std::pair<QRadioButton*, QString>> values_;
};

// A radio button whose label wraps at word boundaries to the width the layout gives it,
// growing in height, instead of being cut at the column's edge. Its text stays as set.
class WrappingRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

    // Needed because the size policies given to these buttons do not carry the height-for-width
    // flag; without it the layout would not ask for a height that depends on the width.
    bool hasHeightForWidth() const override { return true; }
    // Measures the wrapped lines and lets the style add what the indicator and its spacing need.
    // It must break the text by the same `wrapped` as `paintEvent`, or the lines drawn would not
    // fit the height reserved.
    int heightForWidth(int width) const override {
        const QString lines = wrapped(width);
        const QSize text = fontMetrics().size(0, lines);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = lines;
        return style()->sizeFromContents(QStyle::CT_RadioButton, &option, text, this).height();
    }
    // A minimum width of 0 lets the column become narrower than the label. The height follows the
    // present width, so the wrapped lines keep their room.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    // Replaces the base painting entirely: the control is drawn from an option holding the wrapped
    // text, while `text()` goes on returning the label as it was set.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = wrapped(width());
        painter.drawControl(QStyle::CE_RadioButton, option);
    }

private:
    // The text with a line break wherever it must wrap to fit beside the indicator in
    // `width` pixels.
    QString wrapped(int width) const {
        QStyleOptionButton option;
        initStyleOption(&option);
        // The width comes from the caller, not from the widget, because the layout asks about
        // widths the button does not have yet. The style then tells how much of it is left beside
        // the indicator.
        option.rect = QRect(0, 0, width, height());
        const int room = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this).width();
        // In a width that the indicator alone uses up there is nothing to wrap to, so the label
        // comes back unbroken.
        if (room <= 0) return text();
        QTextLayout layout(text(), font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            // A space at a break belongs to the line it ends; trimming keeps it out of the
            // measured width and off the start of a line.
            lines << text().mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines.join(QLatin1Char('\n'));
    }
};

// A combo box that shows "Monthly" and "Weekly" for the view keys "monthly" and "weekly".
void bind_view_combo(TextVariable& var, QComboBox* combo) {
    combo->addItem(QStringLiteral("Monthly"), QStringLiteral("monthly"));
    combo->addItem(QStringLiteral("Weekly"), QStringLiteral("weekly"));
    // An unknown value gives -1 from `findData`, which leaves the box with nothing selected. The
    // box is the context of the connection to `written`, so that ends with the box; the variable
    // is captured by reference and must live as long as the box does.
    const auto show = [&var, combo] { combo->setCurrentIndex(combo->findData(var.get())); };
    show();
    QObject::connect(&var, &WindowVariable::written, combo, show);
    // `activated` comes from the user's choice and not from `setCurrentIndex`, so showing a value
    // does not write it again.
    QObject::connect(combo, &QComboBox::activated, &var,
                     [&var, combo](int index) { var.set(combo->itemData(index).toString()); });
}

// The launch's boxes over the window's dialogs.
class TabLaunchDialogs : public appcore::LaunchDialogs {
public:
    // Made on the stack in `run` and used while `prepare_import` is asking its questions. The
    // boxes of an import already running do not come through here but through `show_end_message`.
    TabLaunchDialogs(UiServices& ui, QWidget* parent) : ui_(ui), parent_(parent) {}
    bool ask_yes_no(const std::string& title, const std::string& text) override {
        return ui_.ask_yes_no(parent_, q(title), q(text));
    }
    void information(const std::string& title, const std::string& text) override {
        ui_.show_message(parent_, MessageKind::Information, q(title), q(text));
    }
    void warning(const std::string& title, const std::string& text) override {
        ui_.show_message(parent_, MessageKind::Warning, q(title), q(text));
    }

private:
    UiServices& ui_;
    QWidget* parent_;
};

// `label` points to a member of `Widgets`, not to a label, so the table can be a constant: the
// build stores the new label through it and `show_summary` finds the same label again.
struct CountColumn {
    const char* caption;
    const char* color;
    QLabel* MsProjectTab::Widgets::*label;
};

// The order is that of the columns from left to right and must also be that of the texts from
// `appcore::card_counts`, as `show_summary` pairs them by index. `card_counts` must not return
// more entries than this table has.
constexpr CountColumn kCounts[] = {
    {"Updated", "#1a6080", &MsProjectTab::Widgets::msp_stat_updated},   {"New", "#1a6b3a", &MsProjectTab::Widgets::msp_stat_new},
    {"Removed", "#7a1a1a", &MsProjectTab::Widgets::msp_stat_removed},   {"Deleted", "#555555", &MsProjectTab::Widgets::msp_stat_deleted},
    {"Inactive", "#555555", &MsProjectTab::Widgets::msp_stat_inactive}, {"Skipped", "#555555", &MsProjectTab::Widgets::msp_stat_skipped},
};

}  // namespace

// The build binds widgets to `app.vars` and runs the first rule pass, so the window's variables
// must exist before the tab is made.
MsProjectTab::MsProjectTab(RoadmapApp& app) : app_(app) {
    setObjectName(QStringLiteral("ms_project_tab"));
    _build_msp_tab();
}

// `show_summary` takes the card's date and time from this function, so a replacement decides what
// the header says. It must be callable by the time an import reports its summary.
void MsProjectTab::set_clock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

// Builds the column from top to bottom. The order of the steps matters beyond the look: listeners
// are connected once the widgets they change exist, and the rule pass runs after both. Widgets
// that come and go are made here but left out of their layouts until `show_in_stack` places them.
void MsProjectTab::_build_msp_tab() {
    WindowVariables& v = app_.vars;
    // One style object serves the tab's check boxes and radio buttons. `QWidget::setStyle` does
    // not take ownership, so the tab is made its parent to have it deleted.
    auto* indicator_style = new BrandIndicatorStyle;
    indicator_style->setParent(this);

    // 1. The scrolling column.
    ui_.body = scrolling_body(this, QStringLiteral("msp_body"));
    body_layout_ = new QVBoxLayout(ui_.body);
    body_layout_->setContentsMargins(16, 12, 16, 12);
    body_layout_->setSpacing(4);

    const auto style_choice = [&](QAbstractButton* button, int size) {
        button->setFont(ui_font(kFont, size));
        button->setStyle(indicator_style);
        button->setStyleSheet(QStringLiteral("color: #1a1a1a; background: transparent;"));
        // A label wider than the column is cut at its edge rather than widening the column.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    };
    const auto check_box = [&](const QString& text, BoolVariable& var, QWidget* parent) {
        auto* box = new QCheckBox(text, parent);
        style_choice(box, 14);
        bind(var, box);
        return box;
    };
    // The size policy set here replaces the one from `style_choice`, so the two calls must stay in
    // this order. `binding->add` comes at the end and checks the button if the variable already
    // holds its value.
    const auto radio = [&](const QString& text, RadioBinding* binding, const QString& value, QWidget* parent, int size) {
        auto* button = new WrappingRadioButton(text, parent);
        style_choice(button, size);
        // A label wider than the column wraps there instead.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        binding->add(button, value);
        return button;
    };
    const auto entry = [&](int size, int height, QWidget* parent) {
        auto* edit = new QLineEdit(parent);
        edit->setFont(ui_font(kFont, size));
        edit->setFixedHeight(height);
        edit->setStyleSheet(entry_style());
        return edit;
    };
    const auto browse_button = [&](int width, int height, int size, QWidget* parent) {
        auto* button = new QPushButton(QStringLiteral("Browse\u2026"), parent);
        button->setFont(ui_font(kFont, size));
        button->setFixedSize(width, height);
        button->setStyleSheet(button_style(BRAND));
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    const auto combo = [&](QWidget* parent) {
        auto* box = new BrandComboBox(parent);
        box->setEditable(false);
        box->setFont(ui_font(kFont, 13));
        box->setStyleSheet(combo_style());
        return box;
    };

    // 2. Action, the update options and the template file.
    body_layout_->addWidget(_labeled_separator(ui_.body, QStringLiteral("Action")));
    auto* mode_radios = new RadioBinding(v.msp_mode, this);
    body_layout_->addWidget(radio(QStringLiteral("Create New Template"), mode_radios, "create", ui_.body, 14), 0, Qt::AlignLeft);
    body_layout_->addWidget(radio(QStringLiteral("Update Existing Template"), mode_radios, "update", ui_.body, 14), 0,
                            Qt::AlignLeft);
    ui_.msp_update_opts = make_frame(ui_.body, QStringLiteral("#f0f0f0"), 6);
    ui_.msp_update_opts->setObjectName(QStringLiteral("filled_frame"));
    auto* update_layout = new QVBoxLayout(ui_.msp_update_opts);
    update_layout->setContentsMargins(10, 4, 10, 4);
    update_layout->setSpacing(4);
    ui_.msp_cb_remap = check_box(QStringLiteral("Remap Dependencies from Project Plan"), v.msp_remap_deps, ui_.msp_update_opts);
    // The doubled ampersand shows as one "&"; a single one would mark the next character as the
    // keyboard shortcut.
    ui_.msp_cb_dates = check_box(QStringLiteral("Update Dates, % Complete && Critical Only"), v.msp_dates_only, ui_.msp_update_opts);
    update_layout->addWidget(ui_.msp_cb_remap, 0, Qt::AlignLeft);
    update_layout->addWidget(ui_.msp_cb_dates, 0, Qt::AlignLeft);
    auto* file_row = make_frame(ui_.msp_update_opts);
    auto* file_layout = new QHBoxLayout(file_row);
    file_layout->setContentsMargins(0, 0, 0, 0);
    file_layout->setSpacing(0);
    ui_.msp_file_label = make_label(QStringLiteral("Template File"), 13, "#444444", file_row);
    ui_.msp_file_label->setFixedWidth(90);
    ui_.msp_out_entry = entry(13, 32, file_row);
    // Not bound to a variable and not meant for typing: the path is chosen with Browse, kept in
    // its variable, and put here by `show_path`.
    ui_.msp_out_entry->setEnabled(false);
    ui_.msp_out_browse_btn = browse_button(85, 32, 13, file_row);
    file_layout->addWidget(ui_.msp_file_label);
    file_layout->addWidget(ui_.msp_out_entry, 1);
    file_layout->addSpacing(6);
    file_layout->addWidget(ui_.msp_out_browse_btn);
    update_layout->addWidget(file_row);
    body_layout_->addWidget(ui_.msp_update_opts);
    connect(ui_.msp_out_browse_btn, &QPushButton::clicked, this, [this] { browse_template(); });

    // 3. Project source, its input modes, the roadmap-name row and the source file.
    body_layout_->addWidget(_labeled_separator(ui_.body, QStringLiteral("Project Source")));
    auto* source_radios = new RadioBinding(v.msp_source, this);
    body_layout_->addWidget(radio(QStringLiteral("MPP File  (.mpp \u2014 opens in background)"), source_radios, "mpp",
                                  ui_.body, 14),
                            0, Qt::AlignLeft);
    body_layout_->addWidget(radio(QStringLiteral("Active MS Project  (reads currently open project)"), source_radios,
                                  "active", ui_.body, 14),
                            0, Qt::AlignLeft);
    ui_.active_sub = make_frame(ui_.body);
    active_sub_layout_ = new QVBoxLayout(ui_.active_sub);
    active_sub_layout_->setContentsMargins(28, 0, 0, 0);
    active_sub_layout_->setSpacing(4);
    auto* input_radios = new RadioBinding(v.msp_input_mode, this);
    ui_.msp_rb_tagged = radio(QStringLiteral("Tag-Based  (uses Roadmap Tags Text field)"), input_radios, "tagged",
                          ui_.active_sub, 13);
    ui_.msp_rb_sel_create = radio(QStringLiteral("Active Selection  (uses currently selected tasks)"), input_radios,
                              "selection", ui_.active_sub, 13);
    ui_.msp_rb_sel_update = radio(QStringLiteral("Active Selection \u2014 Update Template  (no selection needed)"),
                              input_radios, "sel_update", ui_.active_sub, 13);
    ui_.msp_rb_sel_add = radio(QStringLiteral("Active Selection \u2014 Add New Tasks  (select new tasks in MS Project first)"),
                           input_radios, "sel_add", ui_.active_sub, 13);
    for (QRadioButton* b : {ui_.msp_rb_tagged, ui_.msp_rb_sel_create, ui_.msp_rb_sel_update, ui_.msp_rb_sel_add}) b->setEnabled(false);
    active_sub_layout_->addWidget(ui_.msp_rb_tagged, 0, Qt::AlignLeft);
    active_sub_layout_->addWidget(ui_.msp_rb_sel_create, 0, Qt::AlignLeft);
    // These two are not in the layout yet. The explicit `hide` is what lets `show_in_stack`
    // recognise them later: a widget not hidden counts as already placed, would not be inserted,
    // and would be drawn at the frame's corner. The same holds for `msp_sel_note`,
    // `msp_active_note` and the two result cards.
    ui_.msp_rb_sel_update->hide();
    ui_.msp_rb_sel_add->hide();
    ui_.msp_sel_note = make_note({}, 12, "gray50", 430, ui_.active_sub);
    ui_.msp_sel_note->setContentsMargins(0, 2, 0, 4);
    ui_.msp_sel_note->hide();
    body_layout_->addWidget(ui_.active_sub);

    ui_.msp_roadmap_name_frame = make_frame(ui_.body);
    // Closed, the row shrinks to 1 px instead of being hidden, so it keeps its slot between the
    // input modes and the XML button; `show_in_stack` would bring it back at the bottom of the
    // column. The rule pass switches it between 1 and 36 px and shows or hides its contents.
    ui_.msp_roadmap_name_frame->setFixedHeight(1);
    auto* name_layout = new QHBoxLayout(ui_.msp_roadmap_name_frame);
    name_layout->setContentsMargins(28, 0, 0, 0);
    name_layout->setSpacing(8);
    ui_.msp_rn_label = make_label(QStringLiteral("Roadmap Name:"), 13, "#444444", ui_.msp_roadmap_name_frame);
    ui_.msp_roadmap_name_entry = entry(13, 30, ui_.msp_roadmap_name_frame);
    ui_.msp_roadmap_name_entry->setPlaceholderText(QStringLiteral("Pre-populated from project name\u2026"));
    bind(v.msp_roadmap_name, ui_.msp_roadmap_name_entry);
    ui_.msp_roadmap_name_entry->setEnabled(false);
    name_layout->addWidget(ui_.msp_rn_label);
    name_layout->addWidget(ui_.msp_roadmap_name_entry, 1);
    ui_.msp_rn_label->hide();
    ui_.msp_roadmap_name_entry->hide();
    body_layout_->addWidget(ui_.msp_roadmap_name_frame);

    // Belongs to the same binding as the two source buttons above, but is added here so that the
    // input modes and the roadmap name stand directly under "Active MS Project", to which they are
    // indented.
    body_layout_->addWidget(radio(QStringLiteral("XML File  (.xml export from MS Project)"), source_radios, "xml", ui_.body, 14),
                            0, Qt::AlignLeft);
    auto* src_file_row = make_frame(ui_.body);
    auto* src_layout = new QHBoxLayout(src_file_row);
    src_layout->setContentsMargins(0, 0, 0, 0);
    src_layout->setSpacing(0);
    ui_.msp_src_entry = entry(14, 34, src_file_row);
    ui_.msp_src_entry->setEnabled(false);
    ui_.msp_src_browse_btn = browse_button(90, 34, 14, src_file_row);
    src_layout->addWidget(ui_.msp_src_entry, 1);
    src_layout->addSpacing(6);
    src_layout->addWidget(ui_.msp_src_browse_btn);
    body_layout_->addWidget(src_file_row);
    connect(ui_.msp_src_browse_btn, &QPushButton::clicked, this, [this] { browse_source(); });
    ui_.msp_active_note = make_note(q(appcore::kActiveProjectNote), 12, "gray60", 460, ui_.body);
    ui_.msp_active_note->setContentsMargins(0, 2, 0, 6);
    ui_.msp_active_note->hide();

    // 4. Field mapping; then the field offset listens to the tag field.
    body_layout_->addWidget(_labeled_separator(ui_.body, QStringLiteral("MS Project Field Mapping")));
    auto* fields_row = make_frame(ui_.body);
    auto* fields_layout = new QHBoxLayout(fields_row);
    fields_layout->setContentsMargins(0, 0, 0, 0);
    fields_layout->setSpacing(8);
    const std::pair<const char*, TextVariable*> field_columns[] = {
        {"Roadmap Tags", &v.msp_flag_field}, {"Swimlane/Child", &v.msp_swimlane_field}, {"Alternate Name", &v.msp_name_field}};
    for (const auto& [caption, var] : field_columns) {
        auto* column = make_frame(fields_row);
        auto* column_layout = new QVBoxLayout(column);
        column_layout->setContentsMargins(0, 0, 0, 0);
        column_layout->setSpacing(2);
        column_layout->addWidget(make_label(QString::fromLatin1(caption), 13, "#444444", column));
        QComboBox* box = combo(column);
        // The names go in before the binding, so the variable's value has an entry to match when
        // the two are joined.
        for (const std::string& name : msproject::text_field_names()) box->addItem(q(name));
        box->setFixedHeight(32);
        bind(*var, box);
        column_layout->addWidget(box);
        ui_.field_map_widgets.push_back(box);
        fields_layout->addWidget(column, 1);
    }
    body_layout_->addWidget(fields_row);
    // The handler writes the other two fields and not this one, so it does not set itself off
    // again.
    connect(&v.msp_flag_field, &WindowVariable::written, this, [this] { _auto_offset(); });

    // 5. Options; generate-after and its view.
    body_layout_->addWidget(_labeled_separator(ui_.body, QStringLiteral("Options")));
    ui_.msp_cb_include_deps = check_box(QStringLiteral("Enable Dependency Mapping"), v.msp_include_deps, ui_.body);
    body_layout_->addWidget(ui_.msp_cb_include_deps, 0, Qt::AlignLeft);
    auto* gen_after_frame = make_frame(ui_.body);
    auto* gen_layout = new QHBoxLayout(gen_after_frame);
    gen_layout->setContentsMargins(0, 0, 0, 0);
    gen_layout->setSpacing(0);
    ui_.msp_gen_after_cb = check_box(QStringLiteral("Generate Roadmap after completing"), v.msp_gen_after, gen_after_frame);
    // Replaces the Ignored width from `style_choice`: in this row the check box should take the
    // width of its own label, with the view choice right beside it and the stretch taking the
    // rest.
    ui_.msp_gen_after_cb->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui_.msp_gen_view_combo = combo(gen_after_frame);
    ui_.msp_gen_view_combo->setFixedSize(110, 30);
    bind_view_combo(v.msp_gen_view_mode, ui_.msp_gen_view_combo);
    ui_.msp_gen_view_combo->setEnabled(false);
    gen_layout->addWidget(ui_.msp_gen_after_cb);
    gen_layout->addSpacing(10);
    gen_layout->addWidget(ui_.msp_gen_view_combo);
    gen_layout->addStretch(1);
    body_layout_->addWidget(gen_after_frame);
    connect(&v.msp_gen_after, &WindowVariable::written, this, [this] { _toggle_gen_after(); });
    // Connecting does not report the present value, so the handler is called once to bring the
    // view choice in line with it.
    _toggle_gen_after();

    // 6. The dependency-mapping switch follows the action.
    connect(&v.msp_mode, &WindowVariable::written, this, [this] { _toggle_dep_mutual(); });

    // 7. The push, the status line and Run.
    body_layout_->addWidget(check_box(QStringLiteral("Apply current Configuration settings to template"),
                                      v.msp_push_config, ui_.body),
                            0, Qt::AlignLeft);
    ui_.msp_status_lbl = make_note({}, 12, "gray50", 460, ui_.body);
    body_layout_->addWidget(ui_.msp_status_lbl);
    ui_.msp_run_btn = new QPushButton(QStringLiteral("Run"), ui_.body);
    ui_.msp_run_btn->setFont(ui_font(kFont, 15, true));
    ui_.msp_run_btn->setFixedHeight(40);
    ui_.msp_run_btn->setStyleSheet(button_style(BRAND));
    ui_.msp_run_btn->setCursor(Qt::PointingHandCursor);
    body_layout_->addWidget(ui_.msp_run_btn);
    connect(ui_.msp_run_btn, &QPushButton::clicked, this, [this] { run_from_ui(); });
    // Must stay the last item of the column: `show_in_stack` looks for a spacer in that place and
    // inserts before it. A widget added after it with `addWidget` would be pushed to the bottom of
    // the page, and later ones would follow it there.
    body_layout_->addStretch(1);

    // 8. The rule pass listens to the source, the action and the input mode.
    for (TextVariable* var : {&v.msp_source, &v.msp_mode, &v.msp_input_mode}) {
        connect(var, &WindowVariable::written, this, [this] { _refresh_msp_ui(); });
    }
    // The first pass, as no variable has been written since the listeners were connected. It comes
    // after them so that a correction of the input mode made during the pass gets a pass of its
    // own. The widgets it touches exist by now; the results card is not among them and can follow.
    _refresh_msp_ui();

    // 9. The results card, built hidden.
    ui_.msp_results_card = make_frame(ui_.body, QStringLiteral("#eef6fb"), 8);
    card_layout_ = new QVBoxLayout(ui_.msp_results_card);
    // The bottom margin is 0 because `msp_out_label` brings 10 px of its own.
    card_layout_->setContentsMargins(12, 10, 12, 0);
    card_layout_->setSpacing(0);
    ui_.msp_card_header = make_note({}, 13, BRAND, 440, ui_.msp_results_card);
    ui_.msp_card_header->setFont(ui_font(kFont, 13, true));
    card_layout_->addWidget(ui_.msp_card_header);
    ui_.msp_summary_card = make_frame(ui_.msp_results_card);
    auto* summary_layout = new QVBoxLayout(ui_.msp_summary_card);
    summary_layout->setContentsMargins(0, 0, 0, 6);
    auto* stat_row = make_frame(ui_.msp_summary_card);
    auto* stat_layout = new QHBoxLayout(stat_row);
    stat_layout->setContentsMargins(0, 0, 0, 0);
    for (const CountColumn& count : kCounts) {
        auto* column = make_frame(stat_row);
        auto* column_layout = new QVBoxLayout(column);
        column_layout->setContentsMargins(0, 0, 0, 0);
        column_layout->setSpacing(0);
        QLabel* number = make_label(QStringLiteral("0"), 20, count.color, column, true);
        QLabel* caption = make_label(QString::fromLatin1(count.caption), 11, "gray50", column);
        number->setAlignment(Qt::AlignCenter);
        caption->setAlignment(Qt::AlignCenter);
        column_layout->addWidget(number);
        column_layout->addWidget(caption);
        // Reads as `ui_.*(count.label)`: the new number label is stored in the member of `ui_`
        // that the table names, where `show_summary` finds it.
        ui_.*count.label = number;
        stat_layout->addWidget(column, 1);
    }
    summary_layout->addWidget(stat_row);
    // Not added to the card's layout, which holds the header and `msp_out_label`. The first
    // summary inserts it at position 2, below both.
    ui_.msp_summary_card->hide();
    ui_.msp_out_label = make_note({}, 12, "gray50", 440, ui_.msp_results_card);
    ui_.msp_out_label->setContentsMargins(0, 0, 0, 10);
    card_layout_->addWidget(ui_.msp_out_label);
    ui_.msp_results_card->hide();
}

// Runs on a write of the tag field and proposes the two fields that go with it, replacing what was
// chosen there. A tag field without a proposal leaves them as they are. The user can still change
// either afterwards, until the tag field is written again.
void MsProjectTab::_auto_offset() {
    WindowVariables& v = app_.vars;
    const auto fields = msproject::auto_offset(s(v.msp_flag_field.get()));
    if (!fields) return;
    v.msp_swimlane_field.set(q(fields->swimlane));
    v.msp_name_field.set(q(fields->name));
}

void MsProjectTab::_toggle_gen_after() { ui_.msp_gen_view_combo->setEnabled(app_.vars.msp_gen_after.get()); }

void MsProjectTab::_toggle_dep_mutual() {
    ui_.msp_cb_include_deps->setEnabled(appcore::include_deps_enabled(s(app_.vars.msp_mode.get())));
}

// Sets the placeholder on each call, so one from an earlier state does not linger; it shows when
// the path is empty. The cursor goes to the start because `setText` leaves it at the end, and a
// long path would then show its tail instead of its beginning.
void MsProjectTab::show_path(QLineEdit* entry, const QString& path, const QString& placeholder) {
    entry->setPlaceholderText(placeholder);
    entry->setText(shown_path(path));
    entry->setCursorPosition(0);
}

// The one place where source, action and input mode decide the state of the widgets. The three
// values go to `appcore::msp_tab_outcome`, and the rest applies its answer without further rules,
// so a new rule belongs there. It runs in full on a write of one of the three and can be repeated
// without harm, since widgets already shown stay where they are.
void MsProjectTab::_refresh_msp_ui() {
    WindowVariables& v = app_.vars;
    const appcore::MspTabOutcome o =
        appcore::msp_tab_outcome(s(v.msp_source.get()), s(v.msp_mode.get()), s(v.msp_input_mode.get()));
    // A correction is itself a write, whose own pass shows the corrected combination.
    if (q(o.input_mode) != v.msp_input_mode.get()) v.msp_input_mode.set(q(o.input_mode));

    ui_.msp_src_browse_btn->setEnabled(o.source_browse_enabled);
    ui_.msp_src_browse_btn->setStyleSheet(button_style(o.source_browse_enabled ? BRAND : "gray70"));
    // With no path to show, the entry is emptied and its placeholder speaks instead. The variables
    // keep their paths, so going back to a file source brings its path back.
    if (o.source_entry == ShownPath::none) {
        show_path(ui_.msp_src_entry, {}, q(appcore::kActiveSourcePlaceholder));
    } else {
        show_path(ui_.msp_src_entry, o.source_entry == ShownPath::xml ? v.msp_xml_path.get() : v.msp_mpp_path.get());
    }
    if (o.active_note_shown) {
        show_in_stack(body_layout_, ui_.msp_active_note);
    } else {
        ui_.msp_active_note->hide();
    }

    for (QRadioButton* b : {ui_.msp_rb_tagged, ui_.msp_rb_sel_create, ui_.msp_rb_sel_update, ui_.msp_rb_sel_add}) {
        b->setEnabled(o.input_modes_enabled);
    }
    if (o.selection_shown) {
        show_in_stack(active_sub_layout_, ui_.msp_rb_sel_create, Qt::AlignLeft);
    } else {
        ui_.msp_rb_sel_create->hide();
    }
    if (o.sel_update_add_shown) {
        // These two are shown and hidden together, so the order of the two calls is their order in
        // the stack.
        show_in_stack(active_sub_layout_, ui_.msp_rb_sel_update, Qt::AlignLeft);
        show_in_stack(active_sub_layout_, ui_.msp_rb_sel_add, Qt::AlignLeft);
    } else {
        ui_.msp_rb_sel_update->hide();
        ui_.msp_rb_sel_add->hide();
    }

    ui_.msp_roadmap_name_frame->setFixedHeight(o.roadmap_name_open ? 36 : 1);
    ui_.msp_rn_label->setVisible(o.roadmap_name_open);
    ui_.msp_roadmap_name_entry->setVisible(o.roadmap_name_open);
    ui_.msp_roadmap_name_entry->setEnabled(o.roadmap_name_open);

    if (o.sel_note.empty()) {
        ui_.msp_sel_note->hide();
    } else {
        ui_.msp_sel_note->setText(q(o.sel_note));
        show_in_stack(active_sub_layout_, ui_.msp_sel_note);
    }

    ui_.msp_cb_remap->setEnabled(o.remap_enabled);
    ui_.msp_cb_dates->setEnabled(o.dates_enabled);
    // Writes just the forced value: when the force ends, the option stays on until something else
    // changes it. `msp_dates_only` is not one of the variables this pass listens to, so the write
    // starts no further pass.
    if (o.dates_forced) v.msp_dates_only.set(true);
    // A true `fields_readonly` enables the boxes and a false one greys them out. They are not
    // editable, so an enabled box offers its list and takes no typing.
    for (QComboBox* box : ui_.field_map_widgets) box->setEnabled(o.fields_readonly);

    ui_.msp_file_label->setText(q(o.file_label));
    // One entry serves two variables: the template to update and the new one to create each keep
    // their own path, and switching the action shows the other without losing the first.
    show_path(ui_.msp_out_entry, o.template_entry == ShownPath::upd ? v.msp_upd_path.get() : v.msp_out_path.get());
}

// Copies the variables into plain values that appcore can use without the window. Both
// `save_state` and `run` start from this copy, so a new option has to be added here to be saved or
// to reach an import. Changing the copy does not touch the variables.
appcore::MspTabState MsProjectTab::current_state() const {
    const WindowVariables& v = app_.vars;
    appcore::MspTabState t;
    t.msp_flag_field = s(v.msp_flag_field.get());
    t.msp_swimlane_field = s(v.msp_swimlane_field.get());
    t.msp_name_field = s(v.msp_name_field.get());
    t.msp_mode = s(v.msp_mode.get());
    t.msp_include_deps = v.msp_include_deps.get();
    t.msp_source = s(v.msp_source.get());
    t.msp_input_mode = s(v.msp_input_mode.get());
    t.msp_roadmap_name = s(v.msp_roadmap_name.get());
    t.msp_gen_after = v.msp_gen_after.get();
    t.msp_gen_view_mode = s(v.msp_gen_view_mode.get());
    t.msp_push_config = v.msp_push_config.get();
    t.msp_mpp_path = s(v.msp_mpp_path.get());
    t.msp_remap_deps = v.msp_remap_deps.get();
    t.msp_dates_only = v.msp_dates_only.get();
    t.msp_xml_path = s(v.msp_xml_path.get());
    t.msp_out_path = s(v.msp_out_path.get());
    t.msp_upd_path = s(v.msp_upd_path.get());
    return t;
}

msproject::ConfigTabValues MsProjectTab::config_values() const { return config_tab_values(app_.vars); }

// Reads the stored settings, lets `appcore::msp_restore_writes` turn them into writes, and carries
// these out through the variables, so bindings and rule passes react as they do to a user's
// choice.
void MsProjectTab::load_saved_state() {
    WindowVariables& v = app_.vars;
    const LoadedSettings loaded = app_.context().settings.load_values(appcore::msp_setting_names());
    const std::map<std::string, std::string> stored(loaded.begin(), loaded.end());
    std::map<std::string, WindowVariable*> by_name;
    for (WindowVariable* var : v.all()) by_name[s(var->name())] = var;

    // The order of the writes matters because listeners run in between. A write of
    // `msp_flag_field` makes `_auto_offset` replace the swimlane and name fields, so their saved
    // values survive only if they are written after it.
    for (const appcore::SettingWrite& write : appcore::msp_restore_writes(stored)) {
        // `at` throws for a name that no window variable has, so the names in the writes must
        // match those of the variables exactly.
        WindowVariable* var = by_name.at(write.name);
        if (const bool* on = std::get_if<bool>(&write.value)) {
            // The kind of value decides the cast, unchecked: a bool must belong to a BoolVariable
            // and a text to a TextVariable.
            static_cast<BoolVariable*>(var)->set(*on);
            continue;
        }
        const QString text = q(std::get<std::string>(write.value));
        static_cast<TextVariable*>(var)->set(text);
        // The paths have no listeners: the restore shows each one where it belongs now.
        if ((write.name == "msp_mpp_path" && v.msp_source.get() == "mpp") ||
            (write.name == "msp_xml_path" && v.msp_source.get() == "xml")) {
            // With source "mpp", a restored `msp_xml_path` goes into its variable and is not
            // shown. If the source is written after the paths, its own rule pass shows the right
            // one, so either order ends with the same entry.
            show_path(ui_.msp_src_entry, text);
        } else if ((write.name == "msp_out_path" && v.msp_mode.get() == "create") ||
                   (write.name == "msp_upd_path" && v.msp_mode.get() == "update")) {
            show_path(ui_.msp_out_entry, text);
        }
    }
}

// Passes the values to the settings in one call, with the names and texts that
// `appcore::msp_saved_values` gives them. `run` calls this at the start of a launch.
void MsProjectTab::save_state() {
    SettingValues values;
    for (auto& [name, text] : appcore::msp_saved_values(current_state())) values.emplace_back(name, text);
    app_.context().settings.save_values(values);
}

// The source is read once, before the dialog opens, so the path goes to the variable the dialog
// was opened for. Any source other than a file returns without a dialog, and a cancelled dialog
// leaves variable and entry as they were.
void MsProjectTab::browse_source() {
    WindowVariables& v = app_.vars;
    const QString source = v.msp_source.get();
    std::optional<std::filesystem::path> chosen;
    if (source == "xml") {
        chosen = app_.context().ui.choose_open_file(this, QStringLiteral("Select MS Project XML File"),
                                                     {QStringLiteral("XML files (*.xml)"), QStringLiteral("All files (*.*)")});
    } else if (source == "mpp") {
        chosen = app_.context().ui.choose_open_file(
            this, QStringLiteral("Select MS Project MPP File"),
            {QStringLiteral("MS Project files (*.mpp)"), QStringLiteral("All files (*.*)")});
    } else {
        return;
    }
    if (!chosen || chosen->empty()) return;
    const QString path = path_text(*chosen);
    (source == "xml" ? v.msp_xml_path : v.msp_mpp_path).set(path);
    // Shown by hand because a write of a path variable starts no rule pass.
    show_path(ui_.msp_src_entry, path);
}

// Creating asks where to save and updating asks for a file that exists; the answer goes to a
// separate variable for each. Cancelling changes nothing.
void MsProjectTab::browse_template() {
    WindowVariables& v = app_.vars;
    const QStringList excel = {QStringLiteral("Excel files (*.xlsx)")};
    const bool create = v.msp_mode.get() == "create";
    std::optional<std::filesystem::path> chosen =
        create ? app_.context().ui.choose_save_file(this, QStringLiteral("Save New Template As"), excel)
               : app_.context().ui.choose_open_file(this, QStringLiteral("Select Existing Template"), excel);
    if (!chosen || chosen->empty()) return;
    // A new file named without an extension gets one, so "Plan" becomes "Plan.xlsx"; a name that
    // has an extension is kept as typed. An opened template is taken as chosen.
    if (create && !chosen->has_extension()) *chosen += ".xlsx";
    const QString path = path_text(*chosen);
    (create ? v.msp_out_path : v.msp_upd_path).set(path);
    show_path(ui_.msp_out_entry, path);
}

// Once `hold_status` has been called this does nothing, so progress lines from an import still
// running cannot replace the held note.
void MsProjectTab::set_status(const QString& msg) {
    if (!status_held_) ui_.msp_status_lbl->setText(msg);
}

// Writes the label directly instead of through `set_status`, so a second hold can replace the
// first. The label is near the bottom of the scrolling column, hence the scroll.
void MsProjectTab::hold_status(const QString& msg) {
    status_held_ = true;
    ui_.msp_status_lbl->setText(msg);
    scroll_into_view(ui_.msp_status_lbl);
}

// Fills the results card from an import's counts, places it at the end of the column and grows the
// window to fit. Later imports reuse the same card: its texts are replaced and it stays where it
// is.
void MsProjectTab::show_summary(const msproject::ImportStats& stats, msproject::ImportMode mode,
                                     const QString& filename) {
    // Read once, so the date and the time in the header belong to the same moment even around
    // midnight.
    const QDateTime now = clock_();
    const QDate day = now.date();
    const tmpl::Date date{std::chrono::year{day.year()}, std::chrono::month{static_cast<unsigned>(day.month())},
                          std::chrono::day{static_cast<unsigned>(day.day())}};
    // The selection's imports name the whole path.
    ui_.msp_card_header->setText(q(appcore::card_header(mode, s(shown_path(filename)), date, now.time().hour(),
                                                      now.time().minute(), app_.context().dates.system_date_fmt())));
    const auto counts = appcore::card_counts(stats, mode);
    // Pairs the texts with the columns by position; a column beyond the last text would keep what
    // it showed before.
    for (std::size_t i = 0; i < counts.size(); ++i) (ui_.*kCounts[i].label)->setText(q(counts[i]));
    show_in_stack(card_layout_, ui_.msp_summary_card);
    show_in_stack(body_layout_, ui_.msp_results_card);

    // The height is worked out from the tab's own height and the mode, not from the window's
    // present height, so a second summary does not add to the growth of the first.
    app_.set_window_height(
        appcore::card_window_height(RoadmapApp::tab_height(QStringLiteral("MS Project")), mode));
    // On a screen too low for the grown window the card lies below the visible page.
    scroll_into_view(ui_.msp_results_card);
}

void MsProjectTab::run_from_ui() { run(app_.vars.msp_mode.get()); }

// Launches an import: the choices are saved, copied and checked by `prepare_import`, and the
// import then reports back through the callbacks set up below. A call during a running import
// returns at once and changes nothing. `mode` is passed on by itself beside the copied state, so a
// caller can name the action directly.
void MsProjectTab::run(const QString& mode) {
    if (app_.imports().busy()) return;
    // Saved before the checks, so the choices are kept even when the launch is refused or the user
    // answers no.
    save_state();
    TabLaunchDialogs dialogs(app_.context().ui, this);
    // The import's texts name its files as the system writes them.
    appcore::MspTabState state = current_state();
    // Rewrites the paths in the copy; the variables keep their own form.
    for (std::string* path : {&state.msp_mpp_path, &state.msp_xml_path, &state.msp_out_path, &state.msp_upd_path}) {
        *path = s(shown_path(q(*path)));
    }
    // Any questions and warnings appear during this call. The callback switches "dates only" on in
    // the variable, so the check box shows it too; `state` was copied earlier and does not follow
    // that write.
    const std::optional<msproject::ImportOptions> options = appcore::prepare_import(
        s(mode), state, config_values(), dialogs, [this] { app_.vars.msp_dates_only.set(true); });
    // Without options there is no import. Returning before the lines below leaves the Run button
    // enabled and the last status text in place.
    if (!options) return;
    set_status(QString());
    // Enabled again by the last callback given to `start`, so this line must stay behind the
    // return above, or a refused launch would leave the button disabled.
    ui_.msp_run_btn->setEnabled(false);

    // The runner calls these on the UI thread, in the order the import made them.
    msproject::ImportReport report;
    // The callbacks below hold `this`, so the tab has to outlive the import. The status goes
    // through `set_status` and so respects a held note.
    report.status = [this](const std::string& text) { set_status(q(text)); };
    report.summary = [this](const msproject::ImportStats& stats, msproject::ImportMode m, const std::string& name) {
        show_summary(stats, m, q(name));
    };
    // The run's boxes wait while a dialog is open (a file dialog of Browse), as the
    // generation's do.
    const auto box = [this](MessageKind kind) {
        // Captures `kind` by value because the returned function is called long after `box` and
        // its parameter are gone.
        return [this, kind](const std::string& title, const std::string& text) {
            show_end_message(app_.context().ui, this, kind, q(title), q(text));
        };
    };
    report.warning_box = box(MessageKind::Warning);
    report.error_box = box(MessageKind::Error);
    report.info_box = box(MessageKind::Information);
    // Hands the template to the generation along with the import's warnings, name and mode. An
    // import of the active selection takes the simpler way through `generate_selection` below,
    // which passes just the path and the view.
    report.generate_after = [this](const std::string& path, tmpl::ViewMode view,
                                   const std::vector<std::string>& warnings, const std::string& name,
                                   msproject::ImportMode m) {
        app_.generation().generate_after_import(q(path), view, warnings, q(name), m);
    };
    // Goes through the variable, so the bound entry shows the name and the next save includes it.
    report.roadmap_name = [this](const std::string& name) { app_.vars.msp_roadmap_name.set(q(name)); };
    report.generate_selection = [this](const std::string& path, tmpl::ViewMode view) {
        app_.generation().generate_after_selection(q(path), view);
    };
    // The report is moved, so nothing may be added to it after this call.
    app_.imports().start(*options, std::move(report), [this] { ui_.msp_run_btn->setEnabled(true); });
}

}  // namespace velvane::app
