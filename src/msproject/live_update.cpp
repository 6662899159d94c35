// Refreshing a template through a hidden Excel instance, with its fall-back to the
// workbook-file update, and the value conversions it compares with.

#include "msproject/live_update.h"

#include "msproject/errors.h"
#include "msproject/template_lookup.h"
#include "msproject/update_rules.h"
#include "ooxml/cell_ref.h"
#include "template/text.h"

#include <cmath>
#include <functional>
#include <unordered_set>

namespace velvane::msproject {

namespace live {

using ooxml::CellValue;

CellValue cell_value(const platform::ExcelValue& value) {
    return std::visit(
        [](const auto& v) -> CellValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, platform::AutomationDateTime>) {
                return ooxml::DateTime{v.date, std::chrono::duration_cast<std::chrono::microseconds>(v.time)};
            } else {
                return v;
            }
        },
        value);
}

platform::ExcelValue excel_value(const CellValue& value) {
    if (const auto* d = std::get_if<ooxml::Date>(&value)) return platform::AutomationDateTime{*d, {}};
    if (const auto* dt = std::get_if<ooxml::DateTime>(&value)) {
        return platform::AutomationDateTime{dt->date, std::chrono::duration_cast<std::chrono::seconds>(dt->time)};
    }
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* n = std::get_if<std::int64_t>(&value)) return static_cast<double>(*n);
    if (const auto* x = std::get_if<double>(&value)) return *x;
    if (const auto* b = std::get_if<bool>(&value)) return *b;
    return std::monostate{};
}

std::string _nxuid(const CellValue& value) {
    if (update_rules::is_blank(value)) return {};
    return uid_normal_form(value);
}

std::string _nxu2(const CellValue& value) { return _nxuid(value); }

std::optional<std::string> _nxu(const CellValue& value) {
    if (ooxml::is_empty(value)) return std::nullopt;
    std::string uid = uid_normal_form(value);
    if (uid.empty()) return std::nullopt;
    return uid;
}

long long _pct2(const CellValue& value) { return whole_percent(value); }

CellValue at_midnight(const CellValue& value) {
    if (const auto* d = std::get_if<ooxml::Date>(&value)) return ooxml::DateTime{*d, {}};
    if (const auto* dt = std::get_if<ooxml::DateTime>(&value)) return ooxml::DateTime{dt->date, {}};
    return value;
}

CellValue _fd(const CellValue& value) {
    if (ooxml::is_empty(value)) return value;
    if (std::holds_alternative<ooxml::Date>(value) || std::holds_alternative<ooxml::DateTime>(value)) {
        return at_midnight(value);
    }
    throw ImportError("Not a date: " + tmpl::text_form(value));
}

}  // namespace live

namespace {

using namespace update_rules;
namespace col = tmpl::col;
using ooxml::CellValue;
using platform::ExcelColor;

ExcelColor color_of(std::string_view hex) {
    const auto part = [&](std::size_t at) { return std::stoi(std::string(hex.substr(at, 2)), nullptr, 16); };
    return ExcelColor{part(0), part(2), part(4)};
}
ExcelColor color_of(const tmpl::FillStyle& fill) { return color_of(fill.rgb); }

std::string row_range(int row) {
    return ooxml::cell_name(row, 1) + ":" + ooxml::cell_name(row, col::count);
}

// A worksheet of the Excel instance, read the way the template lookups read a sheet.
class LiveSheet {
public:
    explicit LiveSheet(std::unique_ptr<platform::ExcelSheet> sheet) : sheet_(std::move(sheet)) {}

    std::string name() const { return sheet_->name(); }
    platform::ExcelSheet& excel() const { return *sheet_; }
    // `_rv`: one cell as read, a date at midnight of its day.
    CellValue value(int row, int column) const {
        return live::at_midnight(live::cell_value(sheet_->value(ooxml::cell_name(row, column))));
    }
    bool has_formula(int row, int column) const { return sheet_->has_formula(ooxml::cell_name(row, column)); }
    // The last row of the used range (formatted cells count), else the end of column Q.
    int last_row() const {
        try {
            return sheet_->used_range_last_row();
        } catch (const platform::AutomationError&) {
            return sheet_->end_down_row("Q1");
        }
    }
    void set(int row, int column, const CellValue& v) const {
        sheet_->set_value(ooxml::cell_name(row, column), live::excel_value(v));
    }
    void set_date(int row, int column, const std::optional<Date>& d, const std::string& format) const {
        set(row, column, date_cell(d));
        if (!format.empty()) sheet_->set_number_format(ooxml::cell_name(row, column), format);
    }
    void fill(int row, const tmpl::FillStyle& fill) const { sheet_->set_fill_color(row_range(row), color_of(fill)); }

private:
    std::unique_ptr<platform::ExcelSheet> sheet_;
};

struct LivePlace {
    LiveSheet* sheet = nullptr;
    int row = 0;
};

// The roadmaps of one update applied to the workbook open in Excel, unsaved.
class ExcelUpdate {
public:
    ExcelUpdate(const UpdateInput& in, const UpdateContext& ctx, platform::ExcelWorkbook& wb, std::string& where)
        : in_(in), ctx_(ctx), wb_(wb), where_(where) {
        for (const std::string& uid : in.all_task_uids) plan_uids_.insert(uid_normal_form(uid));
        for (const auto& [uid, row] : in.all_tasks_map) {
            const std::string key = uid_normal_form(uid);
            if (!key.empty()) all_tasks_.emplace(key, &row);
        }
        date_fmt_ = ctx.writer.excel_date_fmt;
    }

    ImportStats run() {
        where_ = "reading the worksheets";
        for (auto& s : wb_.worksheets()) sheets_.push_back(std::make_unique<LiveSheet>(std::move(s)));
        for (auto& s : sheets_) {
            if (is_data_sheet_name(s->name())) data_sheets_.push_back(s.get());
        }
        std::unordered_map<std::string, LivePlace> global;
        if (!in_.dates_only) {
            where_ = "reading the UIDs of the workbook";
            for (LiveSheet* ws : data_sheets_) {
                for_each_uid_row(*ws, [&](std::string uid, int row) { global[std::move(uid)] = LivePlace{ws, row}; });
            }
        }
        for (std::size_t i = 0; i < in_.roadmaps.size(); ++i) update_roadmap(i);
        if (!in_.dates_only && !global.empty()) swimlane_pass(global);
        return stats_;
    }

private:
    const UpdateInput& in_;
    const UpdateContext& ctx_;
    platform::ExcelWorkbook& wb_;
    std::string& where_;  // what the update is doing, for the failure report
    std::unordered_set<std::string> plan_uids_;
    std::unordered_map<std::string, const RoadmapRow*> all_tasks_;
    std::string date_fmt_;
    std::vector<std::unique_ptr<LiveSheet>> sheets_;  // every worksheet, those added included
    std::vector<LiveSheet*> data_sheets_;            // as opened, in tab order
    std::unordered_set<LiveSheet*> claimed_;
    std::unordered_set<LiveSheet*> title_inserted_;
    ImportStats stats_;

    const DiagnosticSink& sink() const { return ctx_.writer.diagnostics; }

    std::vector<LiveSheet*> all_sheets() const {
        std::vector<LiveSheet*> out;
        for (const auto& s : sheets_) out.push_back(s.get());
        return out;
    }

    LiveSheet* match_by_uids(std::size_t i) {
        const Roadmap& roadmap = in_.roadmaps[i];
        std::vector<LiveSheet*> candidates;
        for (LiveSheet* ws : data_sheets_) {
            if (!claimed_.count(ws) && !named_after_other_roadmap(ws->name(), in_.roadmaps, i)) candidates.push_back(ws);
        }
        LiveSheet* ws = find_sheet_by_uid(candidates, roadmap.rows);
        if (!ws) return nullptr;
        const std::string old_name = ws->name();
        emit(sink(), "  Sheet '" + old_name + "' matched by UID overlap for renamed roadmap '" + roadmap.name + "'");
        std::vector<std::string> others;
        for (LiveSheet* s : all_sheets()) {
            if (s != ws) others.push_back(s->name());
        }
        const std::string tab = tmpl::SheetNamer(others).take(roadmap.name);
        if (tab != old_name) ws->excel().set_name(tab);
        return ws;
    }

    void update_roadmap(std::size_t i) {
        const Roadmap& roadmap = in_.roadmaps[i];
        where_ = "updating roadmap '" + roadmap.name + "'";
        KeyedRows xml_by_uid = keyed_rows(roadmap.rows);
        const std::string sheet_name = tmpl::sanitise_sheet_name(roadmap.name);
        LiveSheet* ws = match_by_name(data_sheets_, claimed_, roadmap.name, sheet_name);
        if (!ws) ws = match_by_uids(i);
        if (!ws) {
            new_sheet(i);
            return;
        }
        claimed_.insert(ws);
        const bool inserted = ensure_title_row(*ws, roadmap.name);
        row_phase(*ws, xml_by_uid, inserted && in_.dates_only);
    }

    // Where a new sheet goes: after Config for the first roadmap (after the first sheet
    // when there is none), after the previous roadmap's sheet for a later one.
    std::unique_ptr<platform::ExcelSheet> add_placed_sheet(std::size_t i) {
        try {
            const std::vector<LiveSheet*> sheets = all_sheets();
            LiveSheet* after = nullptr;
            if (i == 0) {
                after = live::find_sheet_exact(sheets, tmpl::kConfigSheetName);
                if (!after && !sheets.empty()) after = sheets.front();
            } else {
                after = live::find_sheet_exact(sheets, tmpl::sanitise_sheet_name(in_.roadmaps[i - 1].name));
            }
            return wb_.add_worksheet(after ? &after->excel() : nullptr);
        } catch (const platform::AutomationError&) {
            return wb_.add_worksheet(nullptr);
        }
    }

    void new_sheet(std::size_t i) {
        const Roadmap& roadmap = in_.roadmaps[i];
        emit(sink(), "  Sheet '" + roadmap.name + "' not found \xE2\x80\x94 creating new sheet");
        std::vector<std::string> names;
        for (LiveSheet* s : all_sheets()) names.push_back(s->name());
        const std::string sn = tmpl::SheetNamer(names).take(roadmap.name);
        sheets_.push_back(std::make_unique<LiveSheet>(add_placed_sheet(i)));
        const LiveSheet& ws = *sheets_.back();
        platform::ExcelSheet& xs = ws.excel();
        xs.set_name(sn);

        std::vector<platform::ExcelValue> headers;
        for (const auto& h : tmpl::kHeaders) headers.emplace_back(std::string(h.header));
        const std::string header_range = row_range(tmpl::kHeaderRow);
        xs.set_row_values(header_range, headers);
        xs.set_fill_color(header_range, color_of(tmpl::FILL_COLHDR));
        xs.set_font(header_range, color_of(tmpl::FONT_COLHDR.color), tmpl::FONT_COLHDR.bold, tmpl::FONT_COLHDR.size);
        ws.set(tmpl::kTitleRow, col::task_name, roadmap.name);
        ws.set(tmpl::kTitleRow, col::swimlane, std::string(tmpl::kTitleMarker));

        int r = tmpl::kFirstDataRow;
        for (const RoadmapRow& rec : roadmap.rows) {
            ws.set(r, col::task_name, rec.task_name);
            ws.set(r, col::duration, rec.duration);
            ws.set_date(r, col::start, rec.start, date_fmt_);
            ws.set_date(r, col::finish, rec.finish, date_fmt_);
            ws.set(r, col::pct_complete, static_cast<std::int64_t>(rec.pct_complete));
            ws.set_date(r, col::bl_start, rec.bl_start, date_fmt_);
            ws.set_date(r, col::bl_finish, rec.bl_finish, date_fmt_);
            ws.set(r, col::swimlane, rec.swimlane);
            ws.set(r, col::flag, rec.flag);
            ws.set(r, col::notes, rec.notes);
            ws.set(r, col::dependencies, rec.dep_str.text());
            ws.set(r, col::critical, std::string(rec.critical ? "Y" : ""));
            ws.set(r, col::uid, rec.uid);
            ws.fill(r, is_inactive(rec) ? tmpl::FILL_INACTIVE : tmpl::FILL_NEW);
            ++r;
        }
        try {
            xs.freeze_panes_at(ooxml::cell_name(tmpl::kFirstDataRow, 1));
        } catch (const platform::AutomationError&) {
        }
        stats_.new_ += static_cast<int>(roadmap.rows.size());
        emit(sink(), "  Sheet '" + sn + "': " + std::to_string(roadmap.rows.size()) + " rows written (livebook)");
    }

    // A row reference in column M or N moved down with its rows; formulas move by themselves.
    void shift_cell_refs(const LiveSheet& ws, int row, int column) {
        if (ws.has_formula(row, column)) return;
        const CellValue v = ws.value(row, column);
        if (const auto* s = std::get_if<std::string>(&v)) {
            if (std::string moved = shift_row_refs(*s); moved != *s) ws.set(row, column, moved);
        } else if (const auto* d = std::get_if<double>(&v)) {
            if (*d >= tmpl::kTitleRow && *d < 1e12 && *d == std::trunc(*d)) ws.set(row, column, *d + 1);
        }
    }

    // A2 := the roadmap's name, the title row inserted first when the sheet has none; a
    // failure here leaves the sheet as it then is. True when a row was inserted.
    bool ensure_title_row(LiveSheet& ws, const std::string& roadmap_name) {
        bool inserted = false;
        try {
            if (has_title_row(ws)) {
                ws.set(tmpl::kTitleRow, col::task_name, roadmap_name);
                return false;
            }
            ws.excel().insert_row(tmpl::kTitleRow);
            inserted = true;
            title_inserted_.insert(&ws);
            ws.set(tmpl::kTitleRow, col::task_name, roadmap_name);
            ws.set(tmpl::kTitleRow, col::swimlane, std::string(tmpl::kTitleMarker));
            for (int row = tmpl::kFirstDataRow, last = ws.last_row(); row <= last; ++row) {
                shift_cell_refs(ws, row, col::dependencies);
                shift_cell_refs(ws, row, col::group_row);
            }
        } catch (const platform::AutomationError& e) {
            emit(sink(), std::string("  Title row of '") + roadmap_name + "' left as it is: " + e.what());
        }
        return inserted;
    }

    void write_task_cells(const LiveSheet& ws, int row, const RoadmapRow& rec) {
        ws.set(row, col::task_name, shown_name(rec));
        ws.set(row, col::duration, rec.duration);
        ws.set_date(row, col::start, rec.start, date_fmt_);
        ws.set_date(row, col::finish, rec.finish, date_fmt_);
        ws.set(row, col::pct_complete, static_cast<std::int64_t>(rec.pct_complete));
        ws.set_date(row, col::bl_start, rec.bl_start, date_fmt_);
        ws.set_date(row, col::bl_finish, rec.bl_finish, date_fmt_);
        ws.set(row, col::critical, rec.critical ? CellValue(std::string("Y")) : CellValue());
        ws.set(row, col::swimlane, rec.swimlane);
    }

    bool rewrite(const LiveSheet& ws, int row, const RoadmapRow& rec, bool template_deps) {
        const std::string existing = text_of(ws.value(row, col::task_name));
        for (std::string_view prefix : {tmpl::kPrefixRemoved, tmpl::kPrefixDeleted}) {
            if (existing.starts_with(prefix)) {
                ws.set(row, col::task_name, std::string(tmpl::trim(std::string_view(existing).substr(prefix.size()))));
                break;
            }
        }
        const std::string name = text_of(ws.value(row, col::task_name));
        if (is_inactive(rec)) {
            ++stats_.inactive;
            if (!name.starts_with(kInactiveMark)) ws.set(row, col::task_name, std::string(tmpl::kPrefixInactive) + name);
            ws.fill(row, tmpl::FILL_INACTIVE_UPD);
        } else {
            if (name.starts_with(kInactiveMark)) {
                ws.set(row, col::task_name, std::string(tmpl::trim(std::string_view(name).substr(kInactiveMark.size()))));
            }
            ws.fill(row, tmpl::FILL_NONE);
        }

        const CellValue start = date_cell(rec.start), finish = date_cell(rec.finish);
        const std::string critical = rec.critical ? "Y" : "";
        const auto pct_differs = [&] {
            return live::_pct2(ws.value(row, col::pct_complete)) != live::_pct2(std::int64_t{rec.pct_complete});
        };
        bool changed = false;
        if (in_.dates_only) {
            changed = differs(ws.value(row, col::start), start) || differs(ws.value(row, col::finish), finish) ||
                      pct_differs() || differs(ws.value(row, col::critical), critical);
            ws.set_date(row, col::start, rec.start, date_fmt_);
            ws.set_date(row, col::finish, rec.finish, date_fmt_);
            ws.set(row, col::pct_complete, static_cast<std::int64_t>(rec.pct_complete));
            ws.set(row, col::critical, rec.critical ? CellValue(critical) : CellValue());
        } else {
            changed = differs(ws.value(row, col::task_name), shown_name(rec)) ||
                      differs(ws.value(row, col::start), start) || differs(ws.value(row, col::finish), finish) ||
                      pct_differs() || differs(ws.value(row, col::bl_start), date_cell(rec.bl_start)) ||
                      differs(ws.value(row, col::bl_finish), date_cell(rec.bl_finish)) ||
                      differs(ws.value(row, col::critical), critical) ||
                      differs(ws.value(row, col::swimlane), rec.swimlane);
            write_task_cells(ws, row, rec);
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

    void mark_gone(const LiveSheet& ws, int row, const std::string& uid) {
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
        ws.fill(row, tmpl::FILL_DELETED);
    }

    // The last row holding a value (or a formula) in A to Q, at least the title row.
    static int last_value_row(const LiveSheet& ws, int last) {
        for (int row = last; row > tmpl::kTitleRow; --row) {
            for (int c = 1; c <= col::count; ++c) {
                const CellValue v = ws.value(row, c);
                const auto* s = std::get_if<std::string>(&v);
                if ((!ooxml::is_empty(v) && !(s && s->empty())) || ws.has_formula(row, c)) return row;
            }
        }
        return tmpl::kTitleRow;
    }

    void append_row(const LiveSheet& ws, int row, const std::string& uid, const RoadmapRow& rec) {
        ws.fill(row, tmpl::FILL_NEW);
        write_task_cells(ws, row, rec);
        ws.set(row, col::flag, rec.flag);
        ws.set(row, col::critical, std::string(rec.critical ? "Y" : ""));
        ws.set(row, col::uid, uid);
    }

    void row_phase(const LiveSheet& ws, KeyedRows& xml_by_uid, bool template_deps) {
        const int last_row = ws.last_row();
        std::vector<std::pair<std::string, int>> template_uids;  // first place, last row
        std::unordered_map<std::string, std::size_t> where;
        for (int row = has_title_row(ws) ? tmpl::kFirstDataRow : tmpl::kTitleRow; row <= last_row; ++row) {
            std::optional<std::string> uid = live::_nxu(ws.value(row, col::uid));
            if (!uid) continue;
            if (auto it = where.find(*uid); it != where.end()) {
                template_uids[it->second].second = row;
            } else {
                where.emplace(*uid, template_uids.size());
                template_uids.emplace_back(std::move(*uid), row);
            }
        }
        if (in_.dates_only) {
            for (const auto& [uid, row] : template_uids) {
                if (xml_by_uid.find(uid)) continue;
                if (auto it = all_tasks_.find(uid); it != all_tasks_.end()) xml_by_uid.put(uid, it->second);
            }
        }
        std::unordered_set<std::string> seen;
        for (const auto& [uid, row] : template_uids) {
            seen.insert(uid);
            where_ = "updating row " + std::to_string(row) + " of sheet '" + ws.name() + "'";
            const RoadmapRow* rec = xml_by_uid.find(uid);
            if (!rec) {
                if (!in_.dates_only) mark_gone(ws, row, uid);
                continue;
            }
            if (rewrite(ws, row, *rec, template_deps)) ++stats_.updated;
        }
        int next_row = last_value_row(ws, last_row) + 1;
        for (const auto& [uid, rec] : xml_by_uid.in_order()) {
            if (seen.count(uid)) continue;
            where_ = "appending row " + std::to_string(next_row) + " to sheet '" + ws.name() + "'";
            append_row(ws, next_row++, uid, *rec);
            ++stats_.new_;
        }
        for (int row = tmpl::kFirstDataRow; row < next_row; ++row) {
            if (uid_normal_form(ws.value(row, col::uid)).empty() && !is_blank(ws.value(row, col::task_name))) {
                ++stats_.skipped;
            }
        }
    }

    void swimlane_pass(const std::unordered_map<std::string, LivePlace>& global) {
        where_ = "carrying swimlanes across sheets";
        for (const Roadmap& roadmap : in_.roadmaps) {
            for (const RoadmapRow& rec : roadmap.rows) {
                const std::string uid = live::_nxu2(rec.uid);
                if (uid.empty()) continue;
                const auto it = global.find(uid);
                if (it == global.end()) continue;
                const LiveSheet& ws = *it->second.sheet;
                const int row = it->second.row + (title_inserted_.count(it->second.sheet) ? 1 : 0);
                if (text_of(ws.value(row, col::swimlane)) != rec.swimlane) ws.set(row, col::swimlane, rec.swimlane);
            }
        }
    }
};

bool speaks_of_access(std::string_view message) {
    const std::string lower = tmpl::to_lower(message);
    for (std::string_view word : {"permission", "locked", "access"}) {
        if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

UpdateResult update_excel_live(const UpdateInput& input, const UpdateContext& ctx, platform::ExcelAutomation& excel) {
    const DiagnosticSink& sink = ctx.writer.diagnostics;
    std::unique_ptr<platform::ExcelApplication> app;
    std::unique_ptr<platform::ExcelWorkbook> wb;
    // Every way out quits the instance; a failing quit is ignored.
    const auto release = [&](bool close_workbook) {
        if (wb && close_workbook) {
            try {
                wb->close_without_saving();
            } catch (const std::exception&) {
            }
        }
        wb.reset();
        if (app) {
            try {
                app->quit();
            } catch (const std::exception&) {
            }
            app.reset();
        }
    };
    struct QuitOnExit {
        std::function<void()> fn;
        ~QuitOnExit() { fn(); }
    } quit_on_exit{[&] { release(true); }};

    std::string where = "starting Excel";
    bool saved = false;
    ImportStats stats;
    try {
        app = excel.start_hidden();
        where = "opening the template";
        try {
            wb = app->open(input.template_path);
        } catch (const std::exception& e) {
            release(false);
            if (speaks_of_access(e.what())) fail<FileInUseError>(sink, in_use_text(input.template_path), true);
            throw;
        }
        {
            ExcelUpdate update(input, ctx, *wb, where);
            stats = update.run();
        }
        where = "saving the template";
        wb->save();
        saved = true;
        where = "closing the template";
        wb->close_without_saving();
        wb.reset();
        emit(sink, "");
        emit(sink, "  Saved: " + input.template_path.string() + " (livebook)");
        return {stats, {}};
    } catch (const FileInUseError&) {
        throw;
    } catch (const std::exception& e) {
        if (saved) {
            // The file holds the update already: running it again would apply it twice.
            emit(sink, std::string("  Warning: after the livebook save, ") + where + " failed: " + e.what());
            emit(sink, "");
            emit(sink, "  Saved: " + input.template_path.string() + " (livebook)");
            return {stats, {}};
        }
        emit(sink, std::string("ERROR in livebook update: ") + e.what() + "\n  while " + where);
        emit(sink, "  Falling back to filebook...");
        release(true);
    }
    return update_excel_file(input, ctx);
}

LiveUpdate make_live_update(std::shared_ptr<platform::ExcelAutomation> excel) {
    if (!excel || !excel->available()) return {};
    return [excel](const UpdateInput& input, const UpdateContext& ctx) { return update_excel_live(input, ctx, *excel); };
}

}  // namespace velvane::msproject
