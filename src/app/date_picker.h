// A date-entry widget with a calendar pop-up, and the variant the window's date rows use.
#pragma once

#include "appcore/calendar_month.h"
#include "template/locale_date.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

namespace velvane::app {

// A single-line entry and a "▼" button that opens a month calendar titled "Select
// Date" below the widget. A click on a day writes that date into the entry in
// `date_format` and closes the calendar; Esc closes it without a pick and gives the focus
// back to the button; the entry can also be typed into. Dates are
// written through the user's date settings, never the process locale; the calendar's
// names are English until the picker is given a locale. UI thread only.
class DatePicker : public QFrame {
    Q_OBJECT
public:
    DatePicker(const tmpl::LocaleDates& dates, QWidget* parent = nullptr);
    ~DatePicker() override;

    QLineEdit* date_entry = nullptr;
    QPushButton* calendar_button = nullptr;
    // The open calendar, or null.
    QPointer<QWidget> popup;
    // The holder of the month grid inside the pop-up; replaced at every build.
    QPointer<QWidget> calendar_frame;
    // The last day picked (never read back into the entry).
    std::optional<tmpl::Date> selected_date;
    // The month shown.
    appcore::CalendarMonth current{};

    // The strftime pattern a picked date is written in; "%m/%d/%Y" until set. Text already
    // in the entry is not rewritten.
    void set_date_format(const QString& pattern) { date_format_ = pattern; }
    const QString& date_format() const { return date_format_; }
    // Off disables the entry (no typing); a pick still writes it. At once.
    void set_allow_manual_input(bool value);
    // Whether the calendar shows "<" and ">"; from the next build.
    void set_allow_change_month(bool value) { allow_change_month_ = value; }
    // The month and weekday names of the named locale ("de_DE", "fr-FR", "de_DE.UTF-8";
    // "C" and "POSIX" give English), from the next build on: each name capitalised (its
    // first character upper case, the rest lower case), a weekday cut to its first three
    // characters. Only this picker's names change: the process locale, which every
    // thread shares, is left as it is. appcore::CalendarError for a name no locale answers
    // to; nothing changes then.
    void set_localization(const QString& localization);
    const appcore::CalendarNames& names() const { return names_; }
    // "add" sets the months to move forward on opening, "sub" back; any other selector
    // throws appcore::CalendarError "Invalid value for add_or_sub. Must be 'add' or
    // 'sub'" and changes nothing. A negative value is refused by the next opening.
    void set_change_months(const QString& add_or_sub, int value);

    // "▼": opens the calendar on today's month (offsets applied), closing one still open.
    virtual void open_calendar();
    // Rebuilds the month grid of `current`; the opening build applies the offsets first
    // and throws appcore::CalendarError for a negative one (the pop-up then stays empty).
    // A control of the old grid that had the focus hands it to its like in the new one.
    void build_calendar(bool opening = false);
    void prev_month();
    void next_month();
    // Writes the day of the shown month into the entry, closes the pop-up and emits
    // `picked`. appcore::CalendarError for a day the month lacks, nothing changed.
    void select_date(unsigned day);
    // The entry's text as it stands.
    QString get_date() const;

    // The day button of `day` in the open calendar, or null (tests, screenshots).
    QPushButton* day_button(unsigned day) const;

signals:
    // A day was picked; `text` is what the entry now shows.
    void picked(const QString& text);

protected:
    // A new hidden pop-up below the picker, recorded in `popup`; the old one closed first.
    QWidget* make_popup();
    void close_popup();
    const tmpl::LocaleDates& dates() const { return dates_; }

private:
    const tmpl::LocaleDates& dates_;
    QString date_format_ = QStringLiteral("%m/%d/%Y");
    bool allow_manual_input_ = true;
    bool allow_change_month_ = true;
    int add_months_ = 0;
    int subtract_months_ = 0;
    appcore::CalendarNames names_ = appcore::english_calendar_names();
};

// The picker of the Configuration tab's date rows: the calendar opens on the month of
// the date in the entry (read with the user's short-date pattern; today's month when it
// holds none), is built hidden and shown 50 ms later, takes the focus 10 ms after that,
// and closes by itself 150 ms after the focus leaves it, unless the focus is back inside.
class WindowDatePicker : public DatePicker {
    Q_OBJECT
public:
    using DatePicker::DatePicker;

    void open_calendar() override;
    // The focus left the pop-up or a widget in it: check again in 150 ms.
    void _on_popup_focus_out();
    // Closes the pop-up unless the focus is on it or inside it.
    void _check_and_close();
};

}  // namespace velvane::app
