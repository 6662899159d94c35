#pragma once

// The import's words, parsed once where they enter (the launch of an import) and passed
// below it as types: the action, where the plan comes from and which tasks of a running
// project are read. The words themselves stay the stored form of the window's settings.

#include <optional>
#include <string_view>

namespace velvane::msproject {

// Write a new template, or refresh an existing one.
enum class ImportMode { Create, Update };

// "create" or "update", exactly as written; nothing for any other text.
std::optional<ImportMode> parse_import_mode(std::string_view text);
std::string_view to_string(ImportMode mode);

// The plan: an XML export, an .mpp file opened in Microsoft Project, or the project
// open in Microsoft Project.
enum class PlanSource { Xml, Mpp, Active };

// "xml", "mpp" or "active", exactly as written; nothing for any other text.
std::optional<PlanSource> parse_plan_source(std::string_view text);
std::string_view to_string(PlanSource source);

// Which tasks of the running project are read: the tagged ones, the selection as a new
// template, every template row refreshed by UID, or the selection added to a template.
enum class InputMode { Tagged, Selection, SelUpdate, SelAdd };

// "tagged", "selection", "sel_update" or "sel_add", exactly as written; nothing for any
// other text.
std::optional<InputMode> parse_input_mode(std::string_view text);
std::string_view to_string(InputMode mode);

}  // namespace velvane::msproject
