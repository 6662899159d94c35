#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace velvane::ooxml {

// Parses an XML part. A part holding a document type declaration is refused, so no
// entity can be defined or expanded. Errors read "<where>: <what>", where `where`
// names the file and the part.
std::unique_ptr<pugi::xml_document> parse_xml(std::string_view bytes, std::string_view where);

// Serialises a document as a part: UTF-8, standalone declaration, no indentation.
std::string serialize_xml(const pugi::xml_document& doc);

// Removes the characters XML 1.0 cannot hold (C0 controls other than tab, line feed
// and carriage return, lone surrogates, U+FFFE and U+FFFF) and any malformed UTF-8.
std::string xml_safe_text(std::string_view text);

}  // namespace velvane::ooxml
