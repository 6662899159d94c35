// Finding a template's rows by task UID.

#include "msproject/template_lookup.h"

#include "template/text.h"


namespace velvane::msproject {

bool is_data_sheet_name(std::string_view name) { return tmpl::to_lower(name) != tmpl::to_lower(tmpl::kConfigSheetName); }

std::unordered_map<std::string, UidPlace> build_global_uid_map(const std::vector<ooxml::SheetEditor*>& data_sheets) {
    std::unordered_map<std::string, UidPlace> map;
    for (ooxml::SheetEditor* ws : data_sheets) {
        for_each_uid_row(*ws, [&](std::string uid, int row) { map[std::move(uid)] = UidPlace{ws, row}; });
    }
    return map;
}

}  // namespace velvane::msproject
