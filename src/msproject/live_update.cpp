// Refreshing a template through a hidden Excel instance, with its fall-back to the
// workbook-file update, and the conversions between its cell values and Excel's.

#include "msproject/live_update.h"

#include "msproject/errors.h"
#include "msproject/row_cells.h"
#include "msproject/template_lookup.h"
#include "msproject/update_rules.h"
#include "msproject/workbook_update.h"
#include "ooxml/cell_ref.h"
#include "template/text.h"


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
    if (const auto* s = std::get_if<std::string>(&value)) return s->empty() ? *s : "'" + *s;
    if (const auto* n = std::get_if<std::int64_t>(&value)) return static_cast<double>(*n);
    if (const auto* x = std::get_if<double>(&value)) return *x;
    if (const auto* b = std::get_if<bool>(&value)) return *b;
    return std::monostate{};
}

CellValue at_midnight(const CellValue& value) {
    if (const auto* d = std::get_if<ooxml::Date>(&value)) return ooxml::DateTime{*d, {}};
    if (const auto* dt = std::get_if<ooxml::DateTime>(&value)) return ooxml::DateTime{dt->date, {}};
    return value;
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

// A worksheet of the Excel instance. Excel gives numbers as doubles and dates as
// date-times, its used range counts formatted cells, and an inserted row takes the
// format of the row above.
class LiveSheet final : public UpdateSheet {
public:
    LiveSheet(std::unique_ptr<platform::ExcelSheet> sheet, const std::string& date_fmt)
        : sheet_(std::move(sheet)), date_fmt_(date_fmt) {}

    std::string name() const override { return sheet_->name(); }
    platform::ExcelSheet& excel() const { return *sheet_; }
    // One cell as read, a date at midnight of its day.
    CellValue value(int row, int column) const override {
        return live::at_midnight(live::cell_value(sheet_->value(ooxml::cell_name(row, column))));
    }
    bool has_formula(int row, int column) const override { return sheet_->has_formula(ooxml::cell_name(row, column)); }
    // The last row of the used range (formatted cells count), else the end of column Q.
    int last_row() const override {
        try {
            return sheet_->used_range_last_row();
        } catch (const platform::AutomationError&) {
            return sheet_->end_down_row("Q1");
        }
    }
    void set(int row, int column, const CellValue& v) override {
        sheet_->set_value(ooxml::cell_name(row, column), live::excel_value(v));
    }
    // The value first, then its number format.
    void set_date(int row, int column, const std::optional<Date>& d) override {
        set(row, column, date_cell(d));
        if (!date_fmt_.empty()) sheet_->set_number_format(ooxml::cell_name(row, column), date_fmt_);
    }
    // A whole number: the fraction is cut off.
    void set_percent(int row, int column, double pct) override { set(row, column, static_cast<std::int64_t>(pct)); }
    void fill_row(int row, const tmpl::FillStyle& fill) override {
        sheet_->set_fill_color(row_range(row), color_of(fill));
    }
    // Only the new-row colour: fonts and borders stay as the sheet has them.
    void style_new_row(int row) override { fill_row(row, tmpl::FILL_NEW); }
    void insert_title_row() override { sheet_->insert_row(tmpl::kTitleRow); }
    void rename(const std::string& name) override { sheet_->set_name(name); }

private:
    std::unique_ptr<platform::ExcelSheet> sheet_;
    const std::string& date_fmt_;
};

// The workbook open in Excel, unsaved.
class LiveBook final : public UpdateBook {
public:
    LiveBook(const UpdateInput& in, const UpdateContext& ctx, platform::ExcelWorkbook& wb, std::string& where)
        : in_(in), ctx_(ctx), wb_(wb), where_(where) {
        where_ = "reading the worksheets";
        for (auto& s : wb_.worksheets()) sheets_.push_back(std::make_unique<LiveSheet>(std::move(s), date_fmt()));
        for (auto& s : sheets_) {
            if (is_data_sheet_name(s->name())) data_sheets_.push_back(s.get());
        }
    }

    std::vector<UpdateSheet*> data_sheets() override { return data_sheets_; }
    std::vector<std::string> other_sheet_names(const UpdateSheet& sheet) override {
        std::vector<std::string> others;
        for (LiveSheet* s : all_sheets()) {
            if (s != &sheet) others.push_back(s->name());
        }
        return others;
    }
    void add_roadmap_sheet(std::size_t index, const std::vector<RoadmapRow>& rows) override;
    void doing(std::string what) override { where_ = std::move(what); }
    bool title_row_failure_tolerated(const std::exception& failure) const override {
        return dynamic_cast<const platform::AutomationError*>(&failure) != nullptr;
    }

private:
    const UpdateInput& in_;
    const UpdateContext& ctx_;
    platform::ExcelWorkbook& wb_;
    std::string& where_;  // what the update is doing, for the failure report
    std::vector<std::unique_ptr<LiveSheet>> sheets_;  // every worksheet, those added included
    std::vector<UpdateSheet*> data_sheets_;           // as opened, in tab order

    const DiagnosticSink& sink() const { return ctx_.writer.diagnostics; }
    const std::string& date_fmt() const { return ctx_.writer.excel_date_fmt; }

    std::vector<LiveSheet*> all_sheets() const {
        std::vector<LiveSheet*> out;
        for (const auto& s : sheets_) out.push_back(s.get());
        return out;
    }

    std::unique_ptr<platform::ExcelSheet> add_placed_sheet(std::size_t i);
};

// Where a new sheet goes: after Config for the first roadmap (after the first sheet
// when there is none), after the previous roadmap's sheet for a later one.
std::unique_ptr<platform::ExcelSheet> LiveBook::add_placed_sheet(std::size_t i) {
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

// The header row, the title row and every record's row, with the frozen panes.
void LiveBook::add_roadmap_sheet(std::size_t i, const std::vector<RoadmapRow>& rows) {
    const Roadmap& roadmap = in_.roadmaps[i];
    std::vector<std::string> names;
    for (LiveSheet* s : all_sheets()) names.push_back(s->name());
    const std::string sn = tmpl::SheetNamer(names).take(roadmap.name);
    sheets_.push_back(std::make_unique<LiveSheet>(add_placed_sheet(i), date_fmt()));
    LiveSheet& ws = *sheets_.back();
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
    for (const RoadmapRow& rec : rows) {
        write_record_cells(ws, r, rec, kRecordColumns);
        ws.fill_row(r, is_inactive(rec) ? tmpl::FILL_INACTIVE : tmpl::FILL_NEW);
        ++r;
    }
    try {
        xs.freeze_panes_at(ooxml::cell_name(tmpl::kFirstDataRow, 1));
    } catch (const platform::AutomationError&) {
    }
    emit(sink(), "  Sheet '" + sn + "': " + std::to_string(rows.size()) + " rows written (livebook)");
}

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
    // Every way out quits the instance; a failing quit is ignored.
    platform::ExcelSession session;
    std::unique_ptr<platform::ExcelApplication>& app = session.app;
    std::unique_ptr<platform::ExcelWorkbook>& wb = session.book;

    std::string where = "starting Excel";
    bool saved = false;
    UpdateResult result;
    try {
        app = excel.start_hidden();
        where = "opening the template";
        try {
            wb = app->open(input.template_path);
        } catch (const std::exception& e) {
            session.release();
            if (speaks_of_access(e.what())) fail<FileInUseError>(sink, in_use_text(input.template_path), true);
            throw;
        }
        {
            LiveBook book(input, ctx, *wb, where);
            result = apply_update(input, ctx, book);
        }
        where = "saving the template";
        wb->save();
        saved = true;
        where = "closing the template";
        wb->close_without_saving();
        wb.reset();
        emit(sink, "");
        emit(sink, "  Saved: " + input.template_path.string() + " (livebook)");
        return result;
    } catch (const FileInUseError&) {
        throw;
    } catch (const std::exception& e) {
        if (saved) {
            // The file holds the update already: running it again would apply it twice.
            emit(sink, std::string("  Warning: after the livebook save, ") + where + " failed: " + e.what());
            emit(sink, "");
            emit(sink, "  Saved: " + input.template_path.string() + " (livebook)");
            return result;
        }
        emit(sink, std::string("ERROR in livebook update: ") + e.what() + "\n  while " + where);
        emit(sink, "  Falling back to filebook...");
        session.release();
    }
    return update_excel_file(input, ctx);
}

LiveUpdate make_live_update(std::shared_ptr<platform::ExcelAutomation> excel) {
    if (!excel || !excel->available()) return {};
    return [excel](const UpdateInput& input, const UpdateContext& ctx) { return update_excel_live(input, ctx, *excel); };
}

}  // namespace velvane::msproject
