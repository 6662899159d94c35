/*
 * Moves the Configuration tab's values between window text and the cells of the workbook's Config
 * sheet. Loading opens the workbook, finds the sheet and turns each cell into a text or a switch,
 * with a default where the cell gives none. Saving runs in two steps: `config_updates` checks and
 * converts all fields into a list of cells, then `save_config` writes that list through Excel or
 * straight into the file. What either step throws can be turned into a message box by
 * `save_failure_box`.
 */
#include "appcore/config_sync.h"

#include "generate/generate.h"
#include "msproject/live_update.h"
#include "ooxml/cell_ref.h"
#include "ooxml/error.h"
#include "ooxml/workbook_editor.h"
#include "template/cell_text.h"
#include "template/errors.h"
#include "template/format.h"
#include "template/text.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace velvane::appcore {

namespace {

// Column B of the Config sheet.
constexpr int kValueColumn = 2;

// Only the row is taken from the address, as the column is fixed by `kValueColumn`. The address
// must be a valid cell reference, because the parse result is dereferenced directly.
int row_of(std::string_view address) { return ooxml::parse_cell(address)->row; }

// Holds references to the sheet and the date patterns, so it must not outlive either of them.
class SheetCells {
public:
    SheetCells(const ooxml::WorksheetReader& sheet, const tmpl::LocaleDates& dates) : sheet_(sheet), dates_(dates) {}

    ooxml::CellValue raw(std::string_view address) const { return sheet_.value(row_of(address), kValueColumn); }

    // The cell's text trimmed; the empty text for an empty cell.
    std::string text(std::string_view address) const {
        return std::string(tmpl::trim(tmpl::text_form(raw(address))));
    }

    // A date or date-time in the system pattern; any other value as text().
    std::string date_text(std::string_view address) const {
        const ooxml::CellValue value = raw(address);
        if (const auto* d = std::get_if<ooxml::Date>(&value)) return dates_.format_date(*d);
        // Only the day is kept; a time of day in the cell is dropped.
        if (const auto* dt = std::get_if<ooxml::DateTime>(&value)) return dates_.format_date(dt->date);
        return text(address);
    }

    bool yes_no(std::string_view address, bool if_other) const {
        const std::string value = text(address);
        if (is_yes(value)) return true;
        const std::string lowered = tmpl::to_lower(value);
        if (lowered == "no" || lowered == "n" || lowered == "false" || lowered == "0") return false;
        // Reached by an empty cell as well as by an unknown word, so each caller's `if_other`
        // serves as the default for both.
        return if_other;
    }

    // A text with its default for an empty cell.
    std::string text_or(std::string_view address, std::string_view if_empty) const {
        std::string value = text(address);
        return value.empty() ? std::string(if_empty) : value;
    }

private:
    const ooxml::WorksheetReader& sheet_;
    const tmpl::LocaleDates& dates_;
};

// The overlap cell as a whole number cut toward zero, or nothing when it holds no number.
std::optional<std::int64_t> whole_overlap(const ooxml::CellValue& value) {
    return std::visit(
        [](const auto& v) -> std::optional<std::int64_t> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::int64_t>) {
                return v;
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? 1 : 0;
            } else if constexpr (std::is_same_v<T, double>) {
                // The bound sits just under the largest 64-bit integer, about 9.22e18, because
                // casting a double outside that range is undefined. NaN and infinity are turned
                // away here too.
                if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return std::nullopt;
                // Cuts toward zero instead of rounding: 50.9 becomes 50 and -3.7 becomes -3.
                return static_cast<std::int64_t>(std::trunc(v));
            } else if constexpr (std::is_same_v<T, std::string>) {
                return tmpl::parse_whole_number(v);
            } else {
                return std::nullopt;
            }
        },
        value);
}

std::string yes_no_text(bool on) { return on ? "Yes" : "No"; }

// Turns a date field into the value to write. Blanks alone give an empty value, which empties the
// cell; " Today " gives `today`; anything else must be read by the user's date patterns or the
// save is refused.
ooxml::CellValue date_cell(const std::string& text, std::string_view field, const tmpl::LocaleDates& dates,
                           tmpl::Date today) {
    const std::string_view trimmed = tmpl::trim(text);
    if (trimmed.empty()) return {};
    std::optional<tmpl::Date> date;
    if (tmpl::to_lower(trimmed) == "today") {
        date = today;
    } else {
        date = dates.parse_date(ooxml::CellValue{std::string(trimmed)}, today);
    }
    if (!date) {
        // Today's date, formatted with the user's own settings, doubles as the example of what to
        // type.
        throw ConfigSaveError(std::string(field) + ": \"" + std::string(trimmed) +
                              "\" is not a date. Enter it as " + dates.format_date(today) + ", or leave it empty.");
    }
    return *date;
}

ooxml::CellValue whole_cell(const std::string& text, std::string_view field, std::int64_t if_empty) {
    // Only a text with no characters at all takes the default; one made of blanks goes on to the
    // parser.
    if (text.empty()) return if_empty;
    if (const auto number = tmpl::parse_whole_number(text)) return *number;
    throw ConfigSaveError(std::string(field) + ": \"" + text + "\" is not a whole number.");
}

// Judges by the wording of the error, for errors whose type does not tell. The read-only refusal
// in `save_config_through_excel` relies on this, as its text says "is locked"; rewording it would
// change which box the user sees.
bool names_a_lock(const std::exception& error) {
    const std::string lowered = tmpl::to_lower(error.what());
    return lowered.find("locked") != std::string::npos || lowered.find("access") != std::string::npos;
}

}  // namespace


LoadedConfig read_config_fields(const ooxml::WorksheetReader& sheet, const tmpl::LocaleDates& dates) {
    const SheetCells cells(sheet, dates);
    LoadedConfig loaded;
    ConfigFields& f = loaded.fields;
    f.cfg_asof_date = cells.date_text("B1");
    f.cfg_stoplights = cells.yes_no("B3", false);
    f.cfg_date_override = cells.text_or("B5", "No");
    f.cfg_status_glow = cells.yes_no("B11", false);
    f.cfg_parent_child = cells.yes_no("B13", true);
    f.cfg_show_title = cells.yes_no("B15", true);
    f.cfg_show_baseline = cells.yes_no("B17", false);
    f.cfg_show_dates = cells.yes_no("B19", false);
    f.cfg_enable_dependencies = cells.yes_no("B27", true);
    // Read raw, because `whole_overlap` chooses by the type of the value. An empty cell leaves the
    // default in place and is not listed as skipped.
    const ooxml::CellValue overlap = cells.raw("B29");
    if (!ooxml::is_empty(overlap)) {
        if (const auto whole = whole_overlap(overlap)) {
            f.cfg_baseline_overlap_pct = std::to_string(*whole);
        } else {
            loaded.skipped.emplace_back("B29");
        }
    }
    f.cfg_enable_critical_path = cells.yes_no("B31", true);
    // The font size and bar height are taken as text without a check, so a word in B21 loads as it
    // stands and is refused only when `config_updates` runs.
    f.cfg_font_size = cells.text_or("B21", "9");
    f.cfg_bar_height = cells.text_or("B23", "10");
    f.cfg_font_color = cells.text_or("B25", "White");
    f.cfg_override_start = cells.date_text("B8");
    f.cfg_override_end = cells.date_text("B9");
    return loaded;
}

std::optional<LoadedConfig> load_config_fields(const std::filesystem::path& path, const tmpl::LocaleDates& dates) {
    const auto workbook = ooxml::WorkbookReader::open(path);
    const auto index = tmpl::find_config_sheet(workbook.sheet_names());
    if (!index) return std::nullopt;
    const ooxml::WorksheetReader* sheet = workbook.sheet(workbook.sheet_names()[*index]);
    if (!sheet) return std::nullopt;  // a chart sheet named Config holds no cells
    return read_config_fields(*sheet, dates);
}

std::vector<CellUpdate> config_updates(const ConfigFields& f, const tmpl::LocaleDates& dates, tmpl::Date today) {
    // The whole list is built before anything is written, so a bad field leaves the workbook
    // untouched. Braced lists are evaluated in order, so with several bad fields the error names
    // the first one in this list.
    return {
        {"B1", date_cell(f.cfg_asof_date, "As-Of Date", dates, today)},
        {"B3", yes_no_text(f.cfg_stoplights)},
        {"B5", f.cfg_date_override},
        {"B8", date_cell(f.cfg_override_start, "Timeline Start", dates, today)},
        {"B9", date_cell(f.cfg_override_end, "Timeline End", dates, today)},
        {"B11", yes_no_text(f.cfg_status_glow)},
        {"B13", yes_no_text(f.cfg_parent_child)},
        {"B15", yes_no_text(f.cfg_show_title)},
        {"B17", yes_no_text(f.cfg_show_baseline)},
        {"B19", yes_no_text(f.cfg_show_dates)},
        {"B27", yes_no_text(f.cfg_enable_dependencies)},
        {"B29", whole_cell(f.cfg_baseline_overlap_pct, "Baseline Overlap %", 50)},
        {"B31", yes_no_text(f.cfg_enable_critical_path)},
        {"B21", whole_cell(f.cfg_font_size, "Label Font Size", 9)},
        {"B23", whole_cell(f.cfg_bar_height, "Bar Height", 10)},
        {"B25", f.cfg_font_color},
    };
}

void save_config_fields(const std::filesystem::path& path, const std::vector<CellUpdate>& updates) {
    auto workbook = ooxml::WorkbookEditor::open(path);
    const auto index = tmpl::find_config_sheet(workbook.sheet_names());
    if (!index) throw tmpl::MissingConfigSheetError();
    ooxml::SheetEditor& sheet = workbook.sheet_at(*index);
    for (const CellUpdate& update : updates) {
        const auto cell = ooxml::parse_cell(update.address);
        sheet.set_value(cell->row, cell->column, update.value);
    }
    // The one save comes after all cells are set, so a throw before it leaves the file as it was.
    workbook.save(path);
}

void save_config_through_excel(const std::filesystem::path& path, const std::vector<CellUpdate>& updates,
                               platform::ExcelAutomation& excel) {
    // Holds the application and the workbook until they are moved out below, so that leaving by an
    // exception still ends the Excel instance.
    platform::ExcelSession session;
    session.app = excel.start_hidden();
    session.book = session.app->open(path);
    if (session.book->read_only()) {
        throw platform::AutomationError(path.filename().string() +
                                        " is locked: another program has it open, so Excel can only read it.");
    }
    std::unique_ptr<platform::ExcelSheet> config;
    {
        std::vector<std::unique_ptr<platform::ExcelSheet>> sheets = session.book->worksheets();
        std::vector<std::string> names;
        for (const auto& sheet : sheets) names.push_back(sheet->name());
        // `names` was filled in the order of `sheets`, so the index fits both. The chosen sheet is
        // moved out, and the others are released when this block ends.
        if (const auto index = tmpl::find_config_sheet(names)) config = std::move(sheets[*index]);
    }
    if (!config) throw tmpl::MissingConfigSheetError();
    for (const CellUpdate& update : updates) {
        config->set_value(update.address, msproject::live::excel_value(update.value));
    }
    // Lets go of the sheet before its workbook is saved and closed.
    config.reset();
    session.book->save();
    // Once moved out, the workbook is no longer the session's to clean up; the same holds for the
    // application below.
    const auto book = std::move(session.book);
    book->close_without_saving();  // saved already: closing changes nothing
    const auto app = std::move(session.app);
    app->quit();
}

void save_config(const std::filesystem::path& path, const std::vector<CellUpdate>& updates,
                 platform::ExcelAutomation* excel) {
    // A null `excel` means the file edit. Once Excel is chosen, its exceptions pass straight to
    // the caller, with no second attempt by the other way.
    if (excel && excel->installed()) {
        save_config_through_excel(path, updates, *excel);
    } else {
        save_config_fields(path, updates);
    }
}

MessageText save_failure_box(const std::exception& error) {
    // As the generation tells them apart: a file held by another program is in use; a
    // read-only file or folder is not, and closing Excel would not help.
    const bool in_use = dynamic_cast<const ooxml::AccessDeniedError*>(&error) != nullptr ||
                        dynamic_cast<const ooxml::FileInUseError*>(&error) != nullptr;
    // Must come before the wording test below: the text of an unwritable target may mention
    // access, and would then wrongly tell the user to close Excel.
    if (!in_use && dynamic_cast<const ooxml::UnwritableTargetError*>(&error) != nullptr) {
        return {std::string(kSaveFailedTitle),
                "Could not save configuration:\n" + generate::unwritable_target_text(error.what(), "workbook")};
    }
    if (in_use || names_a_lock(error)) return {std::string(kFileInUseTitle), std::string(kFileInUseText)};
    return {std::string(kSaveFailedTitle), "Could not save configuration:\n" + std::string(error.what())};
}

}  // namespace velvane::appcore
