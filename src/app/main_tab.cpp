// The "Main" tab.
#include "app/main_tab.h"

#include "app/app_setup.h"
#include "app/colors.h"
#include "app/configuration_tab.h"
#include "app/generation_controller.h"
#include "app/roadmap_app.h"
#include "app/settings_store.h"
#include "app/shell_widgets.h"
#include "app/tab_styles.h"
#include "app/text_conversions.h"
#include "app/ui_services.h"

#include "appcore/main_state.h"
#include "appcore/sheet_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velvane::app {

namespace {

// Width in pixels to which build narrows the status text by way of side margins.
constexpr int kStatusWrap = 460;

// Shorthand for the style strings here. In show_status a parameter of the same name hides it, so
// that method calls style_color directly.
QString color(const char* text) { return style_color(text); }


// The checked and unchecked circles have the same outer size, so nothing shifts on a click: 14 + 2
// × 1 = 16 px unchecked, 8 + 2 × 4 = 16 px checked. The radius of 8 is half of that, which keeps
// the shape round. A change to one width or border needs the matching change in the other rule.
QString radio_style() {
    return QStringLiteral(
               "QRadioButton { color: #1a1a1a; spacing: 6px; }"
               "QRadioButton::indicator { width: 14px; height: 14px; border: 1px solid %1; border-radius: 8px;"
               " background: white; }"
               "QRadioButton::indicator:hover { border-color: %3; }"
               "QRadioButton::indicator:checked { border: 4px solid %2; width: 8px; height: 8px; }"
               "QRadioButton::indicator:checked:hover { border-color: %3; }"
               "QRadioButton::indicator:disabled { border-color: #c8c8c8; background: #eeeeee; }"
               "QRadioButton:disabled { color: #9a9a9a; }")
        .arg(color("gray60"), QString::fromLatin1(BRAND), QString::fromLatin1(BRAND_DARK));
}

QLabel* heading(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font(QStringLiteral("Segoe UI"), 14, true));
    label->setStyleSheet(QStringLiteral("color: #1a1a1a; background: transparent;"));
    return label;
}

// A radio button showing whether `var` holds `value`; a click writes `value`.
QRadioButton* radio_button(QWidget* parent, const QString& text, TextVariable& var, const QString& value) {
    auto* button = new QRadioButton(text, parent);
    button->setFont(ui_font(QStringLiteral("Segoe UI"), 13));
    button->setStyleSheet(radio_style());
    // Exclusivity comes from the shared variable: each button compares it with its own value. With
    // Qt's own exclusivity on, the checked button could not be unchecked by code, and a variable
    // value that fits no button would leave the old one marked.
    button->setAutoExclusive(false);
    const auto show = [&var, button, value] { button->setChecked(var.get() == value); };
    show();
    // The button is the context object, so the connection ends with it. The lambda holds `var` by
    // reference.
    QObject::connect(&var, &WindowVariable::written, button, show);
    // Listens to clicked, which setChecked does not emit, so showing a value never writes it back
    // to the variable.
    QObject::connect(button, &QRadioButton::clicked, &var, [&var, button, value] {
        var.set(value);
        // A click on the button already chosen has just toggled it off, as it is not
        // auto-exclusive. This puts the mark back whether or not writing an unchanged value is
        // reported.
        button->setChecked(true);
    });
    return button;
}

}  // namespace

// ---- view-mode cards

ModeCard::ModeCard(QWidget* parent, QString value, const QString& title, const QString& description)
    : QFrame(parent), value_(std::move(value)) {
    // Must be set before the first set_selected, which builds its style selector from this name,
    // for example "mode_card_weekly". The parameter was moved into value_, so only value_ may be
    // read here.
    setObjectName(QStringLiteral("mode_card_") + value_);
    setCursor(Qt::PointingHandCursor);
    // Lets the card take the focus by Tab and by click; without it keyPressEvent would get no
    // keys.
    setFocusPolicy(Qt::StrongFocus);
    auto* inner = new QVBoxLayout(this);
    inner->setContentsMargins(12, 10, 12, 10);
    inner->setSpacing(0);
    radio_ = new QLabel(QStringLiteral("\u25CB"), this);
    radio_->setFont(ui_font(QStringLiteral("Segoe UI"), 16));
    auto* lbl = new QLabel(title, this);
    lbl->setFont(ui_font(QStringLiteral("Segoe UI"), 14, true));
    lbl->setStyleSheet(QStringLiteral("color: #1a1a1a; background: transparent; border: none;"));
    auto* dsc = new QLabel(description, this);
    dsc->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    dsc->setStyleSheet(QStringLiteral("color: #444444; background: transparent; border: none;"));
    dsc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* label : {radio_, lbl, dsc}) {
        // A press on a label goes on to the card.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(label, 0, Qt::AlignLeft);
    }
    // Gives the card its first border and colours. MainTab::update_card_styles marks the right
    // card once they have been made.
    set_selected(false);
}

// Changes the look and the flag only: it writes no variable, emits nothing and does not touch the
// other card. Keeping a single card marked is the work of MainTab::update_card_styles.
void ModeCard::set_selected(bool selected) {
    selected_ = selected;
    const QString border = selected ? QString::fromLatin1(BRAND) : style_color("gray70");
    // The selector names this one object because a QLabel is a QFrame too, and a plain QFrame rule
    // would also draw the border around the labels inside. A selected weekly card gets
    // "QFrame#mode_card_weekly" with a 2 px brand border, an unselected one 1 px in grey.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: %2px solid %3; border-radius: 8px; }")
                      .arg(objectName())
                      .arg(selected ? 2 : 1)
                      .arg(border));
    radio_->setText(selected ? QStringLiteral("\u25CF") : QStringLiteral("\u25CB"));
    radio_->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                              .arg(selected ? QString::fromLatin1(BRAND) : style_color("gray60")));
}

// Chooses on the press, not on the release, and only for the left button. The card does not mark
// itself; the signal leads to MainTab::select_mode, which restyles the cards.
void ModeCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit pressed(value_);
    QFrame::mousePressEvent(event);
}

void ModeCard::keyPressEvent(QKeyEvent* event) {
    // The keys handled here return without the base call, so the event stays accepted and does not
    // travel on to the scrolling page, which would move on an arrow key. Other keys go to the base
    // class, which lets the parent have them.
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
            emit pressed(value_);
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            // The card knows nothing of its neighbours; it reports a direction, and MainTab works
            // out which card that means.
            emit step(-1);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            emit step(1);
            return;
        default:
            QFrame::keyPressEvent(event);
    }
}

// ---- the tab

MainTab::MainTab(RoadmapApp& app) : app_(app) {
    setObjectName(QStringLiteral("main_tab"));
    // Reads the variables, the flags and the style images, so these have to exist before the tab
    // is made. The generation controller, which itself needs this tab, is fetched only when
    // Generate is clicked.
    build();
}

// Lays the page out from top to bottom. The controls that hold a choice are tied to window
// variables, and take_request and save_state read those variables, not the widgets. Controls that
// other methods enable, fill or restyle later are kept in ui_.
void MainTab::build() {
    WindowVariables& v = app_.vars;
    // The page scrolls when the window is shorter than it (a low screen).
    auto* body = new QVBoxLayout(scrolling_body(this, QStringLiteral("main_body")));
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(0);

    body->addWidget(heading(this, QStringLiteral("Excel file")));
    body->addSpacing(4);
    auto* file_row = new QHBoxLayout();
    file_row->setSpacing(6);
    ui_.file_entry = new QLineEdit(this);
    ui_.file_entry->setObjectName(QStringLiteral("file_entry"));
    ui_.file_entry->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    ui_.file_entry->setFixedHeight(34);
    // The path cannot be typed: the entry only displays the variable, which take_workbook,
    // load_saved_state and the imports set.
    ui_.file_entry->setEnabled(false);
    bind_path(v.excel_path, ui_.file_entry);
    ui_.browse_btn = new QPushButton(QStringLiteral("Browse\u2026"), this);
    ui_.browse_btn->setObjectName(QStringLiteral("browse_btn"));
    ui_.browse_btn->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    ui_.browse_btn->setFixedSize(90, 34);
    ui_.browse_btn->setStyleSheet(brand_button_style());
    ui_.browse_btn->setCursor(Qt::PointingHandCursor);
    connect(ui_.browse_btn, &QPushButton::clicked, this, [this] { browse(); });
    file_row->addWidget(ui_.file_entry, 1);
    file_row->addWidget(ui_.browse_btn);
    body->addLayout(file_row);
    body->addSpacing(12);

    body->addWidget(heading(this, QStringLiteral("Sheet")));
    body->addSpacing(4);
    ui_.sheet_combo = new QComboBox(this);
    ui_.sheet_combo->setObjectName(QStringLiteral("sheet_combo"));
    ui_.sheet_combo->setFont(ui_font(QStringLiteral("Segoe UI"), 14));
    ui_.sheet_combo->setFixedHeight(34);
    ui_.sheet_combo->setEditable(false);
    // The single entry until populate_sheets fills the list from a workbook.
    ui_.sheet_combo->addItem(qtext(appcore::kAllSheets));
    ui_.sheet_combo->setStyleSheet(brand_combo_style(style_images_.arrow));
    bind(v.sheet_filter, ui_.sheet_combo);
    body->addWidget(ui_.sheet_combo);
    body->addSpacing(12);

    body->addWidget(heading(this, QStringLiteral("View mode")));
    body->addSpacing(6);
    auto* mode_frame = new QGridLayout();
    mode_frame->setHorizontalSpacing(6);
    mode_frame->setColumnStretch(0, 1);
    mode_frame->setColumnStretch(1, 1);
    // `value` is the word stored in the view_mode variable, saved with the settings and later
    // parsed by tmpl::parse_view_mode. A card with a word the parser does not know would make
    // start_generate refuse.
    const struct {
        const char* value;
        const char* title;
        const char* description;
    } cards[] = {{"monthly", "Monthly / quarterly", "Year + month or quarter rows\nBest for longer date ranges"},
                 {"weekly", "Weekly", "Day-by-day columns\nBest for short sprints"}};
    std::vector<ModeCard*> in_order;
    for (const auto& card : cards) {
        auto* made = new ModeCard(this, QString::fromLatin1(card.value), QString::fromUtf8(card.title),
                                  QString::fromUtf8(card.description));
        connect(made, &ModeCard::pressed, this, [this](const QString& value) { select_mode(value); });
        // The count of cards made so far is the column: 0 for monthly, 1 for weekly. The card is
        // therefore appended to in_order only after this line.
        mode_frame->addWidget(made, 0, static_cast<int>(in_order.size()));
        // Kept by value for update_card_styles, while in_order keeps the order on screen, which
        // the arrow keys need.
        ui_.mode_cards.emplace(made->value(), made);
        in_order.push_back(made);
    }
    // The arrow keys choose the card beside, as in a group of radio buttons, and take
    // the focus there; the first and the last card go no further.
    for (std::size_t i = 0; i < in_order.size(); ++i) {
        // The lambda copies in_order, because the vector is local to build and the keys are
        // pressed long after it has returned.
        connect(in_order[i], &ModeCard::step, this, [this, in_order, i](int by) {
            // Signed arithmetic, so that a step left from card 0 gives -1 and is caught below; an
            // unsigned index would wrap to a huge number. With two cards, a step right from card 1
            // gives 2, which is also turned away.
            const auto next = static_cast<std::ptrdiff_t>(i) + by;
            if (next < 0 || next >= static_cast<std::ptrdiff_t>(in_order.size())) return;
            ModeCard* card = in_order[static_cast<std::size_t>(next)];
            select_mode(card->value());
            card->setFocus(Qt::OtherFocusReason);
        });
    }
    // Runs after the loop because it goes through the finished cards and marks the one that
    // matches the variable's present value.
    update_card_styles();
    body->addLayout(mode_frame);
    body->addSpacing(12);

    ui_.auto_paginate_cb = check_box(this, style_images_.tick, QStringLiteral("Auto-paginate  (continue to next slide if content overflows)"),
                                 v.auto_paginate);
    ui_.auto_paginate_cb->setObjectName(QStringLiteral("auto_paginate_cb"));
    body->addWidget(ui_.auto_paginate_cb, 0, Qt::AlignLeft);
    body->addSpacing(8);

    // These controls are made only with the flag on, which is why populate_sheets tests the flag
    // and the pointer before it uses the two child boxes.
    if (app_.context().flags.risks_issues_enabled) {
        body->addSpacing(4);
        body->addWidget(_labeled_separator(this, QStringLiteral("Risks & Issues")));
        body->addSpacing(6);
        auto* ri_frame = new QGridLayout();
        ri_frame->setColumnStretch(0, 1);
        ri_frame->setColumnStretch(1, 1);
        ri_frame->setVerticalSpacing(4);
        ri_frame->addWidget(check_box(this, style_images_.tick, QStringLiteral("Include"), v.include_risks), 0, 0, Qt::AlignLeft);
        ri_frame->addWidget(check_box(this, style_images_.tick, QStringLiteral("Group by swimlane"), v.group_by_swimlane), 0, 1,
                            Qt::AlignLeft);
        ui_.cb_child_ri = check_box(this, style_images_.tick, QStringLiteral("Child swimlane tagging"), v.child_ri_tagging);
        ui_.cb_child_sl = check_box(this, style_images_.tick, QStringLiteral("Child stoplights"), v.child_stoplights);
        // Both child options wait for a workbook with nested lanes; populate_sheets enables them.
        ui_.cb_child_ri->setEnabled(false);
        ui_.cb_child_sl->setEnabled(false);
        ri_frame->addWidget(ui_.cb_child_ri, 1, 0, Qt::AlignLeft);
        ri_frame->addWidget(ui_.cb_child_sl, 1, 1, Qt::AlignLeft);
        body->addLayout(ri_frame);
        body->addSpacing(8);
    }

    body->addSpacing(8);
    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color("gray80")));
    body->addWidget(divider);
    body->addSpacing(12);

    auto* legend_top = new QHBoxLayout();
    legend_top->setSpacing(0);
    ui_.legend_cb = check_box(this, style_images_.tick, QStringLiteral("Include Legend"), v.legend_enabled, QStringLiteral("#1a1a1a"));
    ui_.legend_cb->setObjectName(QStringLiteral("legend_cb"));
    auto* default_label = new QLabel(QStringLiteral("Default Label:"), this);
    default_label->setFont(ui_font(QStringLiteral("Segoe UI"), 13));
    default_label->setStyleSheet(QStringLiteral("color: #444444; background: transparent;"));
    ui_.legend_label_entry = new QLineEdit(this);
    ui_.legend_label_entry->setObjectName(QStringLiteral("legend_label_entry"));
    ui_.legend_label_entry->setFont(ui_font(QStringLiteral("Segoe UI"), 13));
    ui_.legend_label_entry->setFixedSize(110, 28);
    bind(v.legend_label, ui_.legend_label_entry);
    legend_top->addWidget(ui_.legend_cb);
    legend_top->addSpacing(14);
    legend_top->addWidget(default_label);
    legend_top->addSpacing(4);
    legend_top->addWidget(ui_.legend_label_entry);
    legend_top->addStretch(1);
    body->addLayout(legend_top);
    body->addSpacing(6);

    auto* legend_place_frame = new QGridLayout();
    legend_place_frame->setHorizontalSpacing(12);
    legend_place_frame->setVerticalSpacing(4);
    ui_.legend_rb_first = radio_button(this, QStringLiteral("First Page of Each Roadmap"), v.legend_placement, "first");
    ui_.legend_rb_every = radio_button(this, QStringLiteral("Every Page"), v.legend_placement, "every");
    ui_.legend_rb_end_rm = radio_button(this, QStringLiteral("End of Each Roadmap"), v.legend_placement, "end_roadmap");
    ui_.legend_rb_end_all = radio_button(this, QStringLiteral("End of Presentation"), v.legend_placement, "end_all");
    legend_place_frame->addWidget(ui_.legend_rb_first, 0, 0, Qt::AlignLeft);
    legend_place_frame->addWidget(ui_.legend_rb_every, 0, 1, Qt::AlignLeft);
    legend_place_frame->addWidget(ui_.legend_rb_end_rm, 1, 0, Qt::AlignLeft);
    legend_place_frame->addWidget(ui_.legend_rb_end_all, 1, 1, Qt::AlignLeft);
    legend_place_frame->setColumnStretch(2, 1);
    ui_.legend_rbs = {ui_.legend_rb_first, ui_.legend_rb_every, ui_.legend_rb_end_rm, ui_.legend_rb_end_all};
    body->addLayout(legend_place_frame);
    body->addSpacing(8);

    // Placed after the label entry and the four radio buttons, since _toggle_legend uses them. The
    // direct call that follows covers the value the variable already has, for which no signal
    // comes.
    connect(&v.legend_enabled, &WindowVariable::written, this, [this] { _toggle_legend(); });
    _toggle_legend();

    ui_.gen_btn = new QPushButton(QStringLiteral("Generate roadmap"), this);
    ui_.gen_btn->setObjectName(QStringLiteral("gen_btn"));
    ui_.gen_btn->setFont(ui_font(QStringLiteral("Segoe UI"), 14, true));
    ui_.gen_btn->setFixedHeight(40);
    ui_.gen_btn->setStyleSheet(brand_button_style());
    ui_.gen_btn->setCursor(Qt::PointingHandCursor);
    // Stays off until a workbook is in place; see enable_generate_if_loaded in take_workbook and
    // load_saved_state.
    ui_.gen_btn->setEnabled(false);
    connect(ui_.gen_btn, &QPushButton::clicked, this, [this] { app_.generation().start_generate(); });
    body->addWidget(ui_.gen_btn);

    body->addSpacing(6);
    ui_.status_lbl = new QLabel(this);
    ui_.status_lbl->setObjectName(QStringLiteral("status_lbl"));
    ui_.status_lbl->setFont(ui_font(QStringLiteral("Segoe UI"), 12));
    ui_.status_lbl->setWordWrap(true);
    ui_.status_lbl->setAlignment(Qt::AlignCenter);
    ui_.status_lbl->setMinimumHeight(20);
    // Lines wrap at 460 px, centred under Generate.
    const int side = std::max(0, (RoadmapApp::W - 2 * 16 - kStatusWrap) / 2);
    // Half of what is left of the width after the page's two 16 px margins and the text width. If
    // W were 600, each side would get (600 - 32 - 460) / 2 = 54 px; a W under 492 would give a
    // negative number, which std::max turns into 0.
    ui_.status_lbl->setContentsMargins(side, 0, side, 0);
    body->addWidget(ui_.status_lbl);
    body->addSpacing(6);
    body->addStretch(1);
    set_status(QString(), QStringLiteral("#444444"));
}

// Disables the label entry and the placement buttons but leaves their variables alone, so the
// choices are still there, and still saved, when the legend is switched on again.
void MainTab::_toggle_legend() {
    const bool on = app_.vars.legend_enabled.get();
    ui_.legend_label_entry->setEnabled(on);
    for (QRadioButton* button : ui_.legend_rbs) button->setEnabled(on);
}

void MainTab::set_status(const QString& msg, const QString& color) {
    // While a status is held, a new message is dropped, not kept for later. Callers need not test
    // for this, and the buttons they set are unaffected.
    if (!status_held_) show_status(msg, color);
}

void MainTab::hold_status(const QString& msg) {
    // From here on set_status has no effect, which is why the held text goes through show_status.
    status_held_ = true;
    show_status(msg, QStringLiteral("gray50"));
}

void MainTab::show_status(const QString& msg, const QString& color) {
    ui_.status_lbl->setText(msg);
    // Takes a colour name such as "gray50" as well as a hex value such as "#444444"; callers pass
    // both.
    ui_.status_lbl->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(style_color(color.toStdString())));
    // Paints at once instead of at the next turn of the event loop, so the text is visible even if
    // the UI thread goes straight on with longer work.
    ui_.status_lbl->repaint();
}

void MainTab::set_generate_enabled(bool enabled) {
    // Only enabling is refused during a generation; disabling goes through at any time. Code that
    // ends a generation must therefore free the guard before it enables the button.
    if (enabled && app_.generation().busy()) return;
    ui_.gen_btn->setEnabled(enabled);
}

// The way to change the view: build connects nothing from the variable to the cards, so setting
// the variable alone would leave the old card marked.
void MainTab::select_mode(const QString& value) {
    app_.vars.view_mode.set(value);
    update_card_styles();
}

void MainTab::update_card_styles() {
    const QString current = app_.vars.view_mode.get();
    // Compares each card with the variable, so the previous one is unmarked in the same pass. A
    // value that fits no card leaves none marked.
    for (auto& [value, card] : ui_.mode_cards) card->set_selected(value == current);
}

void MainTab::browse() {
    const auto chosen = app_.context().ui.choose_open_file(
        nullptr, QStringLiteral("Select Excel File"),
        {QStringLiteral("Excel files (*.xlsx *.xls *.xlsm)"), QStringLiteral("All files (*.*)")});
    // A cancelled dialog keeps the present workbook, sheet list and status text.
    if (!chosen) return;
    take_workbook(path_text(*chosen));
    ui_.status_lbl->setText(QString());
}

// Has two courses. When workbooks can be read, it reads this one now and then emits
// workbook_chosen. During loading it only records the path, and the signal follows once the
// workbook has been read.
void MainTab::take_workbook(const QString& path, SheetChoiceRule rule) {
    // Set first on both courses, because the waiting lambda below compares its own path with this
    // variable.
    app_.vars.excel_path.set(path);
    if (app_.components().workbooks_readable()) {
        app_.read_workbook(path, rule);
        // After the reading, so the button is considered with the new workbook in place.
        app_.enable_generate_if_loaded();
        emit workbook_chosen(path);
        return;
    }
    // The end of the loading reads the workbook then, if it is still the chosen one.
    connect(
        &app_, &RoadmapApp::workbook_read, this,
        [this, path](const QString& read) {
            // Suppose A and then B are chosen during loading: two connections wait. When B is
            // read, both run once and are gone; the one for A finds a different path and stays
            // silent, and the one for B emits. The second test covers a path changed by other
            // means in the meantime.
            if (read == path && app_.vars.excel_path.get() == path) emit workbook_chosen(path);
        },
        Qt::SingleShotConnection);
}

void MainTab::populate_sheets(const QString& path, SheetChoiceRule rule) {
    // Leaves the list and the filter as they are, and a pending sheet choice still waiting, until
    // workbooks can be read.
    if (!app_.components().workbooks_readable()) return;
    WindowVariables& v = app_.vars;
    // Taken before the list is refilled and the filter is reset, which would lose the user's
    // choice.
    const std::string current = v.sheet_filter.get().toStdString();
    try {
        const appcore::SheetListing listing = appcore::list_workbook_sheets(path_of(path));
        QStringList entries;
        for (const auto& entry : listing.entries) entries << QString::fromStdString(entry);
        ui_.sheet_combo->clear();
        ui_.sheet_combo->addItems(entries);
        // The filter starts again from "All sheets", so it needs another write only when
        // choose_sheet settles on a particular sheet.
        v.sheet_filter.set(qtext(appcore::kAllSheets));
        // Keeping the current choice keeps only a listed sheet and leaves nothing waiting
        // for another workbook; otherwise a pending choice is taken up or stays pending.
        const bool keep = rule == SheetChoiceRule::keep_current;
        // Stays empty when there is neither a choice to keep nor a pending one. With keep_current
        // and "Team A" chosen, a workbook that lists "Team A" keeps it, and one without it ends on
        // "All sheets".
        std::optional<std::string> wanted;
        if (keep) {
            wanted = current;
        } else if (app_.pending_sheet_filter) {
            wanted = app_.pending_sheet_filter->toStdString();
        }
        const appcore::SheetChoice choice = appcore::choose_sheet(listing.entries, wanted);
        if (choice.sheet_filter != appcore::kAllSheets) v.sheet_filter.set(QString::fromStdString(choice.sheet_filter));
        // Under keep_current the pending choice is neither taken up, cleared nor replaced.
        // Otherwise it becomes whatever choose_sheet still reports as pending, or is emptied.
        if (!keep) {
            if (choice.pending) {
                app_.pending_sheet_filter = QString::fromStdString(*choice.pending);
            } else {
                app_.pending_sheet_filter.reset();
            }
        }
        if (app_.context().flags.risks_issues_enabled && ui_.cb_child_ri) {
            ui_.cb_child_ri->setEnabled(listing.has_nested_lanes);
            ui_.cb_child_sl->setEnabled(listing.has_nested_lanes);
            // Disabling the boxes is not enough: take_request reads the variables, so a tick left
            // from an earlier workbook would still enter the request. A later workbook with nested
            // lanes enables the boxes again but does not bring the ticks back.
            if (!listing.has_nested_lanes) {
                v.child_ri_tagging.set(false);
                v.child_stoplights.set(false);
            }
        }
    } catch (const std::exception&) {
        // A workbook that cannot be listed shows no message; the list falls back to the one entry
        // it had at the start. The path stays set, and a pending sheet choice is not lost.
        ui_.sheet_combo->clear();
        ui_.sheet_combo->addItem(qtext(appcore::kAllSheets));
        v.sheet_filter.set(qtext(appcore::kAllSheets));
    }
}

void MainTab::load_saved_state() {
    std::vector<std::string> names;
    for (std::string_view name : appcore::main_key::all) names.emplace_back(name);
    appcore::StoredValues saved;
    for (auto& [name, value] : app_.context().settings.load_values(names)) saved.emplace(name, value);
    // With nothing saved, the variables keep the values they were made with. Below, too, a value
    // missing from the restored state leaves its variable alone.
    if (saved.empty()) return;
    const appcore::RestoredMainState restored = appcore::restore_main_state(saved);
    WindowVariables& v = app_.vars;
    // Has to come before the workbook is read, because populate_sheets looks here for the sheet to
    // select. If workbooks cannot be read yet, the choice waits here for the later reading.
    if (restored.pending_sheet_filter) app_.pending_sheet_filter = QString::fromStdString(*restored.pending_sheet_filter);
    if (restored.excel_path) {
        const QString workbook = QString::fromStdString(*restored.excel_path);
        v.excel_path.set(workbook);
        app_.read_workbook(workbook);
        app_.enable_generate_if_loaded();
    }
    // Through select_mode so that the cards follow. The values below need only their variables
    // set: the controls are tied to them, and writing legend_enabled also runs _toggle_legend.
    if (restored.view_mode) select_mode(QString::fromStdString(*restored.view_mode));
    if (restored.auto_paginate) v.auto_paginate.set(*restored.auto_paginate);
    if (restored.legend_enabled) v.legend_enabled.set(*restored.legend_enabled);
    if (restored.legend_label) v.legend_label.set(QString::fromStdString(*restored.legend_label));
    if (restored.legend_placement) v.legend_placement.set(QString::fromStdString(*restored.legend_placement));
}

// Called by start_generate before the view is checked, so the choices are saved even when that
// generation is then declined. The risks and issues options are not part of this state and are not
// saved here.
void MainTab::save_state() {
    const WindowVariables& v = app_.vars;
    appcore::MainState state;
    state.excel_path = v.excel_path.get().toStdString();
    state.view_mode = v.view_mode.get().toStdString();
    state.auto_paginate = v.auto_paginate.get();
    state.sheet_filter = v.sheet_filter.get().toStdString();
    state.legend_enabled = v.legend_enabled.get();
    state.legend_label = v.legend_label.get().toStdString();
    state.legend_placement = v.legend_placement.get().toStdString();
    const appcore::StoredValues values = appcore::main_state_values(state);
    SettingValues ordered;
    for (std::string_view name : appcore::main_key::all) {
        // Looks each name up without testing the result, so main_state_values must supply a value
        // for each name in main_key::all. A key added to one has to be added to the other.
        ordered.emplace_back(std::string(name), values.find(name)->second);
    }
    app_.context().settings.save_values(ordered);
}

}  // namespace velvane::app
