// The date picker and its calendar pop-up.
#include "app/date_picker.h"

#include "app/shell_widgets.h"
#include "app/text_conversions.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <iostream>

namespace velvane::app {

namespace {

// Gives a date entry a pop-up month calendar. `current` holds the month on show: opening sets it,
// the arrows step it, and `build_calendar` draws a fresh grid from it each time. Picking a day
// fills the entry, closes the pop-up and then emits `picked`. The base picker opens on today's
// month, while the window's picker starts from the entry's text and closes when focus leaves.
// There is at most one current pop-up, and delayed steps check that theirs is still `popup` before
// acting.
QString day_button_style() {
    return QStringLiteral(
        "QPushButton { background: transparent; color: black; border: none; border-radius: 4px; padding: 2px; }"
        "QPushButton:hover { background: #3b8ed0; color: white; }");
}

QString step_button_style() {
    return QStringLiteral(
        "QPushButton { background: #3b8ed0; color: white; border: none; border-radius: 4px; padding: 2px 6px; }"
        "QPushButton:hover { background: #36719f; }");
}

// A click's handling ends at an error, which goes to the error output; the window goes on.
template <class Handler>
void guarded(Handler&& handler) {
    // Caught inside the slot because Qt does not support exceptions passing through its event
    // loop.
    try {
        handler();
    } catch (const std::exception& e) {
        std::cerr << "Date picker: " << e.what() << '\n';
    }
}

// The calendar's window: Esc closes it through `on_escape`.
class CalendarPopup : public QWidget {
public:
    CalendarPopup(QWidget* owner, std::function<void()> on_escape)
        : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), on_escape_(std::move(on_escape)) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            // The callback closes the pop-up while this handler is still running, which works
            // because `close_popup` defers the deletion. The event is not passed on, so Esc does
            // nothing further.
            on_escape_();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> on_escape_;
};

}  // namespace

DatePicker::DatePicker(const tmpl::LocaleDates& dates, QWidget* parent) : QFrame(parent), dates_(dates) {
    setObjectName(QStringLiteral("date_picker"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    date_entry = new QLineEdit(this);
    date_entry->setObjectName(QStringLiteral("date_entry"));
    calendar_button = new QPushButton(QStringLiteral("\u25BC"), this);
    calendar_button->setObjectName(QStringLiteral("calendar_button"));
    calendar_button->setFixedWidth(28);
    row->addWidget(date_entry, 1);
    row->addWidget(calendar_button);
    connect(calendar_button, &QPushButton::clicked, this, [this] { guarded([this] { open_calendar(); }); });
}

DatePicker::~DatePicker() { close_popup(); }

void DatePicker::set_allow_manual_input(bool value) {
    allow_manual_input_ = value;
    // Applied at once and also remembered, since `select_date` sets the entry's state from it
    // again after each pick.
    date_entry->setEnabled(value);
}

void DatePicker::set_localization(const QString& localization) {
    const QLocale locale(localization);
    const QString lowered = localization.trimmed().toLower();
    const bool english_by_name = lowered == QLatin1String("c") || lowered == QLatin1String("posix");
    // `QLocale` does not report an unknown name but falls back to the C locale. C is therefore
    // accepted only when asked for as "c" or "posix", in any letter case and with outer spaces
    // ignored. The throw comes before `names_` changes, so the old names stay.
    if (locale.language() == QLocale::C && !english_by_name) {
        throw appcore::CalendarError("Unknown locale: " + localization.toStdString());
    }
    if (english_by_name) {
        names_ = appcore::english_calendar_names();
        return;
    }
    const auto capitalised = [&locale](const QString& name) {
        // Many locales write these names in lower case: French "janvier" becomes "Janvier", and
        // "lundi", cut to three letters below, becomes "Lun".
        return locale.toUpper(name.left(1)) + locale.toLower(name.mid(1));
    };
    appcore::CalendarNames names;
    for (int month = 1; month <= 12; ++month) {
        names.months[month - 1] = capitalised(locale.standaloneMonthName(month)).toStdString();
    }
    for (int day = 1; day <= 7; ++day) {  // Monday 1 … Sunday 7
        names.weekdays[day - 1] = capitalised(locale.standaloneDayName(day).left(3)).toStdString();
    }
    names_ = std::move(names);
}

// Only stores the shift; it takes effect the next time a calendar opens. "add" and "sub" are kept
// separately, so setting one leaves the other in place.
void DatePicker::set_change_months(const QString& add_or_sub, int value) {
    if (add_or_sub == QLatin1String("add")) {
        add_months_ = value;
    } else if (add_or_sub == QLatin1String("sub")) {
        subtract_months_ = value;
    } else {
        throw appcore::CalendarError("Invalid value for add_or_sub. Must be 'add' or 'sub'");
    }
}

void DatePicker::close_popup() {
    if (!popup) return;
    // A day button of the pop-up may be the caller: delete once its click is handled.
    QWidget* old = popup;
    // Cleared before hiding, because hiding can move the focus: the focus handler and the pending
    // timers compare against `popup` and so ignore the old window. The frame is a child of that
    // window and must be forgotten with it.
    popup = nullptr;
    calendar_frame = nullptr;
    old->hide();
    old->deleteLater();
}

QWidget* DatePicker::make_popup() {
    // Also removes a pop-up that the title bar's close button has merely hidden, as such a window
    // is not deleted on closing.
    close_popup();
    // A window of its own, owned by the picker. Esc closes it and gives the focus back to
    // the button that opened it.
    auto* made = new CalendarPopup(this, [this] {
        close_popup();
        calendar_button->window()->activateWindow();
        calendar_button->setFocus(Qt::OtherFocusReason);
    });
    made->setObjectName(QStringLiteral("date_popup"));
    made->setWindowTitle(QStringLiteral("Select Date"));
    made->setStyleSheet(QStringLiteral("QWidget#date_popup { background: #ebebeb; }"));
    auto* layout = new QGridLayout(made);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // not resizable; the size follows the grid
    // Places the window just under the picker's lower left corner, in screen coordinates because
    // it is a window of its own.
    made->move(mapToGlobal(QPoint(0, height())));
    popup = made;
    return made;
}

void DatePicker::open_calendar() {
    QWidget* opened = make_popup();
    QPointer<QWidget> guard(opened);
    QTimer::singleShot(500, opened, [this, guard] {
        // A closed pop-up can live on until its deferred deletion, so a non-null guard is not
        // enough; it must also be the current one.
        if (guard && popup == guard) {
            guard->activateWindow();
            guard->setFocus();
        }
    });
    current = appcore::month_of(tmpl::local_today());
    opened->show();
    build_calendar(true);
}

void DatePicker::build_calendar(bool opening) {
    if (!popup) return;
    // The control that has the focus ("<", ">", a day) keeps it in the new month.
    QString focused;
    // Remembered by object name because the widgets are replaced: focus on ">" returns to the new
    // "next_month". A day the new month lacks, such as "day_31" in a month of 30 days, is not
    // found and no control gets the focus.
    if (calendar_frame) {
        if (QWidget* now = QApplication::focusWidget(); now && calendar_frame->isAncestorOf(now)) {
            focused = now->objectName();
        }
        calendar_frame->hide();
        // Deferred, since the arrow whose click started this rebuild sits in the old frame and is
        // still handling that click.
        calendar_frame->deleteLater();
    }
    auto* frame = new QWidget(popup);
    frame->setObjectName(QStringLiteral("calendar_frame"));
    static_cast<QGridLayout*>(popup->layout())->addWidget(frame, 0, 0);
    calendar_frame = frame;
    // The stored shift applies only on opening; applied on a step as well, it would move the month
    // further than the arrow asked.
    if (opening) {
        const tmpl::Date first = std::chrono::year{current.year} / std::chrono::month{current.month} / 1;
        current = appcore::opening_month(first, add_months_, subtract_months_);
    }
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);

    auto* title = new QLabel(qtext(appcore::month_title(current, names_)), frame);
    title->setObjectName(QStringLiteral("month_title"));
    title->setFont(ui_font(QStringLiteral("Segoe UI"), 14, true));
    title->setAlignment(Qt::AlignCenter);
    // Spans columns 1 to 5, leaving 0 and 6 to the arrows.
    grid->addWidget(title, 0, 1, 1, 5);
    if (allow_change_month_) {
        auto* back = new QPushButton(QStringLiteral("<"), frame);
        back->setObjectName(QStringLiteral("prev_month"));
        auto* forward = new QPushButton(QStringLiteral(">"), frame);
        forward->setObjectName(QStringLiteral("next_month"));
        for (QPushButton* step : {back, forward}) {
            step->setStyleSheet(step_button_style());
            step->setFixedWidth(40);
        }
        connect(back, &QPushButton::clicked, this, [this] { guarded([this] { prev_month(); }); });
        connect(forward, &QPushButton::clicked, this, [this] { guarded([this] { next_month(); }); });
        grid->addWidget(back, 0, 0);
        grid->addWidget(forward, 0, 6);
    }
    for (int column = 0; column < 7; ++column) {
        auto* heading = new QLabel(qtext(names_.weekdays[column]), frame);
        heading->setObjectName(QStringLiteral("weekday_%1").arg(column));
        heading->setAlignment(Qt::AlignCenter);
        heading->setFont(ui_font(QStringLiteral("Segoe UI"), 12));
        grid->addWidget(heading, 1, column);
    }
    const appcore::MonthGrid days = appcore::month_grid(current);
    // Six rows are needed at most: a 31-day month starting in the last column takes 6 + 31 = 37
    // cells, more than the 35 of five rows.
    for (int week = 0; week < 6; ++week) {
        for (int column = 0; column < 7; ++column) {
            const unsigned day = days[week][column];
            // Zero marks a cell outside the month. It gets an empty label and no button, so it
            // cannot be picked.
            if (day == 0) {
                grid->addWidget(new QLabel(frame), week + 2, column);
                continue;
            }
            auto* button = new QPushButton(QString::number(day), frame);
            button->setObjectName(QStringLiteral("day_%1").arg(day));
            button->setFixedSize(36, 28);
            button->setFont(ui_font(QStringLiteral("Segoe UI"), 12));
            button->setStyleSheet(day_button_style());
            connect(button, &QPushButton::clicked, this, [this, day] { guarded([this, day] { select_date(day); }); });
            grid->addWidget(button, week + 2, column);
        }
    }
    if (focused.isEmpty()) return;
    // A widget takes the focus at once only when it is visible, so the new frame is shown first.
    frame->show();
    if (auto* again = frame->findChild<QWidget*>(focused)) again->setFocus(Qt::OtherFocusReason);
}

void DatePicker::prev_month() {
    current = appcore::step_month(current, -1);
    build_calendar();
}

void DatePicker::next_month() {
    current = appcore::step_month(current, 1);
    build_calendar();
}

void DatePicker::select_date(unsigned day) {
    // Comes first because it may throw: `guarded` then reports the error with the entry, the
    // selected date and the pop-up unchanged.
    const std::string text = appcore::picked_date_text(current, day, dates_, date_format_.toStdString());
    selected_date = std::chrono::year{current.year} / std::chrono::month{current.month} / std::chrono::day{day};
    date_entry->setText(qtext(text));
    date_entry->setEnabled(allow_manual_input_);
    // Closed before the signal, so receivers run with the calendar already gone. The clicked day
    // button survives until its click has been handled.
    close_popup();
    emit picked(qtext(text));
}

QString DatePicker::get_date() const { return date_entry->text(); }

QPushButton* DatePicker::day_button(unsigned day) const {
    if (!calendar_frame) return nullptr;
    // Gives null for a day that the month on show does not have, just as it does while no calendar
    // is open.
    return calendar_frame->findChild<QPushButton*>(QStringLiteral("day_%1").arg(day));
}

// ---- the window's picker

void WindowDatePicker::open_calendar() {
    close_popup();
    // Must be set before `build_calendar`, which draws whatever month `current` holds.
    current = appcore::month_for_entry(date_entry->text().toStdString(), dates(), tmpl::local_today());
    QWidget* opened = make_popup();  // hidden until the grid is complete
    build_calendar(true);
    QPointer<QWidget> guard(opened);
    QTimer::singleShot(50, opened, [this, guard] {
        // Shown at 50 ms and activated at 60 ms, so the window is visible before it asks for the
        // focus. One closed in the meantime fails the check and stays hidden.
        if (guard && popup == guard) guard->show();
    });
    QTimer::singleShot(60, opened, [this, guard] {
        if (guard && popup == guard) {
            guard->activateWindow();
            guard->setFocus();
        }
    });
    // Focus leaving the pop-up or any widget in it.
    connect(qApp, &QApplication::focusChanged, opened, [this, guard](QWidget* old, QWidget*) {
        // With the pop-up as context the connection ends with it, so repeated openings do not pile
        // up handlers. Moves between two widgets inside the pop-up also get here, which is why the
        // decision is left to a later check.
        if (guard && popup == guard && old && (old == guard || guard->isAncestorOf(old))) _on_popup_focus_out();
    });
}

void WindowDatePicker::_on_popup_focus_out() {
    if (!popup) return;
    QPointer<QWidget> guard(popup);
    // The wait lets the focus settle. An arrow click removes the focused button and
    // `build_calendar` then focuses its replacement; by the time of the check the focus is inside
    // again and the calendar stays open.
    QTimer::singleShot(150, popup, [this, guard] {
        if (guard && popup == guard) _check_and_close();
    });
}

void WindowDatePicker::_check_and_close() {
    if (!popup) return;
    QWidget* focused = QApplication::focusWidget();
    // No focus widget at all, as when another application is active, counts as having left, so the
    // pop-up closes.
    if (focused && (focused == popup || popup->isAncestorOf(focused))) return;
    close_popup();
}

}  // namespace velvane::app
