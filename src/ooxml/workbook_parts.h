// The parts a workbook is made of, found one way for the reader and the editor, so
// that both accept the same files and fail with the same texts.
#pragma once

#include "ooxml/package.h"
#include "ooxml/xml.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::ooxml {

// One entry of the workbook's sheet list.
struct SheetPart {
    // Worksheets and macro sheets hold cells; chart and dialog sheets hold none.
    enum class Kind { worksheet, chartsheet, dialogsheet, macrosheet };
    std::string name;
    std::string part;       // the sheet's part; "" when the sheet cannot be read
    Kind kind = Kind::worksheet;
    // Why the sheet cannot be read ("<file>: <part>: ..."), or "" when it can.
    std::string problem;
    pugi::xml_node node;    // the <sheet> element in the workbook part

    bool holds_cells() const { return kind == Kind::worksheet || kind == Kind::macrosheet; }
};

struct WorkbookParts {
    std::string workbook;                       // the workbook part ("xl/workbook.xml")
    std::unique_ptr<pugi::xml_document> doc;    // the workbook part, parsed
    pugi::xml_node root;                        // its <workbook> element
    bool date1904 = false;
    // The workbook is written in the Strict flavour: its namespaces and relationship
    // types are the purl.oclc.org ones.
    bool strict = false;
    // `t="d"` dates before 1 March 1900 count their days as serials do, over the
    // 29 February 1900 that never was: a Strict workbook in the 1900 date system that
    // keeps that compatibility (its dateCompatibility, true unless it says otherwise).
    bool serial_days = false;
    std::string styles;          // the styles part, "" when the workbook has none
    std::string shared_strings;  // the shared-strings part, "" when none
    std::vector<SheetPart> sheets;  // in workbook order
};

// Finds the workbook part (through the package's relationships, else at
// xl/workbook.xml), parses it and lists its sheets. Throws Error
// "<file>: is not a workbook (<part> is missing)", "<file>: <part>: is not a workbook
// part", "<file>: <part>: the workbook lists no sheets", "<file>: <part>: the workbook is
// damaged: sheets ... both name this part" for a sheet part listed twice, and the
// package's errors for a damaged part or relationships. A sheet whose relationship is empty or dangling, or
// whose part is missing, is listed with its problem: only that sheet is unreadable.
WorkbookParts find_workbook_parts(const Package& pkg);

// True when a relationship's type ends in "/<last_segment>", so that the Strict
// relationship types read like the Transitional ones.
bool relationship_is(std::string_view type, std::string_view last_segment);

// The relationship type and the main namespace new parts of a workbook take, in the
// workbook's own flavour: "<base>/worksheet", "<base>/styles", ...
std::string relationship_type(bool strict, std::string_view last_segment);
std::string_view spreadsheet_namespace(bool strict);
std::string_view relationships_namespace(bool strict);
// The names of SpreadsheetML's elements in a part of a workbook, Transitional or Strict,
// as `root` binds them.
NamespaceNames spreadsheet_names(const pugi::xml_node& root);

}  // namespace velvane::ooxml
