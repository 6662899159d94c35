// The check made before a weekly generation: how many days would its timeline span.
#pragma once

#include "appcore/sheet_list.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velvane::appcore {

// A weekly view longer than this many days asks the user first.
inline constexpr int WEEKLY_DAY_LIMIT = 65;

// The longest timeline, in days with both ends counted, among the sheets a generation
// with the sheet choice `sheet_sel` ("All sheets" or a title) would draw. When the
// workbook's Config sheet switches its custom range on (B5 "yes", "y", "true" or "1")
// and B8 and B9 both hold dates, every measured sheet spans that range; otherwise a
// sheet spans its earliest to its latest date of columns C and D from row 2 down
// (dates typed as text do not count), and a sheet without dates spans 0 days.
int weekly_max_days(const SheetSource& sheets, std::string_view sheet_sel);

// The same for a workbook file; nothing when it cannot be read.
std::optional<int> weekly_max_days(const std::filesystem::path& path, std::string_view sheet_sel);

// The question asked when the span passes the limit.
std::string weekly_warning_text(int days);

}  // namespace velvane::appcore
