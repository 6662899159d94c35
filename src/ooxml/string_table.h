// The shared strings of a workbook as the reader and the editor hold them: every item's
// text end to end in one buffer, read from the part a slice at a time.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::ooxml {

// A table of millions of short strings costs four bytes a string beyond its text.
class StringTable {
public:
    void reserve(std::size_t count) { ends_.reserve(count); }
    // Throws Error (naming `where`) past 4 GiB of text, which no part within the caps holds.
    void add(std::string_view text, const std::string& where);
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }
    void shrink() {
        bytes_.shrink_to_fit();
        ends_.shrink_to_fit();
    }

private:
    std::string bytes_;
    std::vector<std::uint32_t> ends_;
};

// Adds the text of every string item (<si>) of the shared-strings part `bytes` to
// `table`, parsing the part a slice at a time, so that memory grows with the part's
// text and never with the parsed nodes of the whole part. Room is set aside for the
// count the part declares, but for no more items than its bytes can hold. `root` is
// given the part's root element first (its attributes only); `item` each item as it is
// added, with its index. Throws the Error parse_xml throws for the part.
void read_string_items(std::string_view bytes, const std::string& where, StringTable& table,
                       const std::function<void(pugi::xml_node root)>& root = {},
                       const std::function<void(pugi::xml_node si, std::size_t index)>& item = {});

}  // namespace velvane::ooxml
