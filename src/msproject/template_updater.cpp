// Refreshing a template workbook from a new import: the entry, the dates-only
// regrouping, the dependency remap and the workbook-file update.

#include "msproject/template_updater.h"

#include "msproject/errors.h"
#include "msproject/template_lookup.h"
#include "msproject/update_rules.h"
#include "msproject/uid_form.h"
#include "msproject/values.h"
#include "ooxml/error.h"
#include "ooxml/workbook.h"
#include "template/cell_text.h"
#include "template/format.h"
#include "template/text.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace velvane::msproject {

namespace {

using namespace update_rules;
namespace col = tmpl::col;
using ooxml::CellValue;
using ooxml::SheetEditor;

// The sheets of a workbook that hold cells (chart sheets left out), in tab order.
template <class Book>
std::vector<std::string> data_sheet_names(const Book& book) {
    std::vector<std::string> names;
    for (const std::string& name : book.worksheet_names()) {
        if (is_data_sheet_name(name)) names.push_back(name);
    }
    return names;
}

// UID normal form -> the name of the last data sheet that holds it, read-only.
std::unordered_map<std::string, std::string> uid_sheets(const ooxml::WorkbookReader& book) {
    std::unordered_map<std::string, std::string> map;
    for (const std::string& name : data_sheet_names(book)) {
        for_each_uid_row(*book.sheet(name), [&](std::string uid, int) { map[std::move(uid)] = name; });
    }
    return map;
}

// A row reference held as a number or as text in a cell, moved as shift_row_refs does.
void shift_cell_refs(SheetEditor& ws, int row, int column) {
    if (ws.formula(row, column)) return;  // formulas moved with the rows already
    const CellValue v = ws.value(row, column);
    if (const auto* s = std::get_if<std::string>(&v)) {
        if (std::string moved = shift_row_refs(*s); moved != *s) ws.set_value(row, column, moved);
    } else if (const auto* n = std::get_if<std::int64_t>(&v)) {
        if (*n >= tmpl::kTitleRow && *n < (std::int64_t{1} << 40)) ws.set_value(row, column, *n + 1);
    } else if (const auto* d = std::get_if<double>(&v)) {
        if (*d >= tmpl::kTitleRow && *d < 1e12 && *d == std::trunc(*d)) ws.set_value(row, column, *d + 1);
    }
}

// One call of the workbook-file update.
class FileUpdate {
public:
    FileUpdate(const UpdateInput& in, const UpdateContext& ctx) : in_(in), ctx_(ctx) {
        for (const std::string& uid : in.all_task_uids) plan_uids_.insert(uid_normal_form(uid));
        for (const auto& [uid, row] : in.all_tasks_map) {
            const std::string key = uid_normal_form(uid);
            if (!key.empty()) all_tasks_.emplace(key, &row);
        }
        date_fmt_ = ctx.writer.excel_date_fmt;
        open();
    }

    UpdateResult run() {
        std::unordered_map<std::string, UidPlace> global;
        if (!in_.dates_only) global = build_global_uid_map(data_sheets_);
        for (std::size_t i = 0; i < in_.roadmaps.size(); ++i) update_roadmap(i);
        if (!in_.dates_only && !global.empty()) swimlane_pass(global);
        save();
        return {stats_, {}};
    }

private:
    const UpdateInput& in_;
    const UpdateContext& ctx_;
    std::unordered_set<std::string> plan_uids_;
    std::unordered_map<std::string, const RoadmapRow*> all_tasks_;
    std::string date_fmt_;
    std::optional<ooxml::WorkbookEditor> wb_;
    std::vector<SheetEditor*> data_sheets_;          // in tab order as loaded
    std::unordered_set<SheetEditor*> claimed_;       // matched by a roadmap of this update
    std::unordered_set<SheetEditor*> title_inserted_;
    ImportStats stats_;

    const DiagnosticSink& sink() const { return ctx_.writer.diagnostics; }

    void open() {
        const std::filesystem::path& path = in_.template_path;
        std::vector<std::string> names;
        try {
            wb_.emplace(ooxml::WorkbookEditor::open(path));
            names = data_sheet_names(ooxml::WorkbookReader::open(path));
        } catch (const ooxml::AccessDeniedError&) {
            fail<FileInUseError>(sink(), in_use_text(path), true);
        } catch (const ooxml::Error& e) {
            fail<ImportError>(sink(), std::string("ERROR: Could not open template: ") + e.what(), false);
        }
        for (const std::string& name : names) data_sheets_.push_back(wb_->sheet(name));
    }

    void save() {
        try {
            wb_->save(in_.template_path);
        } catch (const ooxml::UnwritableTargetError&) {
            fail<FileInUseError>(sink(), in_use_text(in_.template_path), true);
        }
        emit(sink(), "");
        emit(sink(), "  Saved: " + in_.template_path.string() + " (filebook)");
    }

    SheetEditor* match_by_uids(std::size_t i) {
        const Roadmap& roadmap = in_.roadmaps[i];
        std::vector<SheetEditor*> candidates;
        for (SheetEditor* ws : data_sheets_) {
            if (!claimed_.count(ws) && !named_after_other_roadmap(ws->name(), in_.roadmaps, i)) candidates.push_back(ws);
        }
        SheetEditor* ws = find_sheet_by_uid(candidates, roadmap.rows);
        if (!ws) return nullptr;
        emit(sink(), "  Sheet '" + ws->name() + "' matched by UID overlap for renamed roadmap '" + roadmap.name + "'");
        std::vector<std::string> others;
        for (const std::string& name : wb_->sheet_names()) {
            if (name != ws->name()) others.push_back(name);
        }
        const std::string tab = tmpl::SheetNamer(others).take(roadmap.name);
        if (tab != ws->name()) wb_->rename_sheet(ws->name(), tab);
        return ws;
    }

    void update_roadmap(std::size_t i) {
        const Roadmap& roadmap = in_.roadmaps[i];
        KeyedRows xml_by_uid = keyed_rows(roadmap.rows);
        const std::string sheet_name = tmpl::sanitise_sheet_name(roadmap.name);
        SheetEditor* ws = match_by_name(data_sheets_, claimed_, roadmap.name, sheet_name);
        if (!ws) ws = match_by_uids(i);
        if (!ws) {
            emit(sink(), "  Sheet '" + roadmap.name + "' not found \xE2\x80\x94 creating new sheet");
            write_roadmap_sheet(*wb_, sheet_name, roadmap.rows, i + 1, roadmap.name, ctx_.writer);
            stats_.new_ += static_cast<int>(roadmap.rows.size());
            return;
        }
        claimed_.insert(ws);
        const bool inserted = ensure_title_row(*ws, roadmap.name);
        row_phase(*ws, xml_by_uid, inserted && in_.dates_only);
    }

    // Sets A2 to the roadmap's name, inserting the title row first when the sheet has
    // none. True when a row was inserted.
    bool ensure_title_row(SheetEditor& ws, const std::string& roadmap_name) {
        if (has_title_row(ws)) {
            ws.set_value(tmpl::kTitleRow, col::task_name, roadmap_name);
            return false;
        }
        ws.insert_rows(tmpl::kTitleRow);
        title_inserted_.insert(&ws);
        ws.set_value(tmpl::kTitleRow, col::task_name, roadmap_name);
        ws.set_value(tmpl::kTitleRow, col::swimlane, std::string(tmpl::kTitleMarker));
        for (int row = tmpl::kFirstDataRow, last = ws.last_row(); row <= last; ++row) {
            shift_cell_refs(ws, row, col::dependencies);
            shift_cell_refs(ws, row, col::group_row);
        }
        return true;
    }

    void fill_row(SheetEditor& ws, int row, const tmpl::FillStyle& fill) {
        const ooxml::Fill f{std::string(fill.rgb)};
        for (int c = 1; c <= col::count; ++c) ws.set_fill(row, c, f);
    }

    void set_date(SheetEditor& ws, int row, int column, const std::optional<Date>& d) {
        if (!date_fmt_.empty()) ws.set_number_format(row, column, date_fmt_);
        ws.set_value(row, column, date_cell(d));
    }

    // The cells a full update writes from a record: name, duration, dates, progress,
    // critical flag and lane.
    void write_task_cells(SheetEditor& ws, int row, const RoadmapRow& rec) {
        ws.set_value(row, col::task_name, shown_name(rec));
        ws.set_value(row, col::duration, rec.duration);
        set_date(ws, row, col::start, rec.start);
        set_date(ws, row, col::finish, rec.finish);
        ws.set_value(row, col::pct_complete, rec.pct_complete);
        set_date(ws, row, col::bl_start, rec.bl_start);
        set_date(ws, row, col::bl_finish, rec.bl_finish);
        ws.set_value(row, col::critical, std::string(rec.critical ? "Y" : ""));
        ws.set_value(row, col::swimlane, rec.swimlane);
    }

    // Puts the row's state and rewrites its cells from the record; true when a compared
    // cell differed.
    bool rewrite(SheetEditor& ws, int row, const RoadmapRow& rec, bool template_deps) {
        // Back from removal: the prefix goes.
        const std::string existing = text_of(ws.value(row, col::task_name));
        for (std::string_view prefix : {tmpl::kPrefixRemoved, tmpl::kPrefixDeleted}) {
            if (existing.starts_with(prefix)) {
                ws.set_value(row, col::task_name, std::string(tmpl::trim(std::string_view(existing).substr(prefix.size()))));
                break;
            }
        }
        const std::string name = text_of(ws.value(row, col::task_name));
        if (is_inactive(rec)) {
            ++stats_.inactive;
            if (!name.starts_with(kInactiveMark)) ws.set_value(row, col::task_name, std::string(tmpl::kPrefixInactive) + name);
            fill_row(ws, row, tmpl::FILL_INACTIVE_UPD);
        } else {
            if (name.starts_with(kInactiveMark)) {
                ws.set_value(row, col::task_name, std::string(tmpl::trim(std::string_view(name).substr(kInactiveMark.size()))));
            }
            fill_row(ws, row, tmpl::FILL_NONE);
        }

        const CellValue start = date_cell(rec.start), finish = date_cell(rec.finish);
        const std::string critical = rec.critical ? "Y" : "";
        bool changed = differs(ws.value(row, col::start), start) || differs(ws.value(row, col::finish), finish) ||
                       whole_percent(ws.value(row, col::pct_complete)) != whole_percent(rec.pct_complete) ||
                       differs(ws.value(row, col::critical), critical);
        if (in_.dates_only) {
            set_date(ws, row, col::start, rec.start);
            set_date(ws, row, col::finish, rec.finish);
            ws.set_value(row, col::pct_complete, rec.pct_complete);
            ws.set_value(row, col::critical, critical);
        } else {
            const std::string shown = shown_name(rec);
            changed = changed || differs(ws.value(row, col::task_name), shown) ||
                      differs(ws.value(row, col::bl_start), date_cell(rec.bl_start)) ||
                      differs(ws.value(row, col::bl_finish), date_cell(rec.bl_finish)) ||
                      differs(ws.value(row, col::swimlane), rec.swimlane);
            write_task_cells(ws, row, rec);
        }

        if (in_.remap_deps) {
            if (std::optional<std::string> dep = rec.dep_str.value()) {
                if (template_deps) *dep = shift_row_refs(*dep);
                const CellValue m = ws.value(row, col::dependencies);
                if (!dep->empty()) {
                    changed = changed || differs(m, *dep);
                    ws.set_value(row, col::dependencies, *dep);
                } else {
                    changed = changed || !is_blank(m);
                    ws.set_value(row, col::dependencies, CellValue());
                }
            }
        }
        return changed;
    }

    // The row a task left its roadmap from: removed while it is in the plan, else deleted.
    void mark_gone(SheetEditor& ws, int row, const std::string& uid) {
        std::string existing = text_of(ws.value(row, col::task_name));
        for (std::string_view prefix : {tmpl::kPrefixRemoved, tmpl::kPrefixDeleted}) {
            if (existing.starts_with(prefix)) {
                existing.erase(0, prefix.size());
                break;
            }
        }
        if (plan_uids_.count(uid)) {
            ws.set_value(row, col::task_name, std::string(tmpl::kPrefixRemoved) + existing);
            ++stats_.removed;
        } else {
            ws.set_value(row, col::task_name, std::string(tmpl::kPrefixDeleted) + existing);
            ++stats_.deleted;
        }
        fill_row(ws, row, tmpl::FILL_DELETED);
    }

    // The last row holding a value (or a formula) in A to Q, at least the title row.
    static int last_value_row(const SheetEditor& ws) {
        for (int row = ws.last_row(); row > tmpl::kTitleRow; --row) {
            for (int c = 1; c <= col::count; ++c) {
                const CellValue v = ws.value(row, c);
                const auto* s = std::get_if<std::string>(&v);
                if ((!ooxml::is_empty(v) && !(s && s->empty())) || ws.formula(row, c)) return row;
            }
        }
        return tmpl::kTitleRow;
    }

    void append_row(SheetEditor& ws, int row, const std::string& uid, const RoadmapRow& rec) {
        ooxml::CellStyle style;
        style.font = ooxml::Font{std::string(tmpl::FONT_BODY.name), tmpl::FONT_BODY.size, tmpl::FONT_BODY.bold, false,
                                 std::string(tmpl::FONT_BODY.color)};
        style.fill = ooxml::Fill{std::string(tmpl::FILL_NEW.rgb)};
        style.border = ooxml::Border{std::string(tmpl::BORDER.left.color)};
        for (int c = 1; c <= col::count; ++c) ws.change_style(row, c, style);
        write_task_cells(ws, row, rec);
        ws.set_value(row, col::flag, rec.flag);
        ws.set_value(row, col::uid, uid);
    }

    // The rows of one matched sheet: states, rewriting, new rows and the skipped count.
    // `template_deps`: the records' dependency texts name rows as they stood before a
    // title row was inserted.
    void row_phase(SheetEditor& ws, KeyedRows& xml_by_uid, bool template_deps) {
        std::vector<std::pair<std::string, int>> template_uids;  // first place, last row
        std::unordered_map<std::string, std::size_t> where;
        for_each_uid_row(ws, [&](std::string uid, int row) {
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
            const RoadmapRow* rec = xml_by_uid.find(uid);
            if (!rec) {
                if (!in_.dates_only) mark_gone(ws, row, uid);
                continue;
            }
            if (rewrite(ws, row, *rec, template_deps)) ++stats_.updated;
        }
        int next_row = last_value_row(ws) + 1;
        for (const auto& [uid, rec] : xml_by_uid.in_order()) {
            if (seen.count(uid)) continue;
            append_row(ws, next_row++, uid, *rec);
            ++stats_.new_;
        }
        for (int row = tmpl::kFirstDataRow, last = ws.last_row(); row <= last; ++row) {
            if (uid_normal_form(ws.value(row, col::uid)).empty() && !is_blank(ws.value(row, col::task_name))) {
                ++stats_.skipped;
            }
        }
    }

    // Every record's lane goes into column H of the row that held its UID when the
    // workbook was loaded, wherever that row stands now.
    void swimlane_pass(const std::unordered_map<std::string, UidPlace>& global) {
        for (const Roadmap& roadmap : in_.roadmaps) {
            for (const RoadmapRow& rec : roadmap.rows) {
                const std::string uid = uid_normal_form(rec.uid);
                if (uid.empty()) continue;
                const auto it = global.find(uid);
                if (it == global.end()) continue;
                SheetEditor& ws = *it->second.sheet;
                const int row = it->second.row + (title_inserted_.count(&ws) ? 1 : 0);
                if (text_of(ws.value(row, col::swimlane)) != rec.swimlane) ws.set_value(row, col::swimlane, rec.swimlane);
            }
        }
    }
};

}  // namespace

UpdateResult update_excel(UpdateInput input, const UpdateContext& ctx) {
    if (input.dates_only) {
        auto flat = std::find_if(input.roadmaps.begin(), input.roadmaps.end(),
                                 [](const Roadmap& r) { return r.name == DATES_ONLY_KEY; });
        if (flat != input.roadmaps.end()) {
            input.roadmaps = expand_dates_only_roadmaps(flat->rows, input.template_path, ctx.writer.diagnostics);
            if (input.roadmaps.empty()) return {};
        }
    }
    if (ctx.live_update) return ctx.live_update(input, ctx);
    return update_excel_file(input, ctx);
}

UpdateResult update_excel_file(const UpdateInput& input, const UpdateContext& ctx) {
    return FileUpdate(input, ctx).run();
}

Roadmaps expand_dates_only_roadmaps(const std::vector<RoadmapRow>& all_rows, const std::filesystem::path& template_path,
                                    const DiagnosticSink& diagnostics) {
    std::optional<ooxml::WorkbookReader> book;
    try {
        book.emplace(ooxml::WorkbookReader::open(template_path));
    } catch (const ooxml::Error&) {
        return {Roadmap{"Updates", all_rows}};
    }
    const auto sheet_of = uid_sheets(*book);
    Roadmaps groups;
    for (const RoadmapRow& row : all_rows) {
        const std::string uid = uid_normal_form(row.uid);
        if (uid.empty()) continue;
        const auto it = sheet_of.find(uid);
        if (it == sheet_of.end()) continue;
        Roadmap* group = find_roadmap(groups, it->second);
        if (!group) group = &groups.emplace_back(Roadmap{it->second, {}});
        group->rows.push_back(row);
    }
    if (groups.empty()) {
        emit(diagnostics,
             "  Warning: No UIDs matched in dates_only mode. Check that col Q (UID) is populated in the template.");
    }
    return groups;
}

RoadmapRow dates_only_row(const MSPTask& task) {
    RoadmapRow row;
    row.task_name = task.name;
    row.start = task.start;
    row.finish = task.finish;
    row.pct_complete = task.pct_complete;
    row.bl_start = task.bl_start;
    row.bl_finish = task.bl_finish;
    row.duration = task.duration;
    row.flag = task.milestone ? std::string(tmpl::kFlagMilestone) : std::string();
    row.notes = task.notes;
    row.critical = task.critical;
    row.active = task.active;
    row.uid = task.uid;
    row.pred_uids = task.predecessors;
    return row;
}

DependencyRemap remap_deps_from_template(const std::filesystem::path& template_path, const std::vector<MSPTask>& tasks) {
    std::vector<std::pair<std::string, const std::vector<PredecessorLink>*>> pred_map;
    std::unordered_map<std::string, std::size_t> pred_index;
    for (const MSPTask& task : tasks) {
        const std::string uid = uid_normal_form(task.uid);
        if (uid.empty() || task.predecessors.empty()) continue;
        if (auto it = pred_index.find(uid); it != pred_index.end()) {
            pred_map[it->second].second = &task.predecessors;
        } else {
            pred_index.emplace(uid, pred_map.size());
            pred_map.emplace_back(uid, &task.predecessors);
        }
    }
    DependencyRemap remap;
    const ooxml::WorkbookReader book = ooxml::WorkbookReader::open(template_path);
    for (const std::string& name : data_sheet_names(book)) {
        for_each_uid_row(*book.sheet(name), [&](std::string uid, int row) { remap.uid_to_row[std::move(uid)] = {name, row}; });
    }
    for (const auto& [uid, preds] : pred_map) {
        const auto own = remap.uid_to_row.find(uid);
        if (own == remap.uid_to_row.end()) continue;
        const auto& [sheet, row] = own->second;
        std::string text;
        for (const PredecessorLink& link : *preds) {
            const auto pred = remap.uid_to_row.find(uid_normal_form(link.uid));
            if (pred == remap.uid_to_row.end() || pred->second.first != sheet) continue;
            if (!text.empty()) text += ',';
            text += std::to_string(pred->second.second) + link.type;
        }
        remap.result[sheet][row] = text;
    }
    return remap;
}

void attach_remapped_deps(std::vector<RoadmapRow>& rows, const std::filesystem::path& template_path,
                          const std::vector<MSPTask>& tasks, const DiagnosticSink& diagnostics) {
    DependencyRemap remap;
    try {
        remap = remap_deps_from_template(template_path, tasks);
    } catch (const std::exception& e) {
        emit(diagnostics, std::string("  Dep remap warning: ") + e.what());
        return;
    }
    for (RoadmapRow& row : rows) {
        if (row.uid.empty()) continue;
        const auto text = remapped_dep_text(remap, row.uid);
        row.dep_str = text ? DepStr::of(*text) : DepStr::none();
    }
}

std::optional<std::string> remapped_dep_text(const DependencyRemap& remap, std::string_view uid) {
    const auto place = remap.uid_to_row.find(uid_normal_form(uid));
    if (place == remap.uid_to_row.end()) return std::nullopt;
    const auto sheet = remap.result.find(place->second.first);
    if (sheet == remap.result.end()) return std::nullopt;
    const auto text = sheet->second.find(place->second.second);
    if (text == sheet->second.end()) return std::nullopt;
    return text->second;
}

}  // namespace velvane::msproject
