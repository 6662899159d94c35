// Finding a workbook's parts: the workbook part, its sheets, styles and shared strings.
#include "ooxml/workbook_parts.h"

#include "ooxml/cell_ref.h"
#include "ooxml/error.h"
#include "ooxml/xml.h"

#include <algorithm>
#include <unordered_map>

namespace velvane::ooxml {

namespace {

constexpr std::string_view kDefaultWorkbookPart = "xl/workbook.xml";
constexpr std::string_view kStrictMainNs = "http://purl.oclc.org/ooxml/spreadsheetml/main";

}  // namespace

// The type must be longer than the segment so that a character before it exists to compare with
// '/'. That slash keeps "sheet" from matching a type that ends in "/chartsheet".
bool relationship_is(std::string_view type, std::string_view last_segment) {
    return type.size() > last_segment.size() && type.substr(type.size() - last_segment.size()) == last_segment &&
           type[type.size() - last_segment.size() - 1] == '/';
}

std::string relationship_type(bool strict, std::string_view last_segment) {
    return std::string(strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships/"
                              : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/") +
           std::string(last_segment);
}

std::string_view spreadsheet_namespace(bool strict) {
    return strict ? kStrictMainNs : "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
}

std::string_view relationships_namespace(bool strict) {
    return strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships"
                  : "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
}

// Both namespaces are accepted whatever the flavour, so a caller can look up elements before it
// knows whether the workbook is Strict.
NamespaceNames spreadsheet_names(const pugi::xml_node& root) {
    return NamespaceNames(root, {spreadsheet_namespace(false), spreadsheet_namespace(true)});
}

WorkbookParts find_workbook_parts(const Package& pkg) {
    WorkbookParts out;
    // The first internal officeDocument relationship decides, even if its target turns out to be
    // absent. That is tested after the loop.
    for (const auto& r : pkg.relationships("")) {
        if (!r.external && relationship_is(r.type, "officeDocument")) {
            out.workbook = r.target_part;
            break;
        }
    }
    // The default path stands in for a relationship that was not found, not for one that names a
    // missing part. In the latter case the error below names the relationship's target.
    if (out.workbook.empty() && pkg.has_part(kDefaultWorkbookPart)) out.workbook = kDefaultWorkbookPart;
    if (out.workbook.empty() || !pkg.has_part(out.workbook)) {
        throw Error(pkg.display_name() + ": is not a workbook (" +
                    (out.workbook.empty() ? std::string(kDefaultWorkbookPart) : out.workbook) + " is missing)");
    }
    const std::string where = pkg.where(out.workbook);
    const std::string type = pkg.content_type(out.workbook);
    // This must come before the part is parsed, or a binary workbook would be reported as
    // malformed XML. The ".bin" ending catches a binary part whose content type does not tell.
    if (type.find(".binary.") != std::string::npos ||
        (out.workbook.size() > 4 && out.workbook.substr(out.workbook.size() - 4) == ".bin")) {
        throw Error(pkg.display_name() +
                    ": is an Excel binary workbook (.xlsb), a format that is not supported; save it in Excel as an "
                    "Excel Workbook (.xlsx)");
    }
    // The root and the sheet nodes below are handles into this document. It sits on the heap
    // behind a unique_ptr, so they stay valid when the result is moved but not once doc is gone.
    out.doc = pkg.xml(out.workbook);
    out.root = out.doc->document_element();
    const NamespaceNames names = spreadsheet_names(out.root);
    if (!names.is(out.root, "workbook")) throw Error(where + ": is not a workbook part");
    out.strict = element_namespace(out.root) == kStrictMainNs;
    bool date_compatibility = true;
    if (pugi::xml_node pr = names.child(out.root, "workbookPr")) {
        out.date1904 = xml_true(pr.attribute("date1904").value());
        // A missing workbookPr or attribute reads as an empty string, which is neither "0" nor
        // "false", so compatibility stays on.
        const std::string_view compatibility = pr.attribute("dateCompatibility").value();
        date_compatibility = compatibility != "0" && compatibility != "false";
    }
    out.serial_days = out.strict && !out.date1904 && date_compatibility;

    const std::vector<Relationship> rels = pkg.relationships(out.workbook);
    for (const auto& r : rels) {
        // A styles or shared-strings relationship whose part is absent counts as none, and a later
        // one of the same type may still fill the field.
        if (r.external || !pkg.has_part(r.target_part)) continue;
        if (out.styles.empty() && relationship_is(r.type, "styles")) out.styles = r.target_part;
        if (out.shared_strings.empty() && relationship_is(r.type, "sharedStrings")) out.shared_strings = r.target_part;
    }

    pugi::xml_node sheets = names.child(out.root, "sheets");
    if (!sheets) throw Error(where + ": the workbook lists no sheets");
    // A part is one sheet: a second sheet naming it is damage, refused before anything
    // reads the part once per name.
    std::unordered_map<std::string, std::string> sheet_of_part;  // lower(part) -> the sheet's name
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
        if (!names.is(s, "sheet")) continue;
        SheetPart sheet;
        sheet.name = s.attribute("name").value();
        sheet.node = s;
        const std::string quoted_name = "\"" + sheet.name + "\"";
        const std::string id(relationship_id(s));
        // The first relationship with the id wins. An empty id is tested before this result is
        // used, so it cannot pair with a relationship whose own id is empty.
        const auto rel = std::find_if(rels.begin(), rels.end(), [&](const Relationship& r) { return r.id == id; });
        if (id.empty()) {
            sheet.problem = where + ": sheet " + quoted_name + " cannot be read: it names no relationship";
        } else if (rel == rels.end() || rel->external || rel->target_part.empty()) {
            sheet.problem = where + ": sheet " + quoted_name + " cannot be read: it refers to relationship \"" + id +
                            "\", which the workbook does not have";
        } else {
            sheet.part = rel->target_part;
            // A type that matches none of these tests leaves the kind at worksheet.
            if (relationship_is(rel->type, "chartsheet")) sheet.kind = SheetPart::Kind::chartsheet;
            if (relationship_is(rel->type, "dialogsheet")) sheet.kind = SheetPart::Kind::dialogsheet;
            if (relationship_is(rel->type, "xlMacrosheet") || relationship_is(rel->type, "xlIntlMacrosheet"))
                sheet.kind = SheetPart::Kind::macrosheet;
            // The kind has to be settled first, because a missing part is a problem just for
            // sheets that hold cells.
            if (sheet.holds_cells() && !pkg.has_part(sheet.part)) {
                sheet.problem = pkg.where(sheet.part) + ": the part of sheet " + quoted_name + " is missing";
                // Clearing the part marks the sheet as unreadable. Such a sheet never enters
                // sheet_of_part, so two sheets naming the same missing part are both listed with a
                // problem instead of raising the damage error.
                sheet.part.clear();
            } else if (const auto [first, added] = sheet_of_part.try_emplace(ascii_lower(sheet.part), sheet.name);
                       !added) {
                // Keys are lowercased, so "Sheet1.xml" and "sheet1.xml" in one folder collide. A
                // failed try_emplace yields the existing entry, which supplies the earlier sheet's
                // name.
                throw Error(pkg.where(sheet.part) + ": the workbook is damaged: sheets \"" + first->second +
                            "\" and " + quoted_name + " both name this part");
            }
        }
        out.sheets.push_back(std::move(sheet));
    }
    return out;
}

}  // namespace velvane::ooxml
