#include "support/ooxml_validator.h"

#include "ooxml/package.h"
#include "ooxml/xml.h"
#include "support/paths.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace velvane::test {

namespace {

constexpr const char* kMcNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kXmlNs = "http://www.w3.org/XML/1998/namespace";

void ignore_messages(void*, const char*, ...) {}

// The schema set, compiled once per process.
xmlSchemaPtr schema() {
    static std::once_flag once;
    static xmlSchemaPtr compiled = nullptr;
    std::call_once(once, [] {
        const std::string wrapper = (schemas_dir() / "local-wrapper-all.xsd").string();
        xmlSchemaParserCtxtPtr ctxt = xmlSchemaNewParserCtxt(wrapper.c_str());
        if (!ctxt) return;
        xmlSchemaSetParserErrors(ctxt, ignore_messages, ignore_messages, nullptr);
        compiled = xmlSchemaParse(ctxt);
        xmlSchemaFreeParserCtxt(ctxt);
    });
    return compiled;
}

// Namespace URI of a prefixed name, looking up xmlns declarations from the node upwards.
std::string namespace_of(pugi::xml_node node, std::string_view qualified_name) {
    const auto colon = qualified_name.find(':');
    const std::string attr = colon == std::string_view::npos
                                 ? std::string("xmlns")
                                 : "xmlns:" + std::string(qualified_name.substr(0, colon));
    for (pugi::xml_node n = node; n; n = n.parent()) {
        if (pugi::xml_attribute a = n.attribute(attr.c_str())) return a.value();
    }
    return {};
}

std::string local_name(std::string_view qualified_name) {
    const auto colon = qualified_name.find(':');
    return std::string(colon == std::string_view::npos ? qualified_name : qualified_name.substr(colon + 1));
}

// Resolves markup compatibility the way a consumer that understands no extension
// would: ignorable namespaces dropped, AlternateContent replaced by its Fallback.
// Also drops xml:space, which the schemas do not allow on text elements.
void strip_markup_compatibility(pugi::xml_node node, std::set<std::string> ignorable) {
    if (pugi::xml_attribute ig = node.attribute("mc:Ignorable")) {
        std::istringstream prefixes(ig.value());
        for (std::string p; prefixes >> p;) ignorable.insert(namespace_of(node, p + ":x"));
        node.remove_attribute(ig);
    }
    for (pugi::xml_attribute a = node.first_attribute(); a;) {
        pugi::xml_attribute next = a.next_attribute();
        const std::string_view name = a.name();
        const bool declaration = name == "xmlns" || name.substr(0, 6) == "xmlns:";
        if (!declaration && name.find(':') != std::string_view::npos) {
            const std::string ns = namespace_of(node, name);
            if (ignorable.count(ns) || ns == kXmlNs || name.substr(0, 4) == "xml:" || ns == kMcNs) {
                node.remove_attribute(a);
            }
        }
        a = next;
    }
    for (pugi::xml_node child = node.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (child.type() != pugi::node_element) {
            child = next;
            continue;
        }
        const std::string ns = namespace_of(child, child.name());
        if (ns == kMcNs && local_name(child.name()) == "AlternateContent") {
            pugi::xml_node fallback;
            for (pugi::xml_node c : child.children()) {
                if (local_name(c.name()) == "Fallback") fallback = c;
            }
            if (fallback) {
                for (pugi::xml_node c : fallback.children()) {
                    pugi::xml_node copy = node.insert_copy_before(c, child);
                    if (copy.type() == pugi::node_element) strip_markup_compatibility(copy, ignorable);
                }
            }
            node.remove_child(child);
        } else if (ignorable.count(ns)) {
            node.remove_child(child);
        } else {
            strip_markup_compatibility(child, ignorable);
        }
        child = next;
    }
}

struct ExpectedRoot {
    const char* content_type_suffix;
    const char* local;
};

// The root element each content type must carry, by the end of the content type.
constexpr ExpectedRoot kRoots[] = {
    {"presentationml.presentation.main+xml", "presentation"},
    {"presentationml.slide+xml", "sld"},
    {"presentationml.slideLayout+xml", "sldLayout"},
    {"presentationml.slideMaster+xml", "sldMaster"},
    {"presentationml.presProps+xml", "presentationPr"},
    {"presentationml.viewProps+xml", "viewPr"},
    {"presentationml.tableStyles+xml", "tblStyleLst"},
    {"officedocument.theme+xml", "theme"},
    {"spreadsheetml.sheet.main+xml", "workbook"},
    {"spreadsheetml.worksheet+xml", "worksheet"},
    {"spreadsheetml.styles+xml", "styleSheet"},
    {"spreadsheetml.sharedStrings+xml", "sst"},
    {"spreadsheetml.table+xml", "table"},
    {"spreadsheetml.comments+xml", "comments"},
    {"package.core-properties+xml", "coreProperties"},
    {"officedocument.extended-properties+xml", "Properties"},
    {"package.relationships+xml", "Relationships"},
};

struct Collector {
    std::vector<std::string>* problems;
    std::string part;
};

void collect_structured(void* data, xmlErrorPtr error) {
    auto* c = static_cast<Collector*>(data);
    std::string message = error && error->message ? error->message : "unknown error";
    while (!message.empty() && message.back() == '\n') message.pop_back();
    c->problems->push_back(c->part + ": line " + std::to_string(error ? error->line : 0) + ": " + message);
}

void validate_xml(const std::string& part, const std::string& bytes, const std::string& content_type,
                  std::vector<std::string>& problems) {
    std::unique_ptr<pugi::xml_document> doc;
    try {
        doc = ooxml::parse_xml(bytes, part);
    } catch (const std::exception& e) {
        problems.push_back(e.what());
        return;
    }
    pugi::xml_node root = doc->document_element();
    for (const auto& expected : kRoots) {
        const std::string_view suffix = expected.content_type_suffix;
        if (content_type.size() >= suffix.size() &&
            content_type.compare(content_type.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            local_name(root.name()) != expected.local) {
            problems.push_back(part + ": root element " + root.name() + " does not match content type " +
                               content_type);
        }
    }
    strip_markup_compatibility(root, {});
    const std::string cleaned = ooxml::serialize_xml(*doc);

    xmlSchemaPtr s = schema();
    if (!s) {
        problems.push_back("the schemas in " + schemas_dir().string() + " could not be compiled");
        return;
    }
    xmlDocPtr parsed = xmlReadMemory(cleaned.data(), static_cast<int>(cleaned.size()), part.c_str(), nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!parsed) {
        problems.push_back(part + ": libxml2 cannot parse the part");
        return;
    }
    Collector collector{&problems, part};
    xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(s);
    xmlSchemaSetValidStructuredErrors(vctxt, collect_structured, &collector);
    const int rc = xmlSchemaValidateDoc(vctxt, parsed);
    if (rc < 0) problems.push_back(part + ": the schema validation could not run");
    xmlSchemaFreeValidCtxt(vctxt);
    xmlFreeDoc(parsed);
}

bool is_xml_part(const std::string& name, const std::string& content_type) {
    auto ends_with = [](std::string_view s, std::string_view suffix) {
        return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return ends_with(content_type, "+xml") || ends_with(content_type, "/xml") || ends_with(name, ".rels");
}

void check_relationship_ids(const ooxml::Package& pkg, const std::string& part, std::vector<std::string>& problems) {
    std::set<std::string> ids;
    for (const auto& r : pkg.relationships(part)) ids.insert(r.id);
    auto doc = pkg.xml(part);
    std::vector<pugi::xml_node> stack{doc->document_element()};
    while (!stack.empty()) {
        pugi::xml_node n = stack.back();
        stack.pop_back();
        for (pugi::xml_attribute a : n.attributes()) {
            const std::string_view name = a.name();
            if (name.find(':') == std::string_view::npos || name.substr(0, 6) == "xmlns:") continue;
            if (namespace_of(n, name) == kRelNs && !ids.count(a.value())) {
                problems.push_back(part + ": " + std::string(name) + "=\"" + a.value() +
                                   "\" names no relationship of the part");
            }
        }
        for (pugi::xml_node c : n.children()) {
            if (c.type() == pugi::node_element) stack.push_back(c);
        }
    }
}

std::vector<std::string> validate(const std::filesystem::path& file, bool deck) {
    std::vector<std::string> problems;
    ooxml::Package pkg;
    try {
        pkg = ooxml::Package::open(file);
    } catch (const std::exception& e) {
        return {e.what()};
    }
    const std::string types = "[Content_Types].xml";
    validate_xml(types, pkg.part(types), "", problems);

    for (const std::string& part : pkg.part_names()) {
        const std::string content_type = pkg.content_type(part);
        if (content_type.empty()) {
            problems.push_back(part + ": has no content type");
            continue;
        }
        if (!is_xml_part(part, content_type)) continue;
        validate_xml(part, pkg.part(part), content_type, problems);
        if (part.size() > 5 && part.substr(part.size() - 5) == ".rels") continue;
        try {
            check_relationship_ids(pkg, part, problems);
        } catch (const std::exception& e) {
            problems.push_back(e.what());
        }
    }
    // Relationship targets, including the package's own.
    std::vector<std::string> sources{""};
    for (const std::string& part : pkg.part_names()) {
        if (part.size() <= 5 || part.substr(part.size() - 5) != ".rels") sources.push_back(part);
    }
    for (const std::string& source : sources) {
        try {
            for (const auto& r : pkg.relationships(source)) {
                if (!r.external && !pkg.has_part(r.target_part)) {
                    problems.push_back(ooxml::Package::rels_part_name(source) + ": " + r.id + " targets missing part " +
                                       r.target_part);
                }
            }
        } catch (const std::exception& e) {
            problems.push_back(e.what());
        }
    }
    if (deck) {
        const std::string main = pkg.related_part("", ooxml::reltype::kOfficeDocument);
        if (main.empty()) {
            problems.push_back("the package has no main presentation part");
            return problems;
        }
        std::map<std::string, std::string> targets;
        for (const auto& r : pkg.relationships(main)) targets[r.id] = r.target_part;
        auto presentation = pkg.xml(main);
        std::set<unsigned long long> ids;
        auto check_ids = [&](const char* list, const char* item, unsigned long long low, unsigned long long high) {
            pugi::xml_node lst = presentation->document_element().child(list);
            for (pugi::xml_node id : lst.children(item)) {
                const unsigned long long v = id.attribute("id").as_ullong();
                if (v < low || v > high) {
                    problems.push_back(main + ": " + item + " id " + std::to_string(v) + " out of range");
                }
                if (!ids.insert(v).second) problems.push_back(main + ": id " + std::to_string(v) + " used twice");
                const std::string rid = id.attribute("r:id").value();
                if (!targets.count(rid) || !pkg.has_part(targets[rid])) {
                    problems.push_back(main + ": " + item + " " + rid + " names no existing part");
                }
            }
        };
        check_ids("p:sldMasterIdLst", "p:sldMasterId", 2147483648ull, 4294967295ull);
        check_ids("p:sldIdLst", "p:sldId", 256ull, 2147483647ull);

        for (const std::string& part : pkg.part_names()) {
            const std::string content_type = pkg.content_type(part);
            const bool slide_like = content_type.find("presentationml.slide+xml") != std::string::npos ||
                                    content_type.find("presentationml.slideLayout+xml") != std::string::npos ||
                                    content_type.find("presentationml.slideMaster+xml") != std::string::npos;
            if (!slide_like) continue;
            auto doc = pkg.xml(part);
            std::set<std::string> shape_ids;
            for (const pugi::xpath_node& x : doc->select_nodes("//*[local-name()='cNvPr']")) {
                const std::string id = x.node().attribute("id").value();
                if (!shape_ids.insert(id).second) problems.push_back(part + ": shape id " + id + " used twice");
            }
            if (content_type.find("slideMaster") != std::string::npos) {
                for (pugi::xml_node id : doc->document_element().child("p:sldLayoutIdLst").children("p:sldLayoutId")) {
                    const unsigned long long v = id.attribute("id").as_ullong();
                    if (v < 2147483648ull) problems.push_back(part + ": layout id " + std::to_string(v) + " out of range");
                    if (!ids.insert(v).second) problems.push_back(part + ": id " + std::to_string(v) + " used twice");
                }
            }
        }
    }
    return problems;
}

}  // namespace

std::vector<std::string> validate_package(const std::filesystem::path& file) { return validate(file, false); }

std::vector<std::string> validate_deck(const std::filesystem::path& file) { return validate(file, true); }

std::string describe(const std::vector<std::string>& problems) {
    std::string out;
    for (const auto& p : problems) out += "\n  " + p;
    return out;
}

}  // namespace velvane::test
