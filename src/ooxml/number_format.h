#pragma once

#include "ooxml/cell_value.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velvane::ooxml {

// What a cell's number format makes of the number it holds.
enum class NumberKind : std::uint8_t {
    plain,      // a number
    date,       // day, month or year parts only
    date_time,  // date and clock parts
    time,       // clock parts only (h, m, s, AM/PM)
    duration,   // elapsed time: [h], [m] or [s]
};

// The kind of a format code such as "dd/mm/yyyy", "h:mm AM/PM" or "[h]:mm". Only the
// first section counts; quoted text, escaped characters and bracketed colours, locales
// and conditions are not date parts ("0.0 \"days\"" stays a number).
NumberKind classify_number_format(std::string_view code);

// The kind of a built-in format id: 14-17 dates, 18-21 and 45, 47 times, 22 date and
// time, 46 elapsed hours; every other id is a plain number.
NumberKind builtin_number_kind(std::uint64_t id);

// A spreadsheet serial number read as the date kind `kind` asks for, in the 1900 or
// the 1904 date system. Times are rounded to the millisecond, the finest a spreadsheet
// shows. A clock time of one day or more reads as a date-time. In the 1900 system a
// serial below one day (0 is "1900-01-00") names no day and reads as a time of day
// whatever the format; in the 1904 system serial 0 is 1 January 1904. A negative
// serial, one beyond 9999-12-31 or one that is not finite cannot be a date: the cell
// then reads as `plain`, its number as it was.
CellValue serial_value(double serial, NumberKind kind, bool date1904, CellValue plain);

// The number a cell's <v> holds: a whole number when written without a fraction or an
// exponent and within 64 bits, else a real number; blanks around it and a leading "+"
// are allowed. nullopt for anything else, infinities included.
std::optional<CellValue> parse_cell_number(std::string_view text);

// An ISO 8601 date cell ("2024-03-01", "2024-03-01T10:30:00Z"): a Date when it has no
// time part, else a DateTime; nullopt when the text is not such a date.
std::optional<CellValue> parse_iso_date_time(std::string_view text);

// What a `t="d"` cell holds: an ISO 8601 date or date-time, a time of day
// ("10:59:59.99") or a duration ("PT0H11M0.000S"); nullopt for anything else. With
// `serial_days` (WorkbookParts::serial_days: a Strict workbook as Excel writes it) a date
// before 1 March 1900 counts its days as a serial does, from 30 December 1899 over the
// 29 February 1900 that never was, and reads as the day that serial shows; 30 December
// 1899, serial 0, reads as a time of day, as that serial does (serial_value).
std::optional<CellValue> parse_date_cell(std::string_view text, bool serial_days);

}  // namespace velvane::ooxml
