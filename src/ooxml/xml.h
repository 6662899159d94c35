#pragma once

#include <pugixml.hpp>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::ooxml {

// Bytes held in memory from pugixml's allocation function, so that a document can parse
// them in place and own them. resize() keeps the bytes held and throws std::bad_alloc.
class XmlBuffer {
public:
    XmlBuffer() = default;
    XmlBuffer(const XmlBuffer&) = delete;
    XmlBuffer& operator=(const XmlBuffer&) = delete;
    ~XmlBuffer();
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    void resize(std::size_t size);
    char* release();  // the caller frees the bytes with pugixml's deallocation function

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The options every part is parsed with.
inline constexpr unsigned kXmlParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_declaration | pugi::parse_doctype;

// Parses an XML part. A part holding a document type declaration is refused, so no
// entity can be defined or expanded, and so is a UTF-8 part holding bytes that are not
// UTF-8. Errors read "<where>: <what>", where `where` names the file and the part;
// running out of memory is such an Error too.
std::unique_ptr<pugi::xml_document> parse_xml(std::string_view bytes, std::string_view where);
// The same, parsing the bytes in place: the document owns them.
std::unique_ptr<pugi::xml_document> parse_xml(XmlBuffer&& bytes, std::string_view where);

// What a parse keeps of text that is white space alone between two pieces of markup
// (the blank in "<![CDATA[a]]> <![CDATA[b]]>"): dropped, as parse_xml does, unless it is
// all an element holds; or kept as a text node.
enum class BlankText { dropped, kept };

// Reads a large part a slice at a time, so that only a slice is ever held parsed. The
// part without the children of `container` (the first element of that local name
// directly inside the root, such as a worksheet's sheetData) is parsed and its root
// given to `outline`. The container's children are then parsed a few hundred kilobytes
// at a time and, when `outline` returned true, each slice is handed in order to
// `children` as a node whose children they are. An empty `container` names the root
// itself (the children of a shared-strings part's root). A part not in UTF-8, or
// without the container, is parsed whole and handed over the same way. Throws the
// Error parse_xml throws for the part. `taken`, when given, sees each slice's bytes
// first; a slice it takes (returning true) is not parsed and not handed to `children`.
// `blanks` says what every parse keeps of white space between markup.
void read_xml_in_slices(std::string_view bytes, std::string_view where, std::string_view container,
                        const std::function<bool(pugi::xml_node root)>& outline,
                        const std::function<void(pugi::xml_node parent)>& children,
                        const std::function<bool(std::string_view slice)>& taken = {},
                        BlankText blanks = BlankText::dropped);

// The part `bytes` with `children` (serialised elements, on the prefixes the root
// declares) added at the end of its root element, once `edit_root` has changed the
// root's attributes. The root's content is copied as it is, without holding the part
// parsed; a part whose content cannot be cut out of its bytes is parsed whole. Throws
// the Error parse_xml throws for the part.
std::string append_to_root(std::string_view bytes, std::string_view where,
                           const std::function<void(pugi::xml_node root)>& edit_root, std::string_view children);

// A pugixml writer that appends what it is given to a string.
class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, std::size_t size) override { out_.append(static_cast<const char*>(data), size); }

private:
    std::string& out_;
};

// Serialises a document as a part: UTF-8, standalone declaration, no indentation.
std::string serialize_xml(const pugi::xml_document& doc);
// The same, given to a writer piece by piece.
void serialize_xml(const pugi::xml_document& doc, pugi::xml_writer& out);

// Removes the characters XML 1.0 cannot hold (C0 controls other than tab, line feed
// and carriage return, lone surrogates, U+FFFE and U+FFFF) and any malformed UTF-8.
std::string xml_safe_text(std::string_view text);

// Removes `child` of `parent` with everything inside it; nothing for an empty node.
// pugixml frees what a removed node holds by recursing once per level, so the deepest
// nodes are removed first here, one at a time: nesting however deep cannot exhaust the
// stack.
void remove_node(pugi::xml_node parent, pugi::xml_node child);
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
// The names of one namespace's elements in a part, told by the prefix that the part's
// root binds to the namespace (none when it is the default namespace below the root,
// whatever the root's own), found once: an element written with that prefix is
// matched by its name as written, with no look-up of its namespace, unless it binds the
// prefix to another namespace itself (callers walk down through matched elements, so
// its parent is known to be the namespace's). An element written with another prefix
// and the local name asked for, which few writers give cause for, is looked up: through
// its own declarations and its ancestors', then those of the root (and of a container
// taken in with `declared_on`, for parts read a slice at a time, whose slices stand
// alone). A root in no namespace that binds none of the namespaces is read by its names
// as written, as a part written without namespaces.
class NamespaceNames {
public:
    NamespaceNames() = default;  // unprefixed names, as a part without namespaces
    NamespaceNames(const pugi::xml_node& root, std::initializer_list<std::string_view> namespaces);
    // Takes in the declarations of an element below the root whose children are read
    // apart from it (the container read_xml_in_slices cuts).
    void declared_on(const pugi::xml_node& container);

    const std::string& prefix() const { return prefix_; }  // "x:", or "" for the default
    bool is(const pugi::xml_node& element, std::string_view local) const;
    // The first child element that is the namespace's `local`, or an empty node.
    pugi::xml_node child(const pugi::xml_node& parent, std::string_view local) const;
    // That child; when there is none, one is inserted where `order` puts it (as
    // insert_in_order does).
    pugi::xml_node child_in_order(pugi::xml_node parent, std::string_view local,
                                  const std::vector<std::string_view>& order) const;

private:
    bool accepted(std::string_view ns) const;
    bool declared_so(const pugi::xml_node& element, std::string_view local) const;
    std::string prefix_;
    bool bound_ = true;
    std::vector<std::string_view> namespaces_;
    // The declarations of the root and the container: prefix ("" for the default) and
    // namespace, the innermost last.
    std::vector<std::pair<std::string, std::string>> declarations_;
};

// A node printed without formatting, to compare records by their content.
std::string node_text(const pugi::xml_node& node);
// Whether `copy` was made whole from `original`. pugixml tells of memory running out while
// it copies by leaving part of the copy out (an empty node, a name or value left empty, an
// attribute or child missing), not by throwing, so a copy is checked before it is used.
// same_node compares the nodes themselves: kind, name, value and attributes in order;
// same_tree their children too, alike all the way down, walked without a stack of its own.
bool same_node(const pugi::xml_node& copy, const pugi::xml_node& original);
bool same_tree(const pugi::xml_node& copy, const pugi::xml_node& original);
// Whether an xsd:boolean attribute's text says true ("1" or "true").
inline bool xml_true(std::string_view v) { return v == "1" || v == "true"; }

}  // namespace velvane::ooxml
