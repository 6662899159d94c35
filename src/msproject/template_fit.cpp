// Rows made fit for the template and the generation, with a warning per task changed.
#include "msproject/template_fit.h"

#include "template/cell_text.h"
#include "template/format.h"
#include "template/text.h"

namespace velvane::msproject {
namespace {

using namespace std::chrono;

constexpr Date kFirstExcelDate = year{1900} / January / 1;
constexpr Date kLastExcelDate = year{9999} / December / 31;

// Blanks a date Excel cannot hold; says so in `notes`.
void blank_unholdable(std::optional<Date>& date, std::string_view what, std::vector<std::string>& notes) {
    if (!date || (*date >= kFirstExcelDate && *date <= kLastExcelDate)) return;
    notes.push_back(std::string(what) + " " + tmpl::text_form(ooxml::CellValue{*date}) + " is a date Excel cannot hold \u2014 left blank");
    date.reset();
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

std::vector<std::string> fit_rows_to_template(std::vector<RoadmapRow>& rows, FitColumns columns) {
    std::vector<std::string> warnings;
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
        blank_unholdable(row.start, "start", notes);
        blank_unholdable(row.finish, "finish", notes);
        if (columns == FitColumns::all) {
            blank_unholdable(row.bl_start, "baseline start", notes);
            blank_unholdable(row.bl_finish, "baseline finish", notes);
            if (row.bl_start.has_value() != row.bl_finish.has_value()) {
                notes.push_back(std::string("baseline has only a ") + (row.bl_start ? "start" : "finish") +
                                " \u2014 baseline left out");
                row.bl_start.reset();
                row.bl_finish.reset();
            }
        }
        if (notes.empty()) continue;
        std::string line = "  Warning: Task '" + shown_task_name(full_name) + "' (UID " + row.uid + "): ";
        for (std::size_t i = 0; i < notes.size(); ++i) line += (i ? "; " : "") + notes[i];
        warnings.push_back(std::move(line));
    }
    return warnings;
}

std::vector<std::string> fit_rows_to_template(Roadmaps& roadmaps, FitColumns columns) {
    std::vector<std::string> warnings;
    for (Roadmap& roadmap : roadmaps) {
        for (std::string& w : fit_rows_to_template(roadmap.rows, columns)) warnings.push_back(std::move(w));
    }
    return warnings;
}

}  // namespace velvane::msproject
