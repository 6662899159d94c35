#pragma once

// The rules both template updates (the workbook file, and a hidden Excel instance) apply
// the same way: which values count as blank, how a cell compares with a record, the name
// a record shows, the row references moved by an inserted title row, the records keyed by
// UID, and the file-in-use failure. For the updaters' own use.

#include "msproject/derivation.h"
#include "msproject/diagnostics.h"
#include "msproject/roadmap_row.h"
#include "msproject/uid_form.h"
#include "msproject/values.h"
#include "ooxml/cell_value.h"
#include "template/cell_text.h"
#include "template/format.h"
#include "template/text.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velvane::msproject::update_rules {

using ooxml::CellValue;

constexpr std::string_view kInactiveMark = "_INACTIVE_";  // a name beginning so counts as inactive


// A value that counts as no value: nothing, empty text, zero or false.
inline bool is_blank(const CellValue& v) {
    if (ooxml::is_empty(v)) return true;
    if (const auto* s = std::get_if<std::string>(&v)) return s->empty();
    if (const auto* n = std::get_if<std::int64_t>(&v)) return *n == 0;
    if (const auto* d = std::get_if<double>(&v)) return *d == 0.0;
    if (const auto* b = std::get_if<bool>(&v)) return !*b;
    return false;
}

// A cell value as the comparisons see it: a date at midnight of its day. A cell without
// value and an empty text are alike, since a workbook cannot keep an empty text.
inline CellValue compared(CellValue v) {
    if (const auto* d = std::get_if<ooxml::Date>(&v)) return ooxml::DateTime{*d, {}};
    if (const auto* dt = std::get_if<ooxml::DateTime>(&v)) return ooxml::DateTime{dt->date, {}};
    if (const auto* s = std::get_if<std::string>(&v); s && s->empty()) return std::monostate{};
    return v;
}

inline bool differs(const CellValue& cell, const CellValue& wanted) { return compared(cell) != compared(wanted); }

// The text of a cell; the empty text for none.
inline std::string text_of(const CellValue& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return tmpl::text_form(v);
}

inline CellValue date_cell(const std::optional<Date>& d) {
    const auto dt = fmt_date(d);
    return dt ? CellValue(*dt) : CellValue();
}

inline bool is_inactive(const RoadmapRow& r) { return !r.active || r.task_name.starts_with(kInactiveMark); }

// The name a row shows: an inactive record's name carries the inactive prefix.
inline std::string shown_name(const RoadmapRow& r) {
    if (!r.active && !r.task_name.starts_with(kInactiveMark)) return std::string(tmpl::kPrefixInactive) + r.task_name;
    return r.task_name;
}

// Every row number named in a column-M or column-N text that points at row 2 or below,
// one further down: "3FS,7SS" gives "4FS,8SS"; other text is kept as it is.
inline std::string shift_row_refs(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view token = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        std::size_t digits = 0;
        const std::size_t lead = std::min(token.find_first_not_of(" \t"), token.size());
        while (lead + digits < token.size() && token[lead + digits] >= '0' && token[lead + digits] <= '9') ++digits;
        long long number = 0;
        for (std::size_t i = 0; i < digits && digits <= 9; ++i) number = number * 10 + (token[lead + i] - '0');
        if (digits > 0 && digits <= 9 && number >= tmpl::kTitleRow) {
            out += token.substr(0, lead);
            out += std::to_string(number + 1);
            out += token.substr(lead + digits);
        } else {
            out += token;
        }
        if (comma == std::string_view::npos) break;
        out += ',';
        start = comma + 1;
    }
    return out;
}


// Records keyed by UID normal form: the later record of a UID wins, the key keeps the
// place of its first appearance.
class KeyedRows {
public:
    void put(const std::string& uid, const RoadmapRow* row) {
        if (auto it = index_.find(uid); it != index_.end()) {
            order_[it->second].second = row;
        } else {
            index_.emplace(uid, order_.size());
            order_.emplace_back(uid, row);
        }
    }
    const RoadmapRow* find(const std::string& uid) const {
        auto it = index_.find(uid);
        return it == index_.end() ? nullptr : order_[it->second].second;
    }
    const std::vector<std::pair<std::string, const RoadmapRow*>>& in_order() const { return order_; }

private:
    std::vector<std::pair<std::string, const RoadmapRow*>> order_;
    std::unordered_map<std::string, std::size_t> index_;
};

inline KeyedRows keyed_rows(const std::vector<RoadmapRow>& rows) {
    KeyedRows keyed;
    for (const RoadmapRow& r : rows) {
        const std::string uid = uid_normal_form(r.uid);
        if (!uid.empty()) keyed.put(uid, &r);
    }
    return keyed;
}

inline std::string in_use_text(const std::filesystem::path& file) {
    return "ERROR: The template file is currently open in Excel.\n  Please close '" + file.filename().string() +
           "' and try again.";
}

// Writes the error's lines to the sink (after an empty line when asked) and throws it.
template <class ErrorType>
[[noreturn]] void fail(const DiagnosticSink& sink, const std::string& message, bool blank_line_first) {
    if (blank_line_first) emit(sink, "");
    std::size_t start = 0;
    for (std::size_t nl = message.find('\n');; nl = message.find('\n', start)) {
        emit(sink, std::string_view(message).substr(start, nl == std::string::npos ? nl : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    throw ErrorType(message);
}

// Whether a sheet's name is the name, or the tab name, of a roadmap other than `self`:
// such a sheet is no UID-overlap candidate.
inline bool named_after_other_roadmap(std::string_view sheet_name, const Roadmaps& roadmaps, std::size_t self) {
    const std::string name = tmpl::to_lower(sheet_name);
    for (std::size_t j = 0; j < roadmaps.size(); ++j) {
        const std::string& other = roadmaps[j].name;
        if (j != self && (name == tmpl::to_lower(other) || name == tmpl::to_lower(tmpl::sanitise_sheet_name(other)))) {
            return true;
        }
    }
    return false;
}

// The first unclaimed sheet named like the roadmap or its tab name, letter case ignored.
template <class Sheet>
Sheet* match_by_name(const std::vector<Sheet*>& sheets, const std::unordered_set<Sheet*>& claimed,
                     const std::string& roadmap_name, const std::string& sheet_name) {
    const std::string a = tmpl::to_lower(sheet_name);
    const std::string b = tmpl::to_lower(roadmap_name);
    for (Sheet* ws : sheets) {
        if (claimed.count(ws)) continue;
        const std::string name = tmpl::to_lower(ws->name());
        if (name == a || name == b) return ws;
    }
    return nullptr;
}

}  // namespace velvane::msproject::update_rules
