#pragma once

// The Microsoft Project XML (MSPDI) reader: a plan file into its tasks.

#include "msproject/diagnostics.h"
#include "msproject/msp_task.h"
#include "template/locale_date.h"

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::msproject {

// The namespace Microsoft Project declares on the root Project element.
inline constexpr std::string_view NS = "http://schemas.microsoft.com/project";

// Plans larger than this are refused before they are parsed.
inline constexpr std::uint64_t kMaxPlanBytes = 1ull << 30;

// A parsed plan: its root element with the custom field definitions (ExtendedAttributes),
// kept for the custom field map, and its tasks in document order. The rest of the
// document is not kept.
struct ParsedPlan {
    pugi::xml_document document;
    std::vector<MSPTask> tasks;
    pugi::xml_node root() const { return document.document_element(); }
};

// Reads a plan. Writes "  Parsed <n> tasks from XML" to `diagnostics`. Throws ImportError
// with the text "ERROR: Could not parse XML file: <why>" for a file that is not well-formed
// XML, holds a document type declaration or is larger than kMaxPlanBytes, and
// "ERROR: No Tasks element found in XML." when the root has no Tasks child in the
// Project namespace (each also written to `diagnostics`); ImportError naming the file
// and the task when a PercentComplete or OutlineLevel is not a whole number; ooxml::Error (or
// AccessDeniedError) when the file cannot be read or is a folder; ooxml::OutOfMemoryError
// or std::bad_alloc when memory runs out, which says nothing of the file. An element's
// text is its character data before its first child element, text and CDATA joined
// with the blanks between them, comments and processing instructions left out. Dates
// that do not read as year-month-day go to `dates`; the two-argument form uses the user's short-date setting
// as the process read it once (tmpl::LocaleDates::of_process).
ParsedPlan parse_xml(const std::filesystem::path& xml_path, const DiagnosticSink& diagnostics,
                     const tmpl::LocaleDates& dates);
ParsedPlan parse_xml(const std::filesystem::path& xml_path, const DiagnosticSink& diagnostics);

// ---- element access, matching the Project namespace by URI and local name

// Whether the element's namespace (as bound by its prefix or the default declaration in
// scope) is NS and its local name is `local`.
bool is_msp_element(const pugi::xml_node& node, std::string_view local);
// The first direct child in the Project namespace with that local name, or an empty node.
pugi::xml_node msp_child(const pugi::xml_node& parent, std::string_view local);
// The trimmed text of that child; "" when there is none or it holds no text.
std::string msp_text(const pugi::xml_node& parent, std::string_view local);

// ---- the conversions of the task fields

// "2024-03-15T08:00:00" -> 2024-03-15; any other text through `dates`; "" -> nothing.
std::optional<Date> parse_plan_date(std::string_view text, const tmpl::LocaleDates& dates);
// "PT12H0M0S" -> "1.5 days" (8-hour days); "" for a text that does not begin with P.
std::string parse_duration(std::string_view text);
// The task's ExtendedAttribute values by FieldID text.
std::map<std::string, std::string> get_extended_attrs(const pugi::xml_node& task);

}  // namespace velvane::msproject
