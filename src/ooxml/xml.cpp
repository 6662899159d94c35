#include "ooxml/xml.h"

#include "ooxml/error.h"
#include "platform/utf8.h"

#include <cstring>
#include <new>

namespace velvane::ooxml {

namespace {

bool contains_doctype(std::string_view bytes) {
    static constexpr std::string_view kDoctype = "<!DOCTYPE";
    // Look for the rare '!' rather than for every '<' of every tag.
    for (std::size_t bang = bytes.find('!', 1); bang != std::string_view::npos; bang = bytes.find('!', bang + 1)) {
        if (bytes[bang - 1] != '<') continue;
        const std::size_t pos = bang - 1;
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

}  // namespace

std::unique_ptr<pugi::xml_document> parse_xml(std::string_view bytes, std::string_view where) {
    if (contains_doctype(bytes)) {
        throw Error(std::string(where) + ": document type declarations are not allowed");
    }
    const std::string out_of_memory = std::string(where) + ": there is not enough memory to read the part";
    std::unique_ptr<pugi::xml_document> doc;
    pugi::xml_parse_result result;
    try {
        doc = std::make_unique<pugi::xml_document>();
        const unsigned options =
            pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_declaration | pugi::parse_doctype;
        result = doc->load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_auto);
    } catch (const std::bad_alloc&) {
        throw Error(out_of_memory);
    }
    if (result.status == pugi::status_out_of_memory) throw Error(out_of_memory);
    if (!result) {
        throw Error(std::string(where) + ": malformed XML at offset " + std::to_string(result.offset) + ": " +
                    result.description());
    }
    // The scan above reads UTF-8; a part in UTF-16 shows its declaration only once parsed.
    for (pugi::xml_node child = doc->first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_doctype) {
            throw Error(std::string(where) + ": document type declarations are not allowed");
        }
    }
    if (!doc->document_element()) {
        throw Error(std::string(where) + ": the part holds no XML element");
    }
    return doc;
}

namespace {

// Appends what pugixml writes to a string, without a stream between them.
class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, std::size_t size) override { out_.append(static_cast<const char*>(data), size); }

private:
    std::string& out_;
};

}  // namespace

std::string serialize_xml(const pugi::xml_document& doc) {
    std::string out;
    StringWriter writer(out);
    serialize_xml(doc, writer);
    return out;
}

void serialize_xml(const pugi::xml_document& doc, pugi::xml_writer& out) {
    static constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" "\n";
    out.write(kDeclaration.data(), kDeclaration.size());
    for (pugi::xml_node child = doc.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_declaration) continue;
        child.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    }
}

std::string xml_safe_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        bool valid = true;
        const char32_t cp = platform::next_code_point(text, i, &valid);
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

std::string_view relationship_id(const pugi::xml_node& node) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (name.size() > 3 && name.substr(name.size() - 3) == ":id") return a.value();
    }
    return {};
}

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

std::string node_text(const pugi::xml_node& node) {
    std::string out;
    StringWriter writer(out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

}  // namespace velvane::ooxml
