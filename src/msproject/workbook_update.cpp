// The template update over its two adapters: sheet matching, the title row, the row
// phase and the swimlane pass.

#include "msproject/workbook_update.h"

#include "msproject/row_cells.h"
#include "msproject/template_lookup.h"
#include "msproject/uid_form.h"
#include "msproject/update_rules.h"
#include "template/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace velvane::msproject {

namespace {

using namespace update_rules;
namespace col = tmpl::col;
using ooxml::CellValue;

// A row reference held as a number or as text in column M or N, moved as
// shift_row_refs does; formulas moved with their rows already.
void shift_cell_refs(UpdateSheet& ws, int row, int column) {
    if (ws.has_formula(row, column)) return;
    const CellValue v = ws.value(row, column);
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (std::string moved = shift_row_refs(*s); moved != *s) ws.set(row, column, moved);
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
        if (*n >= tmpl::kTitleRow && *n < (std::int64_t{1} << 40)) ws.set(row, column, *n + 1);
    } else if (const auto* d = std::get_if<double>(&v)) {
        if (*d >= tmpl::kTitleRow && *d < 1e12 && *d == std::trunc(*d)) ws.set(row, column, *d + 1);
    }
}

// The last row at or above `last` holding a value (or a formula) in A to Q, at least
// the title row.
int last_value_row(const UpdateSheet& ws, int last) {
    for (int row = last; row > tmpl::kTitleRow; --row) {
        for (int c = 1; c <= col::count; ++c) {
            const CellValue v = ws.value(row, c);
            const auto* s = std::get_if<std::string>(&v);
            if ((!ooxml::is_empty(v) && !(s && s->empty())) || ws.has_formula(row, c)) return row;
        }
    }
    return tmpl::kTitleRow;
}

// The cells an update rewrites from a record, in the order it writes them: every cell
// but the flag, the notes, the dependencies and the UID; only the dates, the progress
// and the critical flag for a dates-only update. An appended row takes its flag too.
constexpr std::array kRewrittenCells = {col::task_name, col::duration,  col::start,    col::finish,  col::pct_complete,
                                        col::bl_start,  col::bl_finish, col::critical, col::swimlane};
constexpr std::array kDatesOnlyCells = {col::start, col::finish, col::pct_complete, col::critical};
constexpr std::array kAppendedCells = {col::task_name, col::duration,  col::start,    col::finish,   col::pct_complete,
                                       col::bl_start,  col::bl_finish, col::critical, col::swimlane, col::flag};

// One call of the update.
class Update {
public:
    Update(const UpdateInput& in, const UpdateContext& ctx, UpdateBook& book) : in_(in), ctx_(ctx), book_(book) {
        for (const std::string& uid : in.all_task_uids) plan_uids_.insert(uid_normal_form(uid));
        for (const auto& [uid, row] : in.all_tasks_map) {
            const std::string key = uid_normal_form(uid);
            if (!key.empty()) all_tasks_.emplace(key, &row);
        }
        for (const TaskWarning& w : in.row_warnings) {
            const std::string key = uid_normal_form(w.uid);
            if (!key.empty()) row_warnings_.emplace(key, &w.line);
        }
    }

    UpdateResult run() {
        data_sheets_ = book_.data_sheets();
        std::unordered_map<std::string, SheetPlace<UpdateSheet>> global;
        if (!in_.dates_only) {
            book_.doing("reading the UIDs of the workbook");
            global = build_global_uid_map(data_sheets_);
        }
        roadmap_sheets_.resize(in_.roadmaps.size());
        for (std::size_t i = 0; i < in_.roadmaps.size(); ++i) update_roadmap(i);
        if (!in_.dates_only) warn_of_left_sheets();
        if (!in_.dates_only && !global.empty()) swimlane_pass(global);
        return {stats_, warnings_};
    }

private:
    const UpdateInput& in_;
    const UpdateContext& ctx_;
    UpdateBook& book_;
    std::unordered_set<std::string> plan_uids_;
    std::unordered_map<std::string, const RoadmapRow*> all_tasks_;
    std::unordered_map<std::string, const std::string*> row_warnings_;  // those not yet given
    std::vector<UpdateSheet*> data_sheets_;       // in tab order as opened
    std::unordered_set<UpdateSheet*> claimed_;    // matched by a roadmap of this update
    std::unordered_set<UpdateSheet*> title_inserted_;
    std::vector<std::string> roadmap_sheets_;     // the sheet each roadmap went to
    ImportStats stats_;
    std::vector<std::string> warnings_;

    const DiagnosticSink& sink() const { return ctx_.writer.diagnostics; }

    // The row of task `uid` is written: its warning joins the update's, once.
    void tell_row_warning(const std::string& uid) {
        const auto it = row_warnings_.find(uid);
        if (it == row_warnings_.end()) return;
        warnings_.push_back(*it->second);
        row_warnings_.erase(it);
    }

    UpdateSheet* match_by_uids(std::size_t i) {
        const Roadmap& roadmap = in_.roadmaps[i];
        std::vector<UpdateSheet*> candidates;
        for (UpdateSheet* ws : data_sheets_) {
            if (!claimed_.count(ws) && !named_after_other_roadmap(ws->name(), in_.roadmaps, i)) candidates.push_back(ws);
        }
        UpdateSheet* ws = find_sheet_by_uid(candidates, roadmap.rows);
        if (!ws) return nullptr;
        const std::string old_name = ws->name();
        emit(sink(), "  Sheet '" + old_name + "' matched by UID overlap for renamed roadmap '" + roadmap.name + "'");
        const std::string tab = tmpl::SheetNamer(book_.other_sheet_names(*ws)).take(roadmap.name);
        if (tab != old_name) ws->rename(tab);
        return ws;
    }

    void update_roadmap(std::size_t i) {
        const Roadmap& roadmap = in_.roadmaps[i];
        book_.doing("updating roadmap '" + roadmap.name + "'");
        KeyedRows xml_by_uid = keyed_rows(roadmap.rows);
        const std::string sheet_name = tmpl::sanitise_sheet_name(roadmap.name);
        UpdateSheet* ws = match_by_name(data_sheets_, claimed_, roadmap.name, sheet_name);
        if (!ws) ws = match_by_uids(i);
        if (!ws) {
            emit(sink(), "  Sheet '" + roadmap.name + "' not found \xE2\x80\x94 creating new sheet");
            roadmap_sheets_[i] = sheet_name;
            book_.add_roadmap_sheet(i, new_sheet_rows(roadmap));
            stats_.new_ += static_cast<int>(roadmap.rows.size());
            for (const RoadmapRow& rec : roadmap.rows) tell_row_warning(uid_normal_form(rec.uid));
            return;
        }
        claimed_.insert(ws);
        roadmap_sheets_[i] = ws->name();
        const bool inserted = ensure_title_row(*ws, roadmap.name);
        row_phase(*ws, xml_by_uid, inserted && in_.remap_deps);
    }

    // The rows of a sheet this update makes. A remap gave the rows whose task the
    // template holds the texts of the template's rows, which name the rows of the sheet
    // the task stood on: on the new sheet every link is made again from the sheet's own
    // rows, as a new template's are (the import told the links it drops already).
    std::vector<RoadmapRow> new_sheet_rows(const Roadmap& roadmap) const {
        if (!in_.remap_deps) return roadmap.rows;
        Roadmaps own{roadmap};
        for (RoadmapRow& row : own.front().rows) row.dep_str = DepStr();
        resolve_dependencies(own);
        return std::move(own.front().rows);
    }

    // A sheet that no roadmap matched is left as it was; when its tasks now stand on a
    // roadmap's sheet (the task that opened its roadmap left the plan, or its tag), the
    // user is told where they went.
    void warn_of_left_sheets() {
        std::unordered_map<std::string, std::size_t> roadmap_of;
        for (std::size_t i = 0; i < in_.roadmaps.size(); ++i) {
            for (const RoadmapRow& rec : in_.roadmaps[i].rows) roadmap_of.emplace(uid_normal_form(rec.uid), i);
        }
        for (UpdateSheet* ws : data_sheets_) {
            if (claimed_.count(ws)) continue;
            std::vector<std::size_t> moved_to;
            for_each_uid_row(*ws, [&](const std::string& uid, int) {
                const auto it = roadmap_of.find(uid);
                if (it != roadmap_of.end() && std::find(moved_to.begin(), moved_to.end(), it->second) == moved_to.end()) {
                    moved_to.push_back(it->second);
                }
            });
            for (const std::size_t i : moved_to) {
                std::string line = "  Warning: Sheet '" + ws->name() +
                                   "' was left as it was: no roadmap of the plan opens it any more, and its tasks "
                                   "now stand on sheet '" + roadmap_sheets_[i] + "'.";
                emit(sink(), line);
                warnings_.push_back(std::move(line));
            }
        }
    }

    // A2 := the roadmap's name, the title row inserted first when the sheet has none;
    // the row numbers of columns M and N move down with their rows. True when a row was
    // inserted. A failure the book tolerates leaves the sheet as it then is.
    bool ensure_title_row(UpdateSheet& ws, const std::string& roadmap_name) {
        try {
            if (has_title_row(ws)) {
                ws.set(tmpl::kTitleRow, col::task_name, roadmap_name);
                return false;
            }
            ws.insert_title_row();
            title_inserted_.insert(&ws);
            ws.set(tmpl::kTitleRow, col::task_name, roadmap_name);
            ws.set(tmpl::kTitleRow, col::swimlane, std::string(tmpl::kTitleMarker));
            for (int row = tmpl::kFirstDataRow, last = ws.last_row(); row <= last; ++row) {
                shift_cell_refs(ws, row, col::dependencies);
                shift_cell_refs(ws, row, col::group_row);
            }
        } catch (const std::exception& e) {
            if (!book_.title_row_failure_tolerated(e)) throw;
            emit(sink(), std::string("  Title row of '") + roadmap_name + "' left as it is: " + e.what());
        }
        return title_inserted_.count(&ws) > 0;
    }

    // Puts the row's state and rewrites its cells from the record; true when a compared
    // cell differed. The cells are compared one by one up to the first that differs.
    bool rewrite(UpdateSheet& ws, int row, const RoadmapRow& rec, bool template_deps) {
        // The fill first: the row is then open for writing, and the cells compared below
        // read from it rather than each from the row's text.
        const bool inactive = is_inactive(rec);
        ws.fill_row(row, inactive ? tmpl::FILL_INACTIVE_UPD : tmpl::FILL_NONE);
        // Back from removal: the prefix goes.
        std::string name = text_of(ws.value(row, col::task_name));
        for (std::string_view prefix : {tmpl::kPrefixRemoved, tmpl::kPrefixDeleted}) {
            if (name.starts_with(prefix)) {
                name = std::string(tmpl::trim(std::string_view(name).substr(prefix.size())));
                ws.set(row, col::task_name, name);
                break;
            }
        }
        if (inactive) {
            ++stats_.inactive;
            if (!name.starts_with(kInactiveMark)) ws.set(row, col::task_name, std::string(tmpl::kPrefixInactive) + name);
        } else if (name.starts_with(kInactiveMark)) {
            ws.set(row, col::task_name, std::string(tmpl::trim(std::string_view(name).substr(kInactiveMark.size()))));
        }

        const CellValue start = date_cell(rec.start), finish = date_cell(rec.finish);
        const std::string critical = rec.critical ? "Y" : "";
        const auto pct_differs = [&] {
            return truncated_percent(ws.value(row, col::pct_complete)) != truncated_percent(rec.pct_complete);
        };
        bool changed = false;
        if (in_.dates_only) {
            changed = differs(ws.value(row, col::start), start) || differs(ws.value(row, col::finish), finish) ||
                      pct_differs() || differs(ws.value(row, col::critical), critical);
            write_record_cells(ws, row, rec, kDatesOnlyCells);
        } else {
            changed = differs(ws.value(row, col::task_name), shown_name(rec)) ||
                      differs(ws.value(row, col::start), start) || differs(ws.value(row, col::finish), finish) ||
                      pct_differs() || differs(ws.value(row, col::bl_start), date_cell(rec.bl_start)) ||
                      differs(ws.value(row, col::bl_finish), date_cell(rec.bl_finish)) ||
                      differs(ws.value(row, col::critical), critical) ||
                      differs(ws.value(row, col::swimlane), rec.swimlane);
            write_record_cells(ws, row, rec, kRewrittenCells);
        }

        if (in_.remap_deps) {
            if (std::optional<std::string> dep = rec.dep_str.value()) {
                if (template_deps) *dep = shift_row_refs(*dep);
                const CellValue m = ws.value(row, col::dependencies);
                if (!dep->empty()) {
                    changed = changed || differs(m, *dep);
                    ws.set(row, col::dependencies, *dep);
                } else {
                    changed = changed || !is_blank(m);
                    ws.set(row, col::dependencies, CellValue());
                }
            }
        }
        return changed;
    }

    // The row a task left its roadmap from: removed while it is in the plan, else deleted.
    void mark_gone(UpdateSheet& ws, int row, const std::string& uid) {
        std::string existing = text_of(ws.value(row, col::task_name));
        for (std::string_view prefix : {tmpl::kPrefixRemoved, tmpl::kPrefixDeleted}) {
            if (existing.starts_with(prefix)) {
                existing.erase(0, prefix.size());
                break;
            }
        }
        if (plan_uids_.count(uid)) {
            ws.set(row, col::task_name, std::string(tmpl::kPrefixRemoved) + existing);
            ++stats_.removed;
        } else {
            ws.set(row, col::task_name, std::string(tmpl::kPrefixDeleted) + existing);
            ++stats_.deleted;
        }
        ws.fill_row(row, tmpl::FILL_DELETED);
    }

    void append_row(UpdateSheet& ws, int row, const std::string& uid, const RoadmapRow& rec) {
        ws.style_new_row(row);
        write_record_cells(ws, row, rec, kAppendedCells);
        ws.set(row, col::uid, uid);
    }

    // The rows of one matched sheet: states, rewriting, new rows and the skipped count.
    // `template_deps`: the records' dependency texts name rows as they stood before a
    // title row was inserted.
    void row_phase(UpdateSheet& ws, KeyedRows& xml_by_uid, bool template_deps) {
        // Read once: nothing before the appended rows adds rows.
        const int last_row = ws.last_row();
        std::vector<std::pair<std::string, int>> template_uids;  // first place, last row
        std::unordered_map<std::string, std::size_t> where;
        for_each_uid_row(ws, last_row, [&](std::string uid, int row) {
            if (auto it = where.find(uid); it != where.end()) {
                template_uids[it->second].second = row;
            } else {
                where.emplace(uid, template_uids.size());
                template_uids.emplace_back(std::move(uid), row);
            }
        });
        if (in_.dates_only) {
            for (const auto& [uid, row] : template_uids) {
                if (xml_by_uid.find(uid)) continue;
                if (auto it = all_tasks_.find(uid); it != all_tasks_.end()) xml_by_uid.put(uid, it->second);
            }
        }
        std::unordered_set<std::string> seen;
        for (const auto& [uid, row] : template_uids) {
            seen.insert(uid);
            book_.doing("updating row " + std::to_string(row) + " of sheet '" + ws.name() + "'");
            const RoadmapRow* rec = xml_by_uid.find(uid);
            if (!rec) {
                if (!in_.dates_only) mark_gone(ws, row, uid);
                continue;
            }
            if (rewrite(ws, row, *rec, template_deps)) ++stats_.updated;
            tell_row_warning(uid);
        }
        int next_row = last_value_row(ws, last_row) + 1;
        for (const auto& [uid, rec] : xml_by_uid.in_order()) {
            if (seen.count(uid)) continue;
            book_.doing("appending row " + std::to_string(next_row) + " to sheet '" + ws.name() + "'");
            append_row(ws, next_row++, uid, *rec);
            ++stats_.new_;
            tell_row_warning(uid);
        }
        // Below the last row written every row is empty in A to Q.
        for (int row = tmpl::kFirstDataRow; row < next_row; ++row) {
            if (uid_normal_form(ws.value(row, col::uid)).empty() && !is_blank(ws.value(row, col::task_name))) {
                ++stats_.skipped;
            }
        }
    }

    // Every record's lane goes into column H of the row that held its UID when the
    // workbook was opened, wherever that row stands now.
    void swimlane_pass(const std::unordered_map<std::string, SheetPlace<UpdateSheet>>& global) {
        book_.doing("carrying swimlanes across sheets");
        for (const Roadmap& roadmap : in_.roadmaps) {
            for (const RoadmapRow& rec : roadmap.rows) {
                const std::string uid = uid_normal_form(rec.uid);
                if (uid.empty()) continue;
                const auto it = global.find(uid);
                if (it == global.end()) continue;
                UpdateSheet& ws = *it->second.sheet;
                const int row = it->second.row + (title_inserted_.count(&ws) ? 1 : 0);
                if (text_of(ws.value(row, col::swimlane)) != rec.swimlane) ws.set(row, col::swimlane, rec.swimlane);
            }
        }
    }
};

}  // namespace

void write_record_cells(UpdateSheet& ws, int row, const RoadmapRow& rec, std::span<const int> columns) {
    for_each_record_cell(rec, columns,
                         CellWriters{[&](int c, const CellValue& v) { ws.set(row, c, v); },
                                     [&](int c, const std::optional<Date>& d) { ws.set_date(row, c, d); },
                                     [&](int c, Percent p) { ws.set_percent(row, c, p.value); }});
}

UpdateResult apply_update(const UpdateInput& input, const UpdateContext& ctx, UpdateBook& book) {
    return Update(input, ctx, book).run();
}

}  // namespace velvane::msproject
