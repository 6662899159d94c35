#pragma once

#include "ooxml/xml.h"

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace velvane::ooxml {

// Text as a cell keeps it: characters XML cannot hold (control characters) as
// "_xHHHH_", and the underscore of a literal text that reads as such an escape as
// "_x005F_", so that reading undoes exactly this. Characters no workbook can keep
// (lone surrogates, U+FFFE, U+FFFF, malformed UTF-8) are dropped.
std::string escape_cell_text(std::string_view text);

// Decodes the "_xHHHH_" escapes of spreadsheet text. A surrogate pair arrives as two
// escapes; a lone surrogate is kept as the literal text it was.
std::string unescape_cell_text(std::string_view text);

// The text of a string item (<si> or <is>): its own <t>, or the <t> of each rich-text
// run in order, escapes decoded, the elements told by `names` (SpreadsheetML's, as the
// part binds them). Phonetic hints (<rPh>) are not part of the text.
std::string string_item_text(const pugi::xml_node& item, const NamespaceNames& names);

// A text of the file in an error message, in quotes, cut short when long.
std::string quoted(std::string_view text);

}  // namespace velvane::ooxml
