/*
 * Turns the bytes of a part into pugixml trees and trees back into bytes, with checks around each
 * parse. Raw bytes go through check_bytes before parsing, and a parsed document goes through
 * checked before it is handed out. For large parts, find_slices locates one container's content in
 * the raw bytes, so that read_xml_in_slices can parse it piece by piece and append_to_root can
 * copy it unparsed; both parse the whole part when no cut is possible. Elements are then found by
 * local name alone, or through NamespaceNames, which records the root's namespace bindings when
 * constructed.
 */
#include "ooxml/xml.h"

#include "ooxml/error.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <new>

namespace velvane::ooxml {

namespace {

// Letters are compared without regard to case, and the search knows nothing of context, so the
// word also counts inside a comment or a CDATA section. The search starts at 1 because the byte
// before each '!' is read.
bool contains_doctype(std::string_view bytes) {
    static constexpr std::string_view kDoctype = "<!DOCTYPE";
    // Look for the rare '!' rather than for every '<' of every tag.
    for (std::size_t bang = bytes.find('!', 1); bang != std::string_view::npos; bang = bytes.find('!', bang + 1)) {
        if (bytes[bang - 1] != '<') continue;
        const std::size_t pos = bang - 1;
        // Too few bytes left here means too few after any later '!' as well, so the search can
        // end.
        if (bytes.size() - pos < kDoctype.size()) return false;
        bool same = true;
        for (std::size_t i = 2; i < kDoctype.size() && same; ++i) {
            char c = bytes[pos + i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            same = c == kDoctype[i];
        }
        if (same) return true;
    }
    return false;
}

// True when the part is UTF-8 as far as its first bytes and its declaration tell.
bool is_utf8(std::string_view s) {
    // In UTF-16 the opening angle bracket is 3C 00 or 00 3C, so a zero among the first two bytes
    // gives it away; FE and FF start its byte order marks.
    if (s.size() >= 2 && (s[0] == '\0' || s[1] == '\0' || s[0] == '\xFE' || s[0] == '\xFF')) return false;
    if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
    // XML without a declaration or a byte order mark is UTF-8 by default.
    if (!s.starts_with("<?xml")) return true;
    std::string_view declaration = s.substr(0, s.find("?>"));
    const auto at = declaration.find("encoding");
    if (at == std::string_view::npos) return true;
    // Either quote may open the value, and the same one must close it. A declaration broken at
    // this point counts as not UTF-8, which leaves the judgement to pugixml.
    const auto open = declaration.find_first_of("\"'", at);
    if (open == std::string_view::npos) return false;
    const auto close = declaration.find(declaration[open], open + 1);
    if (close == std::string_view::npos) return false;
    std::string name(declaration.substr(open + 1, close - open - 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "utf-8" || name == "utf8";
}

// Both writers put this in place of the part's own declaration, since their output is UTF-8
// whatever the input was.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";

constexpr unsigned kParseOptions = kXmlParseOptions;

[[noreturn]] void refuse_doctype(std::string_view where) {
    throw Error(std::string(where) + ": document type declarations are not allowed");
}

// Whether `at` lies inside markup that opens with `open` and closes with `close` (a
// comment, a CDATA section), where "&#" is text and no reference.
bool inside(std::string_view s, std::size_t at, std::string_view open, std::string_view close) {
    // The last opener at or before the position decides: the position is inside if the first
    // closer after that opener lies beyond it or is absent. With a comment opening at 0, a
    // reference at 5 and the closer at 14, 14 > 5 means inside.
    const std::size_t begin = s.rfind(open, at);
    if (begin == std::string_view::npos) return false;
    const std::size_t end = s.find(close, begin + open.size());
    return end == std::string_view::npos || end > at;
}

// The offset of the first character reference naming a code point that has no UTF-8
// form (a surrogate, as "&#xD800;", or a number past U+10FFFF): pugixml writes such a
// reference into the text as the malformed bytes it would encode to. npos when none.
std::size_t first_unencodable_reference(std::string_view s) {
    constexpr auto npos = std::string_view::npos;
    for (std::size_t at = s.find("&#"); at != npos; at = s.find("&#", at + 2)) {
        std::size_t i = at + 2;
        const bool hex = i < s.size() && s[i] == 'x';
        if (hex) ++i;
        const std::size_t digits = i;
        std::uint32_t value = 0;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) break;
            // Capping at 0x110000, one past the last code point, keeps a long run of digits from
            // wrapping round to a valid number. The largest intermediate, 0x110000 * 16 + 15,
            // still fits in 32 bits.
            value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d), 0x110000);
        }
        // Without digits or a closing ';' this is no complete character reference, so it has no
        // code point to judge.
        if (i == digits || i == s.size() || s[i] != ';') continue;
        // "&#55296;" is 0xD800 and goes on to be reported, while "&#x1F600;" is skipped here as
        // encodable.
        if ((value < 0xD800 || value > 0xDFFF) && value <= 0x10FFFF) continue;
        // These backward searches come last because they are needed just for a reference already
        // known to be bad.
        if (inside(s, at, "<!--", "-->") || inside(s, at, "<![CDATA[", "]]>") || inside(s, at, "<?", "?>")) continue;
        return at;
    }
    return npos;
}

// The checks made once on a part's bytes before they are parsed: no document type
// declaration, and text of a UTF-8 part that is UTF-8 throughout, its character
// references included (text that is not would pass through every reader and make
// whatever is written from it malformed).
void check_bytes(std::string_view bytes, std::string_view where) {
    // This runs ahead of the encoding test, so it applies to parts in any encoding. A UTF-16
    // declaration does not match these single bytes and is left to checked.
    if (contains_doctype(bytes)) refuse_doctype(where);
    if (!is_utf8(bytes)) return;  // pugixml converts other encodings as it parses
    std::size_t at = platform::first_malformed_utf8(bytes);
    // References are looked at once the bytes themselves are well formed, so a malformed byte is
    // reported even where a bad reference comes before it.
    if (at == std::string_view::npos) at = first_unencodable_reference(bytes);
    if (at != std::string_view::npos) {
        throw Error(std::string(where) + ": the text is not valid UTF-8 (at byte " + std::to_string(at) +
                    "); the file is damaged");
    }
}

// The checks after a parse: the result, a declaration that only showed once parsed (a
// part in UTF-16), and a root element.
std::unique_ptr<pugi::xml_document> checked(std::unique_ptr<pugi::xml_document> doc, pugi::xml_parse_result result,
                                            std::string_view where) {
    // Running out of memory says nothing about the file, so it must be told apart before the
    // general failure calls the XML malformed.
    if (result.status == pugi::status_out_of_memory) throw out_of_memory(where, "read the part");
    if (!result) {
        throw Error(std::string(where) + ": malformed XML at offset " + std::to_string(result.offset) + ": " +
                    result.description());
    }
    for (pugi::xml_node child = doc->first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_doctype) refuse_doctype(where);
    }
    if (!doc->document_element()) {
        throw Error(std::string(where) + ": the part holds no XML element");
    }
    return doc;
}

// Parses bytes check_bytes has passed.
std::unique_ptr<pugi::xml_document> parse_checked(std::string_view bytes, std::string_view where,
                                                  unsigned options = kParseOptions) {
    return telling_out_of_memory(where, "read the part", [&] {
        auto doc = std::make_unique<pugi::xml_document>();
        // load_buffer works on a copy of the bytes, so callers may pass a temporary string, as
        // they do for the skeletons.
        const pugi::xml_parse_result result = doc->load_buffer(bytes.data(), bytes.size(), options);
        return checked(std::move(doc), result, where);
    });
}

}  // namespace

XmlBuffer::~XmlBuffer() {
    // The memory comes from pugixml's allocator because release hands it to a document, which
    // frees it with the matching function. Another allocator would break that pairing.
    if (data_) pugi::get_memory_deallocation_function()(data_);
}

void XmlBuffer::resize(std::size_t size) {
    // Growth allocates exactly the size asked for, keeps the old bytes and leaves the new ones
    // uninitialised. Shrinking keeps the allocation. The old block is freed after the new one
    // exists, so a failed allocation leaves the buffer as it was.
    if (size > capacity_) {
        char* bigger = static_cast<char*>(pugi::get_memory_allocation_function()(size));
        if (!bigger) throw std::bad_alloc();
        if (size_) std::memcpy(bigger, data_, size_);
        if (data_) pugi::get_memory_deallocation_function()(data_);
        data_ = bigger;
        capacity_ = size;
    }
    size_ = size;
}

// The caller takes over the memory. The buffer is left empty with a null pointer, so its
// destructor frees nothing.
char* XmlBuffer::release() {
    size_ = capacity_ = 0;
    return std::exchange(data_, nullptr);
}

std::unique_ptr<pugi::xml_document> parse_xml(std::string_view bytes, std::string_view where) {
    check_bytes(bytes, where);
    return parse_checked(bytes, where);
}

std::unique_ptr<pugi::xml_document> parse_xml(XmlBuffer&& bytes, std::string_view where) {
    check_bytes({bytes.data(), bytes.size()}, where);
    return telling_out_of_memory(where, "read the part", [&] {
        auto doc = std::make_unique<pugi::xml_document>();
        // The size is read before release sets it to zero. Reading it within the call below would
        // depend on the order in which arguments are evaluated.
        const std::size_t size = bytes.size();
        // The document parses in this memory and owns it from here on, which avoids holding a
        // second copy of the part. It is created first, so if that fails the XmlBuffer still frees
        // the bytes.
        const pugi::xml_parse_result result = doc->load_buffer_inplace_own(bytes.release(), size, kParseOptions);
        return checked(std::move(doc), result, where);
    });
}

namespace {

// Markup of a UTF-8 part found without parsing it, to cut the part into slices at
// element boundaries. Returns the position past the markup that starts at `lt` (a '<')
// and says what it was; npos where the part ends first, or for a DOCTYPE.
enum class Markup { other, start, empty, end };  // other: a comment, CDATA, a PI

std::size_t past_markup(std::string_view s, std::size_t lt, Markup& kind) {
    constexpr auto npos = std::string_view::npos;
    const auto past = [&](std::string_view close, std::size_t from) {
        const std::size_t at = s.find(close, from);
        return at == npos ? npos : at + close.size();
    };
    const std::string_view rest = s.substr(lt);
    kind = Markup::other;
    // Comments, CDATA sections and instructions are skipped whole, because angle brackets inside
    // them are text and would upset the depth count in find_slices.
    if (rest.starts_with("<!--")) return past("-->", lt + 4);
    if (rest.starts_with("<![CDATA[")) return past("]]>", lt + 9);
    if (rest.starts_with("<?")) return past("?>", lt + 2);
    if (rest.starts_with("<!")) return npos;
    if (rest.starts_with("</")) {
        kind = Markup::end;
        return past(">", lt + 2);
    }
    // A start tag ends at the first '>' outside quoted attribute values.
    for (std::size_t i = lt + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '>') {
            // Quoted values are jumped over, so a '/' just before the '>' belongs to the tag
            // itself and not to an attribute such as a path ending in '/'.
            kind = s[i - 1] == '/' ? Markup::empty : Markup::start;
            return i + 1;
        }
        if (c == '"' || c == '\'') {
            // This lands on the closing quote, and the loop's increment then steps past it.
            i = s.find(c, i + 1);
            if (i == npos) return npos;
        }
    }
    return npos;
}

// Expects the '<' of a start tag at lt. A tag written as x:sheetData r="1" yields "sheetData". The
// name is a view into the part's bytes.
std::string_view tag_local_name(std::string_view s, std::size_t lt) {
    std::size_t end = lt + 1;
    while (end < s.size() && std::strchr(" \t\r\n/>", s[end]) == nullptr) ++end;
    std::string_view name = s.substr(lt + 1, end - lt - 1);
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// All offsets count from the start of the part. The bytes before content_begin joined to those
// from content_end on form the skeleton, which is the part with its container emptied.
struct Slices {
    std::size_t content_begin = 0;  // past the container's start tag
    std::size_t content_end = 0;    // at the container's end tag
    std::vector<std::pair<std::size_t, std::size_t>> slices;  // [begin, end) of the content
};

// A lower bound, not a limit: a slice ends at the first child boundary at or beyond this size, so
// one huge child makes one huge slice.
constexpr std::size_t kSliceBytes = 512 * 1024;

// Finds the container and cuts its content at its children's boundaries; nullopt when
// that cannot be done on the raw bytes (the part is then parsed whole).
std::optional<Slices> find_slices(std::string_view s, std::string_view container) {
    constexpr auto npos = std::string_view::npos;
    // The scan compares single bytes with ASCII markup, which would not match UTF-16. Other
    // declared encodings also go to the whole parse, where pugixml converts them.
    if (!is_utf8(s)) return std::nullopt;
    Slices out;
    Markup kind;
    int depth = 0;
    for (std::size_t p = 0;;) {
        const std::size_t lt = s.find('<', p);
        if (lt == npos || (p = past_markup(s, lt, kind)) == npos) return std::nullopt;
        // Reaching depth zero means the root closed before the container was found. A stray end
        // tag ends the search the same way.
        if (kind == Markup::end && --depth <= 0) return std::nullopt;  // the root ended first
        if (kind != Markup::start && kind != Markup::empty) continue;
        // With no container named, the root itself is the container, at depth 0. Otherwise just a
        // direct child of the root counts, at depth 1, so a deeper element of the same name is
        // passed over.
        if (container.empty() ? depth == 0 : depth == 1 && tag_local_name(s, lt) == container) {
            // An empty element has no content to cut, so the whole parse deals with it.
            if (kind == Markup::empty) return std::nullopt;
            out.content_begin = p;
            break;
        }
        if (kind == Markup::start) ++depth;
    }
    // From here the depth counts from inside the container, so an end tag met at zero is the
    // container's own. End tag names are not compared; that is left to the parse.
    depth = 0;
    std::size_t slice = out.content_begin;
    for (std::size_t p = out.content_begin;;) {
        const std::size_t lt = s.find('<', p);
        if (lt == npos || (p = past_markup(s, lt, kind)) == npos) return std::nullopt;
        if (kind == Markup::start) {
            ++depth;
        } else if (kind == Markup::end && depth == 0) {
            out.content_end = lt;
            if (lt > slice) out.slices.emplace_back(slice, lt);
            return out;
        } else if (kind == Markup::end) {
            --depth;
        }
        // Cuts fall just after a complete child, so each slice is balanced markup. With children
        // of 300 KB, the first leaves 300 KB, below the bound, and the second makes 600 KB, so a
        // slice holds two.
        if (depth == 0 && kind != Markup::other && p - slice >= kSliceBytes) {
            out.slices.emplace_back(slice, p);
            slice = p;
        }
    }
}

}  // namespace

// Calls outline once with the root, then children for the content. When the part can be cut,
// outline sees the container empty and children runs once per slice, with a document whose
// top-level nodes are the container's children. Otherwise outline sees the full tree and children
// gets the container itself. Callbacks must work with both. Nodes in a slice have no ancestors, so
// namespace bindings have to come from the root seen by outline.
void read_xml_in_slices(std::string_view bytes, std::string_view where, std::string_view container,
                        const std::function<bool(pugi::xml_node root)>& outline,
                        const std::function<void(pugi::xml_node parent)>& children,
                        const std::function<bool(std::string_view slice)>& taken, BlankText blanks) {
    // pugixml keeps white space alone only where it is all an element holds when both are set.
    const unsigned options = blanks == BlankText::kept
                                 ? (kParseOptions & ~unsigned{pugi::parse_ws_pcdata_single}) | pugi::parse_ws_pcdata
                                 : kParseOptions;
    check_bytes(bytes, where);
    const std::optional<Slices> found = find_slices(bytes, container);
    if (!found) {
        auto doc = parse_checked(bytes, where, options);
        pugi::xml_node root = doc->document_element();
        if (!outline(root)) return;
        if (pugi::xml_node c = container.empty() ? root : child_named(root, container)) children(c);
        return;
    }
    // Where a piece is malformed, the whole part is parsed for the error a whole parse gives.
    const auto fail = [&](const Error& error) {
        (void)parse_checked(bytes, where);
        // Reached when the whole part parses after all; the error of the piece is then the one to
        // report.
        throw error;
    };
    std::unique_ptr<pugi::xml_document> skeleton;
    try {
        skeleton = parse_checked(std::string(bytes.substr(0, found->content_begin)) +
                                     std::string(bytes.substr(found->content_end)),
                                 where, options);
    } catch (const OutOfMemoryError&) {
        // This is no fault of the markup, so it must not lead fail into a second and larger parse.
        throw;
    } catch (const Error& e) {
        fail(e);
    }
    // Content nobody reads is still parsed, so that a damaged part is refused alike.
    const bool wanted = outline(skeleton->document_element());
    // The skeleton is freed before the slices are read, so outline must not keep nodes from it.
    skeleton.reset();
    try {
        // One document serves all slices. Each load discards the previous tree, so children must
        // not keep nodes between calls.
        pugi::xml_document slice;
        for (const auto& [begin, end] : found->slices) {
            // A slice that taken accepts is neither parsed nor passed to children. When outline
            // wanted nothing, taken is not asked and every slice is parsed.
            if (wanted && taken && taken(bytes.substr(begin, end - begin))) continue;
            // A slice may have several top-level elements, hence the fragment option. It carries
            // no declaration, so the encoding is stated rather than guessed from its first bytes.
            const pugi::xml_parse_result result = slice.load_buffer(
                bytes.data() + begin, end - begin, options | pugi::parse_fragment, pugi::encoding_utf8);
            if (result.status == pugi::status_out_of_memory) throw out_of_memory(where, "read the part");
            if (!result) {
                // The parser counts from the start of the slice: a slice beginning at 1000 with an
                // error at 20 is reported at 1020.
                fail(Error(std::string(where) + ": malformed XML at offset " +
                           std::to_string(begin + static_cast<std::size_t>(result.offset)) + ": " +
                           result.description()));
            }
            if (wanted) children(slice);
        }
    } catch (const std::bad_alloc&) {
        throw out_of_memory(where, "read the part");
    }
}

// Adds markup at the end of the root's content. Where the content can be located, it is copied
// byte for byte and just the surroundings are parsed and printed again. An empty root or a part
// not in UTF-8 takes the route through a full tree.
std::string append_to_root(std::string_view bytes, std::string_view where,
                           const std::function<void(pugi::xml_node root)>& edit_root, std::string_view children) {
    check_bytes(bytes, where);
    const std::optional<Slices> found = find_slices(bytes, "");
    if (!found) {
        auto doc = parse_checked(bytes, where);
        pugi::xml_node root = doc->document_element();
        edit_root(root);
        pugi::xml_document added;
        if (!children.empty()) {
            const pugi::xml_parse_result result = added.load_buffer(
                children.data(), children.size(), kParseOptions | pugi::parse_fragment, pugi::encoding_utf8);
            if (result.status == pugi::status_out_of_memory) throw out_of_memory(where, "read the part");
            if (!result) throw Error(std::string(where) + ": malformed XML added: " + result.description());
        }
        for (pugi::xml_node c = added.first_child(); c; c = c.next_sibling()) {
            // When memory runs out, append_copy can return a node whose subtree is incomplete, so
            // the copy is compared with its source.
            if (!same_tree(root.append_copy(c), c)) throw out_of_memory(where, "read the part");
        }
        return serialize_xml(*doc);
    }
    // The part without the root's content: its declaration, its root's start tag, and
    // the comments and instructions around the root.
    auto skeleton = parse_checked(std::string(bytes.substr(0, found->content_begin)) +
                                      std::string(bytes.substr(found->content_end)),
                                  where);
    pugi::xml_node root = skeleton->document_element();
    // The root is empty here but full in the whole-parse route. Edits should keep to its
    // attributes: a child appended here would be printed ahead of the existing content, and there
    // it would follow it.
    edit_root(root);
    std::string out;
    StringWriter writer(out);
    out.reserve(kDeclaration.size() + bytes.size() + children.size());
    out += kDeclaration;
    for (pugi::xml_node c = skeleton->first_child(); c != root; c = c.next_sibling()) {
        if (c.type() != pugi::node_declaration) c.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
    // The root printed empty as <name ...></name>, its end tag kept back.
    const std::string end_tag = std::string("</") + root.name() + ">";
    root.print(writer, "", pugi::format_raw | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
    // Raw format adds nothing after the end tag, so exactly its length is cut off. A root named
    // "a" loses four characters.
    out.resize(out.size() - end_tag.size());
    out += bytes.substr(found->content_begin, found->content_end - found->content_begin);
    // These bytes go in unparsed on this route, so the caller must supply well-formed UTF-8 whose
    // prefixes the root binds.
    out += children;
    out += end_tag;
    for (pugi::xml_node c = root.next_sibling(); c; c = c.next_sibling()) {
        c.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    }
    return out;
}

// Frees the subtree from the leaves up in a loop, so that a deeply nested one cannot exhaust the
// stack through recursion. For a node with children b and c, it removes b, returns to the node,
// descends to c, removes that, and finally removes the node. The parent is read before each
// removal because removal invalidates n.
void remove_node(pugi::xml_node parent, pugi::xml_node child) {
    if (!child) return;
    pugi::xml_node n = child;
    while (true) {
        while (n.first_child()) n = n.first_child();
        if (n == child) break;
        pugi::xml_node up = n.parent();
        up.remove_child(n);  // a node without children: nothing below it to free
        n = up;
    }
    parent.remove_child(child);
}

std::string serialize_xml(const pugi::xml_document& doc) {
    std::string out;
    StringWriter writer(out);
    serialize_xml(doc, writer);
    return out;
}

void serialize_xml(const pugi::xml_document& doc, pugi::xml_writer& out) {
    out.write(kDeclaration.data(), kDeclaration.size());
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        // The part's own declaration may name another encoding than the UTF-8 written here, and a
        // second declaration would be malformed.
        if (child.type() == pugi::node_declaration) continue;
        child.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    }
}

// Drops malformed bytes and characters that XML cannot hold, and keeps the rest in order: "a", the
// control character 1 and "b" give "ab". Markup characters such as '&' are kept as they are, not
// escaped.
std::string xml_safe_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // A run of ASCII that XML holds (tab, line breaks and the printable) goes whole.
        std::size_t run = i;
        for (; run < text.size(); ++run) {
            const auto c = static_cast<unsigned char>(text[run]);
            if (c >= 0x80 || (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D)) break;
        }
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size()) break;
        const std::size_t start = i;
        bool valid = true;
        const char32_t cp = platform::next_code_point(text, i, &valid);
        // Nothing is appended for a malformed sequence. The loop relies on next_code_point having
        // moved i past it.
        if (!valid) continue;
        const bool allowed = cp >= 0x20 ? (cp != 0xFFFE && cp != 0xFFFF) : (cp == 0x09 || cp == 0x0A || cp == 0x0D);
        if (allowed) out.append(text.substr(start, i - start));
    }
    return out;
}

std::string_view local_name(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The nearest declaration of the element's prefix wins, looking from the element upwards; prefix
// "x:" is looked up as "xmlns:x". The result is empty when nothing binds it, and otherwise a view
// into the document's memory.
std::string_view element_namespace(const pugi::xml_node& element) {
    const std::string prefix = name_prefix(element);
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix.substr(0, prefix.size() - 1);
    for (pugi::xml_node n = element; n; n = n.parent()) {
        if (pugi::xml_attribute a = n.attribute(attribute.c_str())) return a.value();
    }
    return {};
}

bool has_local_name(const pugi::xml_node& node, std::string_view local) {
    const char* name = node.name();
    // Most writers use no prefix: settle that without measuring the name first.
    if (std::strncmp(name, local.data(), local.size()) == 0 && name[local.size()] == '\0') return true;
    return std::strchr(name, ':') != nullptr && local_name(node) == local;
}

// Takes the first attribute with any prefix and the local name "id", so "r:id" matches while "id"
// and "sheetId" do not.
std::string_view relationship_id(const pugi::xml_node& node) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (name.size() > 3 && name.substr(name.size() - 3) == ":id") return a.value();
    }
    return {};
}

// The colon is part of the result, so a local name can be appended directly; a name without a
// prefix gives an empty string.
std::string name_prefix(const pugi::xml_node& node) {
    std::string_view name = node.name();
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

pugi::xml_node child_named(const pugi::xml_node& parent, std::string_view local) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && has_local_name(c, local)) return c;
    }
    return {};
}

// Inserts before the first child that ranks later in order. With the order a, b, c and the
// children a and c, b goes before c. Siblings of the same name stay ahead of the new one. Unlisted
// children rank -1 and never stop the search. The new element takes the parent's prefix.
pugi::xml_node insert_in_order(pugi::xml_node parent, std::string_view local, const std::vector<std::string_view>& order) {
    const auto rank_of = [&](std::string_view name) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i] == name) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    };
    const std::ptrdiff_t rank = rank_of(local);
    const std::string name = name_prefix(parent) + std::string(local);
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const std::ptrdiff_t r = rank_of(local_name(c));
        if (r > rank) return parent.insert_child_before(name.c_str(), c);
    }
    return parent.append_child(name.c_str());
}

pugi::xml_node child_in_order(pugi::xml_node parent, std::string_view local, const std::vector<std::string_view>& order) {
    if (pugi::xml_node existing = child_named(parent, local)) return existing;
    return insert_in_order(parent, local, order);
}

NamespaceNames::NamespaceNames(const pugi::xml_node& root, std::initializer_list<std::string_view> namespaces)
    : namespaces_(namespaces) {
    // The bindings must be recorded first, because the search below for an accepted namespace
    // reads them.
    declared_on(root);
    const std::string_view own = element_namespace(root);
    prefix_ = name_prefix(root);
    if (accepted(own)) return;
    // A root of another namespace may bind the namespace to a prefix or make it the
    // default of the elements below it (Excel's <xm:macrosheet xmlns="...main">).
    for (const auto& [prefix, ns] : declarations_) {
        if (accepted(ns)) {
            prefix_ = prefix.empty() ? std::string() : prefix + ":";
            return;
        }
    }
    // A root with no namespace at all is accepted by name alone. A root in a foreign namespace
    // that binds none of the accepted ones makes is refuse names that merely look right.
    bound_ = own.empty();
}

// Adds to the bindings already recorded. declared_so searches from the newest back, so
// declarations of an inner container override those of the root.
void NamespaceNames::declared_on(const pugi::xml_node& container) {
    for (pugi::xml_attribute a : container.attributes()) {
        const std::string_view an = a.name();
        if (an == "xmlns") declarations_.emplace_back(std::string(), a.value());
        else if (an.size() > 6 && an.substr(0, 6) == "xmlns:") declarations_.emplace_back(an.substr(6), a.value());
    }
}

bool NamespaceNames::accepted(std::string_view ns) const {
    return std::find(namespaces_.begin(), namespaces_.end(), ns) != namespaces_.end();
}

bool NamespaceNames::is(const pugi::xml_node& element, std::string_view local) const {
    const char* name = element.name();
    const std::size_t p = prefix_.size();
    // The order matters: a matching prefix shows the name has at least p characters, so name + p
    // stays within it.
    if ((p != 0 && std::strncmp(name, prefix_.data(), p) != 0) || std::strncmp(name + p, local.data(), local.size()) != 0 ||
        name[p + local.size()] != '\0') {
        // The element may use another prefix bound to an accepted namespace, which takes the
        // slower lookup.
        return declared_so(element, local);
    }
    if (!bound_) return false;
    // An element binding its own prefix to another namespace is that namespace's.
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const char* an = a.name();
        if (an[0] != 'x' || std::strncmp(an, "xmlns", 5) != 0) continue;
        // prefix_ includes its colon, so p - 1 characters are compared. For "x:" p is 2, and
        // "xmlns:x" must end at index 5 + 2 = 7.
        const bool own_prefix = p == 0 ? an[5] == '\0'
                                       : an[5] == ':' && std::strncmp(an + 6, prefix_.data(), p - 1) == 0 &&
                                             an[5 + p] == '\0';
        if (own_prefix) return accepted(a.value());
    }
    return true;
}

bool NamespaceNames::declared_so(const pugi::xml_node& element, std::string_view local) const {
    const std::string_view name = element.name();
    const auto colon = name.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    if (name.substr(colon == std::string_view::npos ? 0 : colon + 1) != local || local.empty()) return false;
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    for (pugi::xml_node n = element; n; n = n.parent()) {
        if (pugi::xml_attribute a = n.attribute(attribute.c_str())) return accepted(a.value());
    }
    // An element from a slice has no ancestors left to carry its bindings, so the recorded ones
    // are consulted after the tree. A prefix found in neither place does not match.
    for (auto d = declarations_.rbegin(); d != declarations_.rend(); ++d) {
        if (d->first == prefix) return accepted(d->second);
    }
    return false;
}

// Text and comments have empty names, so they fail the name test without a check of the node type.
pugi::xml_node NamespaceNames::child(const pugi::xml_node& parent, std::string_view local) const {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (is(c, local)) return c;
    }
    return {};
}

pugi::xml_node NamespaceNames::child_in_order(pugi::xml_node parent, std::string_view local,
                                              const std::vector<std::string_view>& order) const {
    if (pugi::xml_node existing = child(parent, local)) return existing;
    return insert_in_order(parent, local, order);
}

// Gives the node's markup, tags included, rather than the text inside it.
std::string node_text(const pugi::xml_node& node) {
    std::string out;
    StringWriter writer(out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

// Compares type, name, value and attributes in order, but not children. A null copy is unequal,
// which is how same_tree notices a missing node.
bool same_node(const pugi::xml_node& copy, const pugi::xml_node& original) {
    if (!copy || copy.type() != original.type() || std::strcmp(copy.name(), original.name()) != 0 ||
        std::strcmp(copy.value(), original.value()) != 0) {
        return false;
    }
    pugi::xml_attribute b = copy.first_attribute();
    for (pugi::xml_attribute a = original.first_attribute(); a; a = a.next_attribute(), b = b.next_attribute()) {
        if (!b || std::strcmp(b.name(), a.name()) != 0 || std::strcmp(b.value(), a.value()) != 0) return false;
    }
    // Anything left here is an attribute that the original does not have.
    return !b;
}

bool same_tree(const pugi::xml_node& copy, const pugi::xml_node& original) {
    pugi::xml_node a = original;
    pugi::xml_node b = copy;
    while (true) {
        if (!same_node(b, a)) return false;
        // If just one side has children, the other becomes null and the next same_node call
        // reports the difference.
        if (a.first_child() || b.first_child()) {
            a = a.first_child();
            b = b.first_child();
            continue;
        }
        // Up to the nearest node with a next sibling, each copy's node as far along.
        while (a != original && !a.next_sibling()) {
            // The original has no further sibling at this level, so one in the copy is surplus.
            if (b.next_sibling()) return false;
            a = a.parent();
            b = b.parent();
        }
        // Siblings of the original itself are outside the comparison, so the walk ends on
        // returning to it.
        if (a == original) return true;
        a = a.next_sibling();
        b = b.next_sibling();
    }
}

}  // namespace velvane::ooxml
