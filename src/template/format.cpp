/*
 * Holds the text conventions of the template: title marker, hidden-task prefixes, dependency lists
 * and sheet names. The free functions keep no state. SheetNamer does: it remembers in lower case
 * each name it was given or has handed out, so the result of take depends on the calls before it.
 */
#include "template/format.h"

#include "template/cell_text.h"
#include "template/text.h"

namespace velvane::tmpl {

bool is_title_marker(std::string_view h2_text) { return to_lower(trim(h2_text)) == "roadmap title"; }

bool is_hidden_task_name(std::string_view name) {
    for (std::string_view prefix : {kPrefixDeleted, kPrefixRemoved, kPrefixInactive}) {
        // Shortens the loop's own copy, not the constant. The match is case-sensitive and starts
        // at the very first character of the name.
        prefix.remove_suffix(1);  // the blank after the prefix is not needed to hide the row
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

// Reads a comma-separated list, where a bare row number means FS: "12ss, 7, x" gives row 12 with
// SS and row 7 with FS, and drops "x" without a word.
std::vector<DependencyLink> parse_dependency_text(std::string_view text) {
    std::vector<DependencyLink> links;
    std::size_t start = 0;
    // After the last token start becomes size + 1, which ends the loop. An empty text still gets
    // one pass, whose empty token adds no link.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const std::string token = to_upper_ascii(trim(text.substr(start, comma - start)));
        start = comma + 1;
        std::string_view digits = token;
        LinkType type = LinkType::FS;
        if (token.size() >= 2) {
            const std::string_view tail = std::string_view(token).substr(token.size() - 2);
            if (tail == "FS" || tail == "SS" || tail == "FF") {
                type = tail == "FS" ? LinkType::FS : tail == "SS" ? LinkType::SS : LinkType::FF;
                digits.remove_suffix(2);
            }
        }
        const auto row = parse_decimal_digits(digits);
        // 1,048,576 is the number of rows in an Excel sheet; the limit also keeps the cast to int
        // in range.
        if (row && *row <= 1'048'576) links.push_back({static_cast<int>(*row), type});
    }
    return links;
}

// Always writes the link type and no blanks, so a list read from "12ss, 7" is written as
// "12SS,7FS".
std::string format_dependency_text(const std::vector<DependencyLink>& links) {
    std::string out;
    for (const auto& link : links) {
        if (!out.empty()) out += ',';
        out += std::to_string(link.row);
        switch (link.type) {
            case LinkType::FS: out += "FS"; break;
            case LinkType::SS: out += "SS"; break;
            case LinkType::FF: out += "FF"; break;
            case LinkType::SF: out += "SF"; break;
        }
    }
    return out;
}

std::optional<std::size_t> find_config_sheet(const std::vector<std::string>& sheet_names) {
    for (std::size_t i = 0; i < sheet_names.size(); ++i) {
        if (to_lower(sheet_names[i]) == "config") return i;
    }
    return std::nullopt;
}

bool is_skipped_sheet(std::string_view sheet_name) {
    if (sheet_name.starts_with('_')) return true;
    const std::string lowered = to_lower(sheet_name);
    for (std::string_view skip : SKIP_SHEETS) {
        // Only the sheet's name is lowered, so entries of SKIP_SHEETS must be lower case to match.
        if (lowered == skip) return true;
    }
    return false;
}

namespace {

// Blanks and apostrophes at either end of a tab name: a sheet name may not begin or
// end with an apostrophe.
std::string_view trim_name(std::string_view name) {
    // Taking off an apostrophe can uncover a blank and the other way round, so the passes repeat
    // until one removes nothing.
    for (;;) {
        const std::string_view before = name;
        name = trim(name);
        while (!name.empty() && name.front() == '\'') name.remove_prefix(1);
        while (!name.empty() && name.back() == '\'') name.remove_suffix(1);
        if (name.size() == before.size()) return name;
    }
}

}  // namespace

std::string sanitise_sheet_name(std::string_view roadmap_name) {
    std::string replaced(roadmap_name);
    for (char& c : replaced) {
        switch (c) {
            case '/': case '\\': case '?': case '*': case '[': case ']': case ':': c = '-'; break;
            default: break;
        }
    }
    // Trimmed before the cut so that outer blanks do not use up the length, and again after it
    // because the cut may end on a blank or an apostrophe.
    std::string name(trim_name(utf16_prefix(trim_name(replaced), kMaxSheetNameLength)));
    if (name.empty()) return "Roadmap";
    // is_skipped_sheet passes over names that start with an underscore, so a roadmap sheet must
    // not keep one in front.
    if (name.front() == '_') name.front() = '-';
    return name;
}

SheetNamer::SheetNamer() {
    for (std::string_view skip : SKIP_SHEETS) in_use_.insert(std::string(skip));
    // Excel reserves the sheet name History for itself.
    in_use_.insert("history");
}

SheetNamer::SheetNamer(const std::vector<std::string>& existing_sheets) : SheetNamer() {
    for (const auto& name : existing_sheets) in_use_.insert(to_lower(name));
}

// Tries the plain name, then numbered ones: if "Plan" is taken it gives "Plan_2", then "Plan_3".
// The base is cut to make room for the suffix, so the length limit still holds.
std::string SheetNamer::take(std::string_view roadmap_name) {
    const std::string base = sanitise_sheet_name(roadmap_name);
    std::string candidate = base;
    for (int n = 2; in_use_.count(to_lower(candidate)) != 0; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        candidate = std::string(utf16_prefix(base, kMaxSheetNameLength - suffix.size())) + suffix;
    }
    in_use_.insert(to_lower(candidate));
    return candidate;
}

}  // namespace velvane::tmpl
