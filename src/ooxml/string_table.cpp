// The shared strings of a workbook, held as one buffer of text.
#include "ooxml/string_table.h"

#include "ooxml/cell_text.h"
#include "ooxml/error.h"
#include "ooxml/workbook_parts.h"
#include "ooxml/xml.h"

#include <algorithm>

namespace velvane::ooxml {

// Refuses text that would carry the total past what a 32-bit end offset can hold. The subtraction
// can't wrap, as earlier calls kept bytes_ within the limit. Adding "ab", "" and "c" leaves ends
// 2, 2, 3, so an empty item still takes an index.
void StringTable::add(std::string_view text, const std::string& where) {
    constexpr std::size_t kMaxBytes = 0xFFFF'FFFF;
    if (text.size() > kMaxBytes - bytes_.size()) throw Error(where + ": the shared strings are too large");
    bytes_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
}

void read_string_items(std::string_view bytes, const std::string& where, StringTable& table,
                       const std::function<void(pugi::xml_node root)>& root,
                       const std::function<void(pugi::xml_node si, std::size_t index)>& item) {
    NamespaceNames names;
    const auto outline = [&](pugi::xml_node r) {
        names = spreadsheet_names(r);
        // <si/> is five bytes.
        const unsigned long long declared = r.attribute("uniqueCount").as_ullong(0);
        // A part of 100 bytes that declares a million strings reserves room for 20 more.
        table.reserve(table.size() + static_cast<std::size_t>(std::min<unsigned long long>(declared, bytes.size() / 5)));
        if (root) root(r);
        return true;
    };
    const auto items = [&](pugi::xml_node parent) {
        for (pugi::xml_node si = parent.first_child(); si; si = si.next_sibling()) {
            if (!names.is(si, "si")) continue;
            // Added before `item` is called, so size() - 1 is this item's index, counting strings
            // the table held before.
            table.add(string_item_text(si, names), where);
            if (item) item(si, table.size() - 1);
        }
    };
    read_xml_in_slices(bytes, where, "", outline, items);
    table.shrink();
}

}  // namespace velvane::ooxml
