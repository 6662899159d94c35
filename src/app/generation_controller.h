// Turns a request for a roadmap into one generation on a worker and shows its outcome.
#pragma once

#include "appcore/generation_messages.h"
#include "appcore/generation_runner.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velvane::app {

class RoadmapApp;
class MainTab;

// The one road to a generation from the window. The Main tab's Generate button, the
// Configuration tab's buttons and the generation after an import all call
// `start_generate` (or `generate_after_import`); one guard lets a single generation
// be prepared or run at a time, and a request while one is under way is refused with a
// note on the status line. Everything here runs on the UI thread; the run itself runs
// on one of the window's worker threads and reaches back only through queued calls.
class GenerationController : public QObject {
    Q_OBJECT
public:
    GenerationController(RoadmapApp& app, MainTab& tab);

    // Starts a generation of the chosen workbook with the window's current choices, or
    // returns without one: no workbook set (nothing at all happens), a generation under
    // way (the status line says so), or the user declined the weekly-range question.
    // The Main tab's choices are saved first in the last two cases too.
    void start_generate();

    // Save & Generate: runs `prepare` (the Configuration tab's save into the workbook)
    // and then starts a generation when it returns true. While a generation is under
    // way neither happens (the status line says so), so a save never writes the
    // workbook a run is reading; while `prepare` runs no other generation can start.
    void start_generate_after(const std::function<bool()>& prepare);

    // The generation an MS Project import asks for when it has made or updated the
    // template. Sets the workbook and the view, reads the workbook as a chosen one (its
    // sheets listed, keeping the sheet choice when the template has that sheet and
    // choosing "All sheets" otherwise; the Configuration tab loaded from it) and starts
    // the generation. The import's warnings, the template's file name and its action
    // wait for the next generation that completes, this one or, when it fails or does
    // not start, a later one: that done box shows them once. A later import's report
    // takes their place. Refused, changing nothing, while a generation is under way.
    void generate_after_import(const QString& excel_path, tmpl::ViewMode view_mode,
                             const std::vector<std::string>& msp_warnings, const QString& template_name,
                             msproject::ImportMode msp_mode);

    // The generation after an import from the current selection: sets the workbook and
    // the view, lists the template's sheets as above (the Configuration tab is not
    // reloaded) and starts the generation `delay` later, without an import report.
    // Refused, changing nothing, while a generation is under way.
    void generate_after_selection(const QString& excel_path, tmpl::ViewMode view_mode,
                                 std::chrono::milliseconds delay = std::chrono::milliseconds(100));

    // Whether a generation is being prepared or running.
    bool busy() const { return runner_.busy(); }

    // The import report that waits for the next completed generation; empty when none does.
    const appcore::PendingImport& pending_import() const { return pending_; }

    // Puts another generation in place of the product's (tests).
    void set_generate_function(appcore::GenerateFunction generate);

    // The run's reports, on the UI thread. The done or error box waits while a modal
    // dialog is open (`when_no_dialog_open`); the status line and the buttons do not.
    void on_done(const std::filesystem::path& output_path, const std::vector<std::string>& warnings);
    void on_error(const QString& msg);

signals:
    // A generation has started on its worker (true), or has ended and the guard is free
    // again (false, before its done or error box shows). The buttons that start a
    // generation follow it.
    void busy_changed(bool busy);

private:
    // Refuses with the status-line note when a generation is under way.
    bool refuse_when_busy();
    // The weekly-range check; false when the user declined to go on.
    bool weekly_check_passes(const QString& path);
    appcore::GenerationRequest take_request(const QString& path, tmpl::ViewMode view) const;
    // Points the Main tab at a template an import made: workbook, view, sheet list.
    void show_imported_template(const QString& excel_path, tmpl::ViewMode view_mode);

    RoadmapApp& app_;
    MainTab& tab_;
    appcore::PendingImport pending_;
    appcore::GenerationRunner runner_;
};

}  // namespace velvane::app
