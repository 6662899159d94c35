#pragma once

// Finding a template's rows by task UID: which data sheets there are, which rows of a
// sheet carry a UID, the sheet that holds most of a roadmap's UIDs, and where every UID
// of the template stands. Nothing here writes to a workbook.

#include "msproject/roadmap_row.h"
#include "msproject/uid_form.h"
#include "ooxml/workbook_editor.h"
#include "template/cell_text.h"
#include "template/format.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velvane::msproject {

// Every sheet but the settings sheet holds roadmap rows: a name that is "config" in any
// letter case is no data sheet ("Config 2" is one).
bool is_data_sheet_name(std::string_view name);

// Whether row 2 of a sheet is the title row: H2 holds the marker "Roadmap Title"
// (trimmed, any letter case).
template <class Sheet>
bool has_title_row(const Sheet& ws) {
    return tmpl::is_title_marker(tmpl::text_form(ws.value(tmpl::kTitleRow, tmpl::col::swimlane)));
}

// Calls fn(uid, row) for every row that carries a UID in column Q, top to bottom, in UID
// normal form: from the first row below the title row, or from row 2 on a sheet without
// one, to the sheet's last row. Works on a sheet being edited and on one only read.
// The same down to row `last` (the sheet's last row as the caller read it).
template <class Sheet, class Fn>
void for_each_uid_row(const Sheet& ws, int last, Fn&& fn) {
    for (int row = has_title_row(ws) ? tmpl::kFirstDataRow : tmpl::kTitleRow; row <= last; ++row) {
        std::string uid = uid_normal_form(ws.value(row, tmpl::col::uid));
        if (!uid.empty()) fn(std::move(uid), row);
    }
}
template <class Sheet, class Fn>
void for_each_uid_row(const Sheet& ws, Fn&& fn) {
    for_each_uid_row(ws, ws.last_row(), std::forward<Fn>(fn));
}

// Where a UID stands: the sheet (by identity, whatever it is called later) and the row.
template <class Sheet>
struct SheetPlace {
    Sheet* sheet = nullptr;
    int row = 0;
    bool operator==(const SheetPlace&) const = default;
};
using UidPlace = SheetPlace<ooxml::SheetEditor>;

// Every UID of the given sheets, scanned in the order given and top to bottom; a UID
// that stands more than once maps to its last place.
template <class Sheet>
std::unordered_map<std::string, SheetPlace<Sheet>> build_global_uid_map(const std::vector<Sheet*>& data_sheets) {
    std::unordered_map<std::string, SheetPlace<Sheet>> map;
    for (Sheet* ws : data_sheets) {
        for_each_uid_row(*ws, [&](std::string uid, int row) { map[std::move(uid)] = SheetPlace<Sheet>{ws, row}; });
    }
    return map;
}

// Of the candidate sheets, the one holding most of the rows' distinct UIDs (the earlier
// one on a tie), when it holds at least one of them and at least a fifth; else nullptr.
// Rows without UID do not count; with none at all no sheet is read. Works on sheets
// being edited and on sheets of a spreadsheet program alike.
template <class Sheet>
Sheet* find_sheet_by_uid(const std::vector<Sheet*>& candidates, const std::vector<RoadmapRow>& rows) {
    std::unordered_set<std::string> wanted;
    for (const RoadmapRow& r : rows) {
        std::string uid = uid_normal_form(r.uid);
        if (!uid.empty()) wanted.insert(std::move(uid));
    }
    if (wanted.empty()) return nullptr;
    Sheet* best = nullptr;
    std::size_t best_overlap = 0;
    for (Sheet* ws : candidates) {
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
inline ooxml::SheetEditor* find_sheet_by_uid(const std::vector<ooxml::SheetEditor*>& candidates,
                                             const std::vector<RoadmapRow>& rows) {
    return find_sheet_by_uid<ooxml::SheetEditor>(candidates, rows);
}

}  // namespace velvane::msproject
