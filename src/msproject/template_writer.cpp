// New template workbooks: the Config sheet, the data sheets and the two writers.

#include "msproject/template_writer.h"

#include "msproject/errors.h"
#include "msproject/row_cells.h"
#include "msproject/update_rules.h"
#include "msproject/values.h"
#include "ooxml/cell_ref.h"
#include "ooxml/error.h"
#include "template/format.h"

namespace velvane::msproject {

namespace {

// Builds new template workbooks in memory and saves each one once at the end. Small helpers turn
// the tmpl style constants into ooxml styles, wb.style turns each style into an int, and the sheet
// writers pass that int along with the cell values. Both workbook writers create the workbook,
// write the Config sheet first, add the data sheets after it and save last. The WriterContext
// carries the date format and the sink for progress lines through these steps.
ooxml::Font font_of(const tmpl::FontStyle& f) {
    ooxml::Font font;
    font.name = std::string(f.name);
    font.size = f.size;
    font.bold = f.bold;
    font.color = std::string(f.color);
    return font;
}

ooxml::Fill fill_of(const tmpl::FillStyle& f) { return ooxml::Fill{std::string(f.rgb)}; }

// Only the left side's colour is carried over, so a style whose sides differed in colour would
// lose that difference here.
ooxml::Border border_of(const tmpl::BorderStyle& b) { return ooxml::Border{std::string(b.left.color)}; }

const ooxml::Alignment kCentred{"center", "center", false};
const ooxml::Alignment kMiddle{"", "center", false};

// An absent fill, border or alignment leaves that part of the CellStyle at its default, so callers
// pass std::nullopt for whatever a cell should not have.
ooxml::CellStyle style_of(const tmpl::FontStyle& font, const std::optional<tmpl::FillStyle>& fill,
                          const std::optional<tmpl::BorderStyle>& border,
                          const std::optional<ooxml::Alignment>& alignment) {
    ooxml::CellStyle s;
    s.font = font_of(font);
    if (fill) s.fill = fill_of(*fill);
    if (border) s.border = border_of(*border);
    s.alignment = alignment;
    return s;
}

ooxml::CellValue text(std::string_view s) { return std::string(s); }

ooxml::CellValue date_value(const std::optional<Date>& d) {
    const auto dt = fmt_date(d);
    // A missing date becomes the empty value rather than an empty text; the caller still writes it
    // with the date style, so the cell keeps its look.
    if (!dt) return std::monostate{};
    return *dt;
}

// Only the file name is shown, not the whole path. The newline matters: update_rules::fail splits
// the message there and sends two separate lines to the sink.
std::string file_in_use_text(const std::filesystem::path& output_path) {
    return "ERROR: Cannot save \xE2\x80\x94 '" + output_path.filename().string() +
           "' is currently open in Excel.\n  Please close the file and try again.";
}

// Saves, turning a target that cannot be written into the user's file-in-use error.
void save_template(ooxml::WorkbookEditor& wb, const std::filesystem::path& output_path, const DiagnosticSink* lines) {
    try {
        // Only UnwritableTargetError is translated; any other exception from the save passes to
        // the caller unchanged.
        wb.save(output_path);
    } catch (const ooxml::UnwritableTargetError&) {
        const std::string message = file_in_use_text(output_path);
        // With a sink, fail emits an empty line and the message lines and then throws itself, so
        // the throw below is reached only when lines is null.
        if (lines) update_rules::fail<FileInUseError>(*lines, message, true);
        throw FileInUseError(message);
    }
}

// write_roadmap_sheet under `tab`, a name already distinct from the workbook's sheets
// and from those the generation never draws.
void write_named_roadmap_sheet(ooxml::WorkbookEditor& wb, const std::string& tab, std::string_view sheet_name,
                               const std::vector<RoadmapRow>& rows, std::optional<std::size_t> position,
                               std::string_view full_name, const WriterContext& ctx) {
    ooxml::SheetEditor& ws = wb.add_sheet(tab, position);

    const int header = wb.style(style_of(tmpl::FONT_COLHDR, tmpl::FILL_COLHDR, tmpl::BORDER, kCentred));
    for (int c = 1; c <= tmpl::col::count; ++c) {
        // Columns count from 1 and kHeaders from 0, so column 1 reads kHeaders[0]; the table needs
        // an entry for each of the col::count columns.
        const auto& h = tmpl::kHeaders[c - 1];
        ws.set_cell(tmpl::kHeaderRow, c, text(h.header), header);
        ws.set_column_width(c, h.width);
    }
    ws.set_row_height(tmpl::kHeaderRow, tmpl::kHeaderRowHeight);

    const std::string_view title = full_name.empty() ? sheet_name : full_name;
    const int title_style = wb.style(style_of(tmpl::FONT_BODY, tmpl::FILL_NONE, tmpl::BORDER, kMiddle));
    const int title_blank = wb.style(style_of(tmpl::FONT_BODY, tmpl::FILL_NONE, tmpl::BORDER, std::nullopt));
    // Each column of the title row gets a cell, even where there is no text, so that the border
    // runs across the whole row.
    for (int c = 1; c <= tmpl::col::count; ++c) {
        if (c == tmpl::col::task_name) {
            ws.set_cell(tmpl::kTitleRow, c, text(title), title_style);
        } else if (c == tmpl::col::swimlane) {
            ws.set_cell(tmpl::kTitleRow, c, text(tmpl::kTitleMarker), title_style);
        } else {
            ws.set_cell(tmpl::kTitleRow, c, text(""), title_blank);
        }
    }

    int styles[2][2];  // [inactive][date]
    // The plain style is registered before number_format is set on the same object; in the other
    // order, names and numbers would take the date format too. With an empty excel_date_fmt both
    // entries come from the same style.
    for (int inactive = 0; inactive < 2; ++inactive) {
        ooxml::CellStyle s =
            style_of(tmpl::FONT_BODY, inactive ? tmpl::FILL_INACTIVE : tmpl::FILL_NONE, tmpl::BORDER, kMiddle);
        styles[inactive][0] = wb.style(s);
        if (!ctx.excel_date_fmt.empty()) s.number_format = ctx.excel_date_fmt;
        styles[inactive][1] = wb.style(s);
    }
    int r = tmpl::kFirstDataRow;
    for (const RoadmapRow& row : rows) {
        const int inactive = update_rules::is_inactive(row) ? 1 : 0;
        const int plain = styles[inactive][0];
        const int dated = styles[inactive][1];
        // for_each_record_cell hands each record column to one of the three writers, for general
        // values, dates and percentages. The lambdas capture r by reference, so they write to the
        // current row and r may move on only after the row is done.
        for_each_record_cell(row, kRecordColumns,
                             CellWriters{[&](int c, const ooxml::CellValue& v) { ws.set_cell(r, c, v, plain); },
                                         [&](int c, const std::optional<Date>& d) { ws.set_cell(r, c, date_value(d), dated); },
                                         [&](int c, Percent p) { ws.set_cell(r, c, p.value, plain); }});
        // The user's columns: empty, in the row's look.
        for (const int c : {tmpl::col::color, tmpl::col::status, tmpl::col::group_row, tmpl::col::on_track}) {
            ws.set_cell(r, c, text(""), plain);
        }
        ++r;
    }
    ws.freeze_panes(tmpl::kFirstDataRow, 1);
    // The line names sheet_name, not tab, so write_roadmap_sheet reports the name it was asked for
    // even where the namer had to change it.
    emit(ctx.diagnostics,
         "  Sheet '" + std::string(sheet_name) + "': " + std::to_string(rows.size()) + " rows written");
}

}  // namespace

void write_roadmap_sheet(ooxml::WorkbookEditor& wb, std::string_view sheet_name, const std::vector<RoadmapRow>& rows,
                         std::optional<std::size_t> position, std::string_view full_name, const WriterContext& ctx) {
    // The namer starts from the sheets present at this moment, so a later call sees the tabs added
    // by earlier ones and stays distinct from them.
    const std::string tab = tmpl::SheetNamer(wb.sheet_names()).take(sheet_name);
    write_named_roadmap_sheet(wb, tab, sheet_name, rows, position, full_name, ctx);
}

void write_config_sheet(ooxml::WorkbookEditor& wb, const WriterContext& ctx) {
    // No position is given, so the sheet goes last; it becomes the first tab only because the
    // callers here write it into a new workbook before any data sheet.
    ooxml::SheetEditor& ws = wb.add_sheet(tmpl::kConfigSheetName);
    namespace cfg = tmpl::cfg;

    const int label = wb.style(style_of(tmpl::FONT_CONFIG_LABEL, tmpl::FILL_CONFIG_LABEL, std::nullopt, kMiddle));
    for (const auto& l : tmpl::CONFIG_LABELS) ws.set_cell(l.row, cfg::label_column, text(l.label), label);

    const int value = wb.style(
        style_of(tmpl::FONT_CONFIG_VALUE, tmpl::FILL_CONFIG_VALUE, tmpl::CONFIG_VALUE_BORDER, kCentred));
    // A default holds either a text or an int. The int is widened because CellValue stores whole
    // numbers as std::int64_t.
    for (const auto& d : tmpl::CONFIG_DEFAULTS) {
        ooxml::CellValue v;
        if (const auto* s = std::get_if<std::string_view>(&d.value)) v = std::string(*s);
        if (const auto* n = std::get_if<int>(&d.value)) v = static_cast<std::int64_t>(*n);
        ws.set_cell(d.row, cfg::value_column, v, value);
    }

    // Joins the value-column cells of the given rows with blanks, so one validation covers them
    // all: rows 5 and 9 in column B give "B5 B9".
    const auto cells = [](const auto& rows) {
        std::string ranges;
        for (int row : rows) {
            if (!ranges.empty()) ranges += ' ';
            ranges += ooxml::column_letters(cfg::value_column) + std::to_string(row);
        }
        return ranges;
    };
    ws.add_list_validation(cells(tmpl::YES_NO_CELLS), {"Yes", "No"}, true);
    ws.add_list_validation(cells(tmpl::White_Black_CELLS), {"Black", "White"}, true);

    for (const auto& [letter, width] : tmpl::kConfigColumnWidths) {
        ws.set_column_width(ooxml::column_number(letter), width);
    }

    const int head = wb.style(
        style_of(tmpl::FONT_COLOR_TABLE_HEADER, tmpl::FILL_COLOR_TABLE_HEADER, std::nullopt, kCentred));
    ws.set_cell(1, cfg::tag_column, text(tmpl::kColorTableHeaders[0]), head);
    ws.set_cell(1, cfg::primary_column, text(tmpl::kColorTableHeaders[1]), head);
    ws.set_cell(1, cfg::secondary_column, text(tmpl::kColorTableHeaders[2]), head);

    const int tag = wb.style(style_of(tmpl::FONT_CONFIG_VALUE, std::nullopt, std::nullopt, kMiddle));
    ooxml::CellStyle swatch;
    swatch.alignment = kCentred;
    // Registered while swatch still has no fill; the loop below reuses the same object and
    // overwrites its fill for each colour.
    const int no_fill = wb.style(swatch);
    int r = cfg::first_table_row;
    for (const auto& entry : tmpl::COLOR_TABLE) {
        ws.set_cell(r, cfg::tag_column, text(entry.tag), tag);
        swatch.fill = ooxml::Fill{std::string(entry.primary)};
        ws.set_cell(r, cfg::primary_column, text(""), wb.style(swatch));
        // An entry without a second colour needs the separate no_fill style, since swatch still
        // holds the primary colour at this point.
        if (entry.secondary.empty()) {
            ws.set_cell(r, cfg::secondary_column, text(""), no_fill);
        } else {
            swatch.fill = ooxml::Fill{std::string(entry.secondary)};
            ws.set_cell(r, cfg::secondary_column, text(""), wb.style(swatch));
        }
        ++r;
    }
    emit(ctx.diagnostics, "  Config sheet written");
}

void write_excel(const Roadmaps& roadmaps, const std::filesystem::path& output_path, const WriterContext& ctx) {
    ooxml::WorkbookEditor wb = ooxml::WorkbookEditor::create();
    write_config_sheet(wb, ctx);
    // One namer for the whole workbook: naming each sheet afresh from every sheet before
    // it would cost a sheet the more, the more sheets there are.
    tmpl::SheetNamer names({std::string(tmpl::kConfigSheetName)});
    std::size_t k = 0;
    for (const Roadmap& roadmap : roadmaps) {
        const std::string safe = names.take(roadmap.name);
        // Config takes position 0, so the first roadmap (k = 0) goes to position 1 and the order
        // of the roadmaps is kept. The tab name is passed as the sheet name too, while the title
        // row gets the unchanged roadmap name.
        write_named_roadmap_sheet(wb, safe, safe, roadmap.rows, k + 1, roadmap.name, ctx);
        ++k;
    }
    save_template(wb, output_path, &ctx.diagnostics);
    // Reached only after a successful save, because save_template throws otherwise.
    emit(ctx.diagnostics, "");
    emit(ctx.diagnostics, "  Saved: " + output_path.string());
}

std::pair<ImportStats, std::vector<std::string>> write_excel_from_selection(std::string_view roadmap_name,
                                                                             std::vector<RoadmapRow> rows,
                                                                             const std::filesystem::path& output_path,
                                                                             bool include_deps,
                                                                             const WriterContext& ctx) {
    ooxml::WorkbookEditor wb = ooxml::WorkbookEditor::create();
    write_config_sheet(wb, ctx);
    // Has to follow write_config_sheet, which creates the sheet looked up here.
    wb.sheet(tmpl::kConfigSheetName)->set_value(tmpl::cfg::active_selection, tmpl::cfg::value_column, text("Yes"));
    // The rows are moved into a list of one roadmap, the form resolve_dependencies takes. From
    // here on they must be read through one, as the parameter has been moved from.
    Roadmaps one{{std::string(roadmap_name), std::move(rows)}};
    // Must run before the sheet is written, since the dependency texts are filled into the rows
    // that the writer then reads.
    if (include_deps) resolve_dependencies(one);
    write_roadmap_sheet(wb, roadmap_name, one.front().rows, 1, roadmap_name, ctx);
    // The null sink makes a failed save throw without emitting lines, which leaves reporting to
    // the caller.
    save_template(wb, output_path, nullptr);
    emit(ctx.diagnostics, "  Saved (Active Selection): " + output_path.string());
    ImportStats stats;
    stats.new_ = static_cast<int>(one.front().rows.size());
    return {stats, {}};
}

}  // namespace velvane::msproject
