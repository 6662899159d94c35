// Rows made fit for the template and the generation, with a warning per task changed.
#include "msproject/template_fit.h"

#include "template/format.h"

#include <cstdio>

namespace velvane::msproject {
namespace {

using namespace std::chrono;

constexpr Date kFirstExcelDate = year{1900} / January / 1;
constexpr Date kLastExcelDate = year{9999} / December / 31;

std::string iso_date(const Date& d) {
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return text;
}

// Blanks a date Excel cannot hold; says so in `notes`.
void blank_unholdable(std::optional<Date>& date, std::string_view what, std::vector<std::string>& notes) {
    if (!date || (*date >= kFirstExcelDate && *date <= kLastExcelDate)) return;
    notes.push_back(std::string(what) + " " + iso_date(*date) + " is a date Excel cannot hold \u2014 left blank");
    date.reset();
}

std::string shown_task_name(const RoadmapRow& row) {
    std::string_view name = row.task_name;
    if (name.starts_with(tmpl::kPrefixInactive)) name.remove_prefix(tmpl::kPrefixInactive.size());
    return std::string(name);
}

}  // namespace

std::vector<std::string> fit_rows_to_template(std::vector<RoadmapRow>& rows, FitColumns columns) {
    std::vector<std::string> warnings;
    for (RoadmapRow& row : rows) {
        std::vector<std::string> notes;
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
        std::string line = "  Warning: Task '" + shown_task_name(row) + "' (UID " + row.uid + "): ";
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
