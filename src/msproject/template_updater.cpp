// Refreshing a template workbook from a new import: the entry, the dates-only
// regrouping, the dependency remap and the workbook-file update.

#include "msproject/template_updater.h"

#include "msproject/errors.h"
#include "msproject/template_lookup.h"
#include "msproject/update_rules.h"
#include "msproject/uid_form.h"
#include "msproject/values.h"
#include "msproject/workbook_update.h"
#include "ooxml/error.h"
#include "ooxml/workbook.h"
#include "template/cell_text.h"
#include "template/format.h"
#include "template/text.h"

#include <algorithm>
#include <memory>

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

// A worksheet of the workbook file, edited in place.
class FileSheet final : public UpdateSheet {
public:
    FileSheet(ooxml::WorkbookEditor& wb, SheetEditor& ws, const std::string& date_fmt)
        : wb_(wb), ws_(ws), date_fmt_(date_fmt) {}

    std::string name() const override { return ws_.name(); }
    CellValue value(int row, int column) const override { return ws_.value(row, column); }
    bool has_formula(int row, int column) const override { return ws_.formula(row, column).has_value(); }
    int last_row() const override { return ws_.last_row(); }
    void set(int row, int column, const CellValue& value) override { ws_.set_value(row, column, value); }
    void set_date(int row, int column, const std::optional<Date>& date) override {
        if (!date_fmt_.empty()) ws_.set_number_format(row, column, date_fmt_);
        ws_.set_value(row, column, date_cell(date));
    }
    void set_percent(int row, int column, double pct) override { ws_.set_value(row, column, pct); }
    void fill_row(int row, const tmpl::FillStyle& fill) override {
        const ooxml::Fill f{std::string(fill.rgb)};
        for (int c = 1; c <= col::count; ++c) ws_.set_fill(row, c, f);
    }
    // The body font, the new-row fill and the thin border.
    void style_new_row(int row) override {
        ooxml::CellStyle style;
        style.font = ooxml::Font{std::string(tmpl::FONT_BODY.name), tmpl::FONT_BODY.size, tmpl::FONT_BODY.bold, false,
                                 std::string(tmpl::FONT_BODY.color)};
        style.fill = ooxml::Fill{std::string(tmpl::FILL_NEW.rgb)};
        style.border = ooxml::Border{std::string(tmpl::BORDER.left.color)};
        for (int c = 1; c <= col::count; ++c) ws_.change_style(row, c, style);
    }
    void insert_title_row() override { ws_.insert_rows(tmpl::kTitleRow); }
    void rename(const std::string& name) override { wb_.rename_sheet(ws_.name(), name); }

private:
    ooxml::WorkbookEditor& wb_;
    SheetEditor& ws_;
    const std::string& date_fmt_;
};

// The workbook file, opened for one update and saved once.
class FileBook final : public UpdateBook {
public:
    FileBook(const UpdateInput& in, const UpdateContext& ctx) : in_(in), ctx_(ctx) {
        const std::filesystem::path& path = in_.template_path;
        std::vector<std::string> names;
        try {
            wb_.emplace(ooxml::WorkbookEditor::open(path));
            names = data_sheet_names(ooxml::WorkbookReader::open(path));
        } catch (const ooxml::AccessDeniedError&) {
            fail<FileInUseError>(sink(), in_use_text(path), true);
        } catch (const ooxml::OutOfMemoryError&) {
            throw;  // not a fault of the template
        } catch (const ooxml::Error& e) {
            fail<ImportError>(sink(), std::string("ERROR: Could not open template: ") + e.what(), false);
        }
        for (const std::string& name : names) {
            sheets_.push_back(std::make_unique<FileSheet>(*wb_, *wb_->sheet(name), ctx_.writer.excel_date_fmt));
        }
    }

    std::vector<UpdateSheet*> data_sheets() override {
        std::vector<UpdateSheet*> out;
        for (const auto& s : sheets_) out.push_back(s.get());
        return out;
    }
    std::vector<std::string> other_sheet_names(const UpdateSheet& sheet) override {
        std::vector<std::string> others;
        for (const std::string& name : wb_->sheet_names()) {
            if (name != sheet.name()) others.push_back(name);
        }
        return others;
    }
    void add_roadmap_sheet(std::size_t index, const std::vector<RoadmapRow>& rows) override {
        const Roadmap& roadmap = in_.roadmaps[index];
        write_roadmap_sheet(*wb_, tmpl::sanitise_sheet_name(roadmap.name), rows, index + 1, roadmap.name, ctx_.writer);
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

private:
    const UpdateInput& in_;
    const UpdateContext& ctx_;
    std::optional<ooxml::WorkbookEditor> wb_;
    std::vector<std::unique_ptr<FileSheet>> sheets_;  // the data sheets, in tab order as loaded

    const DiagnosticSink& sink() const { return ctx_.writer.diagnostics; }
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
    FileBook book(input, ctx);
    UpdateResult result = apply_update(input, ctx, book);
    book.save();
    return result;
}

Roadmaps expand_dates_only_roadmaps(const std::vector<RoadmapRow>& all_rows, const std::filesystem::path& template_path,
                                    const DiagnosticSink& diagnostics) {
    const auto book = read_or<ooxml::Error>(diagnostics, "the template's sheets to group the updates by",
                                            std::optional<ooxml::WorkbookReader>(),
                                            [&] { return std::optional(ooxml::WorkbookReader::open(template_path)); });
    if (!book) return {Roadmap{"Updates", all_rows}};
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
    row.unread_dates = task.unread_dates;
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

void attach_remapped_deps(std::vector<RoadmapRow>& rows, const DependencyRemap& remap) {
    for (RoadmapRow& row : rows) {
        if (!remap.uid_to_row.contains(uid_normal_form(row.uid))) continue;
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
