/*
 * Turns a cell's value into flag text, giving blank-like values the empty text before any
 * conversion. The worksheet form only fetches the value and hands it to the other.
 */
#include "render/cell_flags.h"

#include "template/cell_text.h"

#include <cstdint>
#include <variant>

namespace velvane::render {

namespace {

// Tests the stored type without converting it, so the text "0" or a single space is not empty.
bool counts_as_empty(const ooxml::CellValue& value) {
    if (ooxml::is_empty(value)) return true;
    if (const auto* s = std::get_if<std::string>(&value)) return s->empty();
    if (const auto* n = std::get_if<std::int64_t>(&value)) return *n == 0;
    if (const auto* n = std::get_if<double>(&value)) return *n == 0.0;
    if (const auto* b = std::get_if<bool>(&value)) return !*b;
    return false;
}

}  // namespace

std::string flag_text(const ooxml::CellValue& value) {
    return counts_as_empty(value) ? std::string() : tmpl::text_form(value);
}

std::string flag_text(const ooxml::WorksheetReader& ws, int row, int column) {
    return flag_text(ws.value(row, column));
}

}  // namespace velvane::render
