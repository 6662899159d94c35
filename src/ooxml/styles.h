#pragma once

#include "ooxml/number_format.h"

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::ooxml {

// Colours are given as "RRGGBB" or "AARRGGBB" hexadecimal text; six digits mean an
// opaque colour ("1A6080" is written "FF1A6080").

struct Font {
    std::string name = "Calibri";
    double size = 11.0;
    bool bold = false;
    bool italic = false;
    std::string color;  // "" for the automatic colour
    bool operator==(const Font&) const = default;
};

// A solid fill of one colour.
struct Fill {
    std::string color;
    bool operator==(const Fill&) const = default;
};

// A thin line of one colour on all four sides of a cell.
struct Border {
    std::string color;
    bool operator==(const Border&) const = default;
};

struct Alignment {
    std::string horizontal;  // "", "left", "center", "right", ...
    std::string vertical;    // "", "top", "center", "bottom"
    bool wrap = false;
    bool operator==(const Alignment&) const = default;
};

// The parts of a cell style. An absent part is taken from the base style: the
// workbook's default style for a new style, the cell's own style for a change.
struct CellStyle {
    std::optional<Font> font;
    std::optional<Fill> fill;
    std::optional<Border> border;
    std::optional<Alignment> alignment;
    std::optional<std::string> number_format;  // a format code such as "yyyy-mm-dd"
    bool operator==(const CellStyle&) const = default;
};

// "FF1A6080" for "1A6080" or "ff1a6080"; Error for anything that is not a colour.
std::string normalize_argb(std::string_view color);

// The style sheet of a workbook (xl/styles.xml). Records are only ever appended, so
// the style index of every existing cell keeps its meaning; a style asked for twice
// gets the same index.
class StyleSheet {
public:
    // A style sheet with the default font, the two fills every workbook starts with,
    // an empty border and one cell format.
    StyleSheet();
    // Takes a parsed xl/styles.xml.
    explicit StyleSheet(std::unique_ptr<pugi::xml_document> doc);
    StyleSheet(StyleSheet&&) noexcept;
    StyleSheet& operator=(StyleSheet&&) noexcept;
    ~StyleSheet();

    // The index of a cell format (the cell's "s") for a style built on the default one.
    int style(const CellStyle& style);
    // The index of a cell format that is `base` with the given parts replaced: `base`
    // itself is never changed, a new record is added when no equal one exists.
    int derive(int base, const CellStyle& changes);

    // The number format of a cell format: its id and code ("" for built-in ids).
    int number_format_id(int style) const;
    std::string number_format_code(int style) const;
    // What the number format makes of a number: plain, date, time, ...
    NumberKind number_kind(int style) const;
    bool is_date_style(int style) const;
    int style_count() const;

    bool changed() const;
    const pugi::xml_document& document() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velvane::ooxml
