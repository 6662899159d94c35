// Rows made fit for the template and the generation, with a warning per task changed.
#include "msproject/template_fit.h"

#include "template/cell_text.h"
#include "template/format.h"
#include "template/text.h"

namespace velvane::msproject {
namespace {

using namespace std::chrono;

// Excel holds no day before 1 January 1900 (serial 1), and the template counts that
// day as no date; nor any after 31 December 9999.
constexpr Date kFirstTemplateDate = year{1900} / January / 2;
constexpr Date kLastTemplateDate = year{9999} / December / 31;

// Blanks a date the template cannot hold, and notes a date the plan gave as text that is
// no date (already blank); says so in `notes`. True when the date was left blank for
// either reason.
bool blank_unholdable(std::optional<Date>& date, std::string_view what, const RoadmapRow& row,
                      std::vector<std::string>& notes) {
    for (const UnreadDate& unread : row.unread_dates) {
        if (unread.what == what && !date) {
            notes.push_back(std::string(what) + " '" + unread.text + "' is not a date \u2014 left blank");
            return true;
        }
    }
    if (!date || (*date >= kFirstTemplateDate && *date <= kLastTemplateDate)) return false;
    notes.push_back(std::string(what) + " " + tmpl::text_form(ooxml::CellValue{*date}) +
                    " is a date the template cannot hold \u2014 left blank");
    date.reset();
    return true;
}

// Cuts a text longer than a cell holds to `limit` UTF-16 units (as Excel counts); says
// so in `notes`.
void cut_long_text(std::string& text, std::string_view what, std::size_t limit, std::vector<std::string>& notes) {
    const std::size_t length = tmpl::utf16_length(text);
    if (length <= limit) return;
    notes.push_back(std::string(what) + " of " + std::to_string(length) + " characters cut to the " +
                    std::to_string(kMaxCellText) + " a cell holds");
    text = std::string(tmpl::utf16_prefix(text, limit));
}

// The task's name as the warning shows it: without the inactive mark, a long one cut.
std::string shown_task_name(std::string_view name) {
    if (name.starts_with(tmpl::kPrefixInactive)) name.remove_prefix(tmpl::kPrefixInactive.size());
    constexpr std::size_t kShown = 80;
    if (tmpl::utf16_length(name) <= kShown) return std::string(name);
    return std::string(tmpl::utf16_prefix(name, kShown)) + "\u2026";
}

}  // namespace

std::vector<TaskWarning> fit_rows_to_template_by_task(std::vector<RoadmapRow>& rows, FitColumns columns) {
    std::vector<TaskWarning> warnings;
    for (RoadmapRow& row : rows) {
        std::vector<std::string> notes;
        const std::string full_name = row.task_name;
        // An inactive row's name gets the inactive mark in front when it is written.
        const bool marked = !row.active && !row.task_name.starts_with(tmpl::kPrefixInactive);
        cut_long_text(row.task_name, "name", kMaxCellText - (marked ? tmpl::kPrefixInactive.size() : 0), notes);
        cut_long_text(row.duration, "duration", kMaxCellText, notes);
        cut_long_text(row.swimlane, "swimlane", kMaxCellText, notes);
        cut_long_text(row.flag, "flag", kMaxCellText, notes);
        cut_long_text(row.notes, "notes", kMaxCellText, notes);
        // The generation refuses a row without its start or finish.
        const bool start_blanked = blank_unholdable(row.start, "start", row, notes);
        const bool finish_blanked = blank_unholdable(row.finish, "finish", row, notes);
        // Dates the plan does not give: a milestone's start is its finish, told once.
        const bool from_finish = row.flag == tmpl::kFlagMilestone && !row.finish;
        if (!row.start && !start_blanked && !from_finish) notes.push_back("no start in the plan \u2014 left blank");
        if (!row.finish && !finish_blanked) notes.push_back("no finish in the plan \u2014 left blank");
        if (columns == FitColumns::all) {
            blank_unholdable(row.bl_start, "baseline start", row, notes);
            blank_unholdable(row.bl_finish, "baseline finish", row, notes);
            if (row.bl_start.has_value() != row.bl_finish.has_value()) {
                notes.push_back(std::string("baseline has only a ") + (row.bl_start ? "start" : "finish") +
                                " \u2014 baseline left out");
                row.bl_start.reset();
                row.bl_finish.reset();
            }
        }
        if (!row.start || !row.finish) {
            notes.push_back("the row must be completed before a deck can be made");
        }
        if (notes.empty()) continue;
        std::string line = "  Warning: Task '" + shown_task_name(full_name) + "' (UID " + row.uid + "): ";
        for (std::size_t i = 0; i < notes.size(); ++i) line += (i ? "; " : "") + notes[i];
        warnings.push_back(TaskWarning{row.uid, std::move(line)});
    }
    return warnings;
}

std::vector<std::string> fit_rows_to_template(std::vector<RoadmapRow>& rows, FitColumns columns) {
    std::vector<std::string> lines;
    for (TaskWarning& w : fit_rows_to_template_by_task(rows, columns)) lines.push_back(std::move(w.line));
    return lines;
}

std::vector<std::string> fit_rows_to_template(Roadmaps& roadmaps) {
    std::vector<std::string> warnings;
    for (Roadmap& roadmap : roadmaps) {
        for (std::string& w : fit_rows_to_template(roadmap.rows)) warnings.push_back(std::move(w));
    }
    return warnings;
}

}  // namespace velvane::msproject
