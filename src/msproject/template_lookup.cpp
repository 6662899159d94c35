// Finding a template's rows by task UID.

#include "msproject/template_lookup.h"

#include "template/text.h"

#include <unordered_set>

namespace velvane::msproject {

bool is_data_sheet_name(std::string_view name) { return tmpl::to_lower(name) != tmpl::to_lower(tmpl::kConfigSheetName); }

std::unordered_map<std::string, UidPlace> build_global_uid_map(const std::vector<ooxml::SheetEditor*>& data_sheets) {
    std::unordered_map<std::string, UidPlace> map;
    for (ooxml::SheetEditor* ws : data_sheets) {
        for_each_uid_row(*ws, [&](std::string uid, int row) { map[std::move(uid)] = UidPlace{ws, row}; });
    }
    return map;
}

ooxml::SheetEditor* find_sheet_by_uid(const std::vector<ooxml::SheetEditor*>& candidates,
                                      const std::vector<RoadmapRow>& rows) {
    std::unordered_set<std::string> wanted;
    for (const RoadmapRow& r : rows) {
        std::string uid = uid_normal_form(r.uid);
        if (!uid.empty()) wanted.insert(std::move(uid));
    }
    if (wanted.empty()) return nullptr;
    ooxml::SheetEditor* best = nullptr;
    std::size_t best_overlap = 0;
    for (ooxml::SheetEditor* ws : candidates) {
        std::unordered_set<std::string> found;
        for_each_uid_row(*ws, [&](std::string uid, int) {
            if (wanted.count(uid)) found.insert(std::move(uid));
        });
        if (found.size() > best_overlap) {
            best = ws;
            best_overlap = found.size();
        }
    }
    // At least one common UID and at least a fifth of the roadmap's.
    return best_overlap >= 1 && best_overlap * 5 >= wanted.size() ? best : nullptr;
}

}  // namespace velvane::msproject
