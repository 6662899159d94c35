/*
 * Turns the cells of a Config sheet into a Config value and answers colour lookups against it.
 * read_config_sheet drives the reading: it passes fixed rows of the value column through
 * read_switch, read_size, read_overlap and the date reader, then scans the holiday column and the
 * colour table down to the sheet's last row. The parse functions hold the value rules and keep no
 * state, so each can be called alone. A size or overlap that is not a number stops the reading
 * with ConfigNumberError; a date or colour that yields nothing is left unset or skipped.
 */
#include "template/config.h"

#include "template/cell_text.h"
#include "template/errors.h"
#include "template/format.h"
#include "template/text.h"

#include <cmath>

namespace velvane::tmpl {

MissingConfigSheetError::MissingConfigSheetError()
    : TemplateError("Workbook does not contain a 'Config' sheet.\n\n"
                    "Please ensure your workbook has a sheet named 'Config' (any capitalisation is fine).") {}

namespace {

// Gives an empty text for a row that CONFIG_LABELS does not list; parse_size would then print
// empty brackets after the cell name.
std::string label_of(int row) {
    for (const auto& setting : CONFIG_LABELS) {
        if (setting.row == row) return std::string(setting.label);
    }
    return {};
}

// A size cell: a number, true or false, or a text that reads as a finite decimal number.
double parse_size(const ooxml::CellValue& value, int row) {
    if (const auto* n = std::get_if<std::int64_t>(&value)) return static_cast<double>(*n);
    if (const auto* n = std::get_if<double>(&value)) {
        // An infinity or not-a-number matches no later branch, so it reaches the throw at the end
        // like a text that is no number.
        if (std::isfinite(*n)) return *n;
    }
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    if (const auto* s = std::get_if<std::string>(&value)) {
        // parse_decimal also accepts "inf" and "nan", so the finite test is what keeps those words
        // out of the sizes.
        if (const auto v = parse_decimal(*s); v && std::isfinite(*v)) return *v;
    }
    throw ConfigNumberError("The Config sheet's cell B" + std::to_string(row) + " (" + label_of(row) +
                            ") must hold a number, but it holds " + literal_form(value) + ".");
}

// The default applies to an empty cell alone: a number 0 is a value here and comes back as 0.0,
// unlike in read_overlap.
double read_size(const ooxml::WorksheetReader& sheet, int row, double when_empty) {
    const auto value = sheet.value(row, cfg::value_column);
    if (ooxml::is_empty(value)) return when_empty;
    return parse_size(value, row);
}

// A number cell holding 0 gives 50.0, not 0.0. What passes the "not set" tests follows the rules
// of parse_size, so 25 gives 25.0 and the text "abc" throws.
double read_overlap(const ooxml::WorksheetReader& sheet) {
    constexpr double kDefault = 50.0;
    const auto value = sheet.value(cfg::baseline_overlap, cfg::value_column);
    if (ooxml::is_empty(value)) return kDefault;
    // False, a zero and an empty text stand for "not set".
    if (const auto* b = std::get_if<bool>(&value); b && !*b) return kDefault;
    if (const auto* n = std::get_if<std::int64_t>(&value); n && *n == 0) return kDefault;
    if (const auto* n = std::get_if<double>(&value); n && *n == 0.0) return kDefault;
    if (const auto* s = std::get_if<std::string>(&value); s && s->empty()) return kDefault;
    return parse_size(value, cfg::baseline_overlap);
}

// Once the cell is filled, when_empty no longer counts: a switch that defaults to on is turned off
// by any value parse_bool does not take as yes.
bool read_switch(const ooxml::WorksheetReader& sheet, int row, bool when_empty) {
    const auto value = sheet.value(row, cfg::value_column);
    if (ooxml::is_empty(value)) return when_empty;
    return parse_bool(value);
}

// What is written in the cell wins over its fill; the fill is looked at only when the value is no
// colour triple.
std::optional<Rgb> cell_color(const ooxml::WorksheetReader& sheet, int row, int column) {
    if (auto c = parse_rgb(sheet.value(row, column))) return c;
    // Only the fill is guarded: an exception from reading the cell's value above still reaches the
    // caller.
    try {
        return parse_rgb_from_fill(sheet.fill(row, column));
    } catch (const std::exception&) {
        return std::nullopt;  // a fill that cannot be read gives no colour
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Works on the text form, so a cell holding the boolean true becomes "true" and counts as no,
// while " YES " counts as yes.
bool parse_bool(const ooxml::CellValue& value) {
    if (ooxml::is_empty(value)) return false;
    return to_lower(trim(text_form(value))) == "yes";
}

std::optional<Date> parse_config_date(const ooxml::CellValue& value, const LocaleDates& dates, Date today) {
    return dates.parse_date(value, today);
}

// Splits at the commas and needs exactly three whole numbers, each with an optional sign: "300,
// -5, 12" gives 255, 0, 12, and "135, 184" gives nothing.
std::optional<Rgb> parse_rgb(const ooxml::CellValue& value) {
    // Only a text has a form with two commas.
    const auto* text = std::get_if<std::string>(&value);
    if (!text || text->empty()) return std::nullopt;
    int channels[3];
    int count = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text->find(',', start);
        const bool last = comma == std::string::npos;
        if (last) comma = text->size();
        // Tested before the write below, so a fourth part cannot run past the end of channels. It
        // also rejects "1,2,3,", whose trailing comma opens an empty fourth part.
        if (count == 3) return std::nullopt;
        std::string_view part = trim(std::string_view(*text).substr(start, comma - start));
        bool negative = false;
        // parse_decimal_digits takes digits only, so the sign is taken off first and applied
        // afterwards.
        if (!part.empty() && (part[0] == '+' || part[0] == '-')) {
            negative = part[0] == '-';
            part.remove_prefix(1);
        }
        const auto number = parse_decimal_digits(part);
        if (!number) return std::nullopt;
        const long long v = negative ? -*number : *number;
        // Clamped while still a long long, because a number as large as 10^15 would not survive
        // the cast to int.
        channels[count++] = static_cast<int>(v < 0 ? 0 : v > 255 ? 255 : v);
        if (last) break;
        start = comma + 1;
    }
    if (count != 3) return std::nullopt;
    return Rgb{static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
               static_cast<std::uint8_t>(channels[2])};
}

// Accepts only a solid fill whose colour is given directly as eight hexadecimal digits, alpha
// first; other colour kinds give nothing.
std::optional<Rgb> parse_rgb_from_fill(const ooxml::CellFill& fill) {
    if (fill.pattern_type != "solid") return std::nullopt;
    if (fill.color_kind != ooxml::CellFill::ColorKind::rgb || fill.argb.size() != 8) return std::nullopt;
    const std::string upper = to_upper_ascii(fill.argb);
    // Opaque black, opaque white and all zeros count as no colour, so a black or white table entry
    // has to be written as text, such as "0, 0, 0".
    if (upper == "00000000" || upper == "FFFFFFFF" || upper == "FF000000") return std::nullopt;
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        // Skips the two alpha digits and reads one pair per channel: "FF87B8E5" gives 135, 184,
        // 229.
        const int hi = hex_digit(upper[2 + 2 * i]);
        const int lo = hex_digit(upper[3 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channel[i] = hi * 16 + lo;
    }
    // Alpha does not enter the result, but it must still be hexadecimal for the fill to count.
    if (hex_digit(upper[0]) < 0 || hex_digit(upper[1]) < 0) return std::nullopt;
    return Rgb{static_cast<std::uint8_t>(channel[0]), static_cast<std::uint8_t>(channel[1]),
               static_cast<std::uint8_t>(channel[2])};
}

Rgb derive_secondary(const Rgb& primary) {
    // The product is computed as int, so it cannot overflow a byte, and the integer division
    // truncates: 229 * 65 / 100 is 148.
    auto shade = [](std::uint8_t c) { return static_cast<std::uint8_t>(c * 65 / 100); };
    return Rgb{shade(primary.r), shade(primary.g), shade(primary.b)};
}

// The defaults passed for switches and sizes repeat the member initialisers of Config; change both
// together, or an empty cell and a fresh Config will disagree.
Config read_config_sheet(const ooxml::WorksheetReader& sheet, const LocaleDates& dates, Date today) {
    auto date_at = [&](int row, int column) { return parse_config_date(sheet.value(row, column), dates, today); };
    Config config;
    config.as_of_date = date_at(cfg::as_of_date, cfg::value_column);
    config.enable_stoplights = read_switch(sheet, cfg::stoplights, false);
    config.use_date_override = read_switch(sheet, cfg::date_override, false);
    config.override_min_date = date_at(cfg::override_start, cfg::value_column);
    config.override_max_date = date_at(cfg::override_end, cfg::value_column);
    config.taskbar_status_on = read_switch(sheet, cfg::status_glow, false);
    config.parent_child_enabled = read_switch(sheet, cfg::parent_child, false);
    config.show_header = read_switch(sheet, cfg::show_header, false);
    config.show_baseline = read_switch(sheet, cfg::show_baseline, true);
    config.show_dates = read_switch(sheet, cfg::show_dates, false);
    config.label_font_size = read_size(sheet, cfg::label_font_size, 8.0);
    config.bar_height = read_size(sheet, cfg::bar_height, 10.0);
    const auto font_color = sheet.value(cfg::label_font_color, cfg::value_column);
    // Any text other than "black", an empty cell included, means white, so the setting holds one
    // of two values.
    config.label_font_color = to_lower(trim(text_form(font_color))) == "black" ? "black" : "white";
    config.enable_dependencies = read_switch(sheet, cfg::enable_dependencies, true);
    config.baseline_overlap_pct = read_overlap(sheet);
    config.enable_critical_path = read_switch(sheet, cfg::critical_path, true);

    const int last_row = sheet.last_row();
    // Starts below the first row; holidays keep the sheet's order, and repeated dates stay
    // repeated.
    for (int row = 2; row <= last_row; ++row) {
        if (auto d = date_at(row, cfg::holiday_column)) config.holidays.push_back(*d);
    }
    for (int row = cfg::first_table_row; row <= last_row; ++row) {
        const auto tag = sheet.value(row, cfg::tag_column);
        if (ooxml::is_empty(tag)) continue;
        const std::string name(trim(text_form(tag)));
        // A blank name could never be found again, since get_task_color gives nothing for one.
        if (name.empty()) continue;
        const auto primary = cell_color(sheet, row, cfg::primary_column);
        // A row without a primary colour is dropped even when its secondary is set; a missing
        // secondary is derived from the primary instead.
        if (!primary) continue;
        const auto secondary = cell_color(sheet, row, cfg::secondary_column);
        config.color_table.push_back({name, *primary, secondary ? *secondary : derive_secondary(*primary)});
    }
    return config;
}

std::optional<Rgb> get_task_color(std::string_view color_name, const Config& config, bool use_secondary) {
    // Only the wanted name is trimmed here: the comparison relies on the table's names being
    // stored trimmed, as read_config_sheet does.
    const std::string wanted = to_lower(trim(color_name));
    if (wanted.empty()) return std::nullopt;
    for (const auto& entry : config.color_table) {
        if (to_lower(entry.name) == wanted) return use_secondary ? entry.secondary : entry.primary;
    }
    return std::nullopt;
}

}  // namespace velvane::tmpl
