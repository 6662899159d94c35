#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::ooxml {

// Parses an XML part. A part holding a document type declaration is refused, so no
// entity can be defined or expanded. Errors read "<where>: <what>", where `where`
// names the file and the part; running out of memory is such an Error too.
std::unique_ptr<pugi::xml_document> parse_xml(std::string_view bytes, std::string_view where);

// Serialises a document as a part: UTF-8, standalone declaration, no indentation.
std::string serialize_xml(const pugi::xml_document& doc);
// The same, given to a writer piece by piece.
void serialize_xml(const pugi::xml_document& doc, pugi::xml_writer& out);

// Removes the characters XML 1.0 cannot hold (C0 controls other than tab, line feed
// and carriage return, lone surrogates, U+FFFE and U+FFFF) and any malformed UTF-8.
std::string xml_safe_text(std::string_view text);

// The name of an element without its namespace prefix ("worksheet" for "x:worksheet").
std::string_view local_name(const pugi::xml_node& node);
// The prefix of an element's name with its colon ("x:"), or "" for the default namespace.
std::string name_prefix(const pugi::xml_node& node);
// The namespace of an element's name, found through the prefix declarations of the
// element and its ancestors; "" when none is declared.
std::string_view element_namespace(const pugi::xml_node& element);
// True when the element's local name is `local`, whatever its prefix.
bool has_local_name(const pugi::xml_node& node, std::string_view local);
// The relationship id of an element (its "r:id", whatever the prefix is called), or "".
std::string_view relationship_id(const pugi::xml_node& node);
// The first child element with the given local name, or an empty node.
pugi::xml_node child_named(const pugi::xml_node& parent, std::string_view local);
// The first child with the given local name; when there is none, one is inserted where
// the schema's sequence `order` (local names, in order) puts it, taking the parent's
// prefix. Children the order does not list are kept where they are.
pugi::xml_node child_in_order(pugi::xml_node parent, std::string_view local, const std::vector<std::string_view>& order);
// Inserts a new child with the given local name where `order` puts it, after any
// children of the same name.
pugi::xml_node insert_in_order(pugi::xml_node parent, std::string_view local, const std::vector<std::string_view>& order);
// A node printed without formatting, to compare records by their content.
std::string node_text(const pugi::xml_node& node);

}  // namespace velvane::ooxml
