#pragma once

#include "ooxml/cell_value.h"

#include <string>

namespace velvane::test {

// Short forms for the dates and texts that tests put into cells.
constexpr ooxml::Date ymd(int y, unsigned m, unsigned d) {
    return ooxml::Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}
inline ooxml::CellValue text(std::string s) { return ooxml::CellValue{std::move(s)}; }

}  // namespace velvane::test
