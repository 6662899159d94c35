// The "Configuration" tab: the roadmap settings of the workbook's Config sheet.
#pragma once

#include "app/tab_styles.h"
#include "appcore/config_sync.h"

#include <QString>
#include <QWidget>

#include <vector>

class QFrame;
class QLabel;
class QPushButton;

namespace velvane::app {

class DatePicker;
class RoadmapApp;
class TextVariable;

// The "Configuration" tab: the Dates, Display and Formatting groups bound to the
// window's sixteen cfg_ variables, the custom-range group that follows "Use Custom
// Timeline Range", and the buttons "Generate Roadmap" and "Save Config to Excel &
// Generate", both disabled until a workbook is chosen with "Browse…" (or taken up by a
// generation after an import) and the loading has ended (a workbook restored at start-up
// leaves them disabled). The tab
// reads and writes the workbook only through the load and the save below. UI thread only.
class ConfigurationTab : public QWidget {
    Q_OBJECT
public:
    explicit ConfigurationTab(RoadmapApp& app);

    // The tab's widgets, kept to the tab; tests reach them through `TabProbe`.
    struct Widgets {
        QLabel* cfg_hint = nullptr;
        QFrame* timeline_group = nullptr;
        // The widgets of the two timeline rows in the order built: per row its label, its
        // entry and, with the date picker, its calendar button.
        std::vector<QWidget*> timeline_widgets;
        // The date pickers of the rows, "As-Of Date" first (none without the date picker).
        std::vector<DatePicker*> pickers;
        QPushButton* cfg_gen_btn = nullptr;
        QPushButton* save_cfg_btn = nullptr;
        // A note under the buttons, hidden while it has nothing to say.
        QLabel* cfg_status_lbl = nullptr;
    };

    // Reads the workbook's Config sheet into the variables (the fields follow). Silent:
    // an unreadable workbook or one without a Config sheet changes nothing; a cell that
    // cannot be read gives its field's default. Does nothing while workbooks cannot be
    // read yet. Returns whether the values were loaded.
    bool load_config_from_excel(const QString& path);
    // Writes the variables into the chosen workbook's Config sheet, through a hidden Excel
    // where there is one and by editing the file elsewhere, and says how that went in a
    // message box. False only when a value cannot be written ("Save Failed" naming
    // the field, nothing written): the generation that would follow must not start.
    bool save_config_to_excel();
    // "Save Config to Excel & Generate": the save, then a generation, through the
    // generation controller's guard.
    void save_and_generate();
    // Applies "Use Custom Timeline Range" to the timeline group: open for "yes" or "y"
    // only (`appcore::timeline_group_open`), closed for anything else.
    void toggle_timeline();
    // When the workbook set is the one last chosen (`MainTab::take_workbook`) and has been read: the
    // hint names it, and both buttons come on once the loading has ended and while no
    // generation runs.
    void update_for_workbook();
    // Follows the generation guard: both buttons go off while a generation runs (they
    // start generations too) and come back as `update_for_workbook` says once it ends.
    void follow_generation(bool busy);
    // Shows `msg` under the buttons, for the note a closing window shows until it has
    // closed (the generation's own lines are on the Main tab).
    void hold_status(const QString& msg);

private:
    void build();
    void _yn_row(QWidget* parent, QLayout* into, const QString& label, TextVariable& var);
    void _entry_row(QWidget* parent, QLayout* into, const QString& label, TextVariable& var, int width = 120);
    // The date field of a row: the window date picker, or a plain entry without it.
    void _date_row(QWidget* parent, QLayout* into, const QString& label, TextVariable& var, bool tracked = false);

    friend struct TabProbe;

    RoadmapApp& app_;
    StyleImages style_images_;
    Widgets ui_;
    // Whether the last load read a Config sheet, for the hint.
    bool config_loaded_ = false;
    // The workbook last chosen with "Browse…" (empty before any choice).
    QString chosen_path_;
};

}  // namespace velvane::app
