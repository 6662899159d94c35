// The options of one MS Project import, copied from the window when Run is pressed and
// fixed for the whole run: the import worker reads only this record, never the window.
#pragma once

#include "msproject/import_kinds.h"
#include "template/config_tab_values.h"
#include "template/kinds.h"

#include <filesystem>
#include <string>

namespace velvane::msproject {

// The Configuration tab's sixteen values as they stood at launch.
using ConfigTabValues = tmpl::ConfigTabValues;

struct ImportOptions {
    ImportMode mode = ImportMode::Create;
    std::string flag = "Text1";    // the text field holding the roadmap tags, Text1..Text30
    std::string swimlane_fld = "Text2";  // the text field holding swimlane and child names
    std::string name_fld = "Text3";      // the text field holding alternate task names
    bool include_deps = true;      // carry predecessor links into the template
    bool remap_deps = false;       // rebuild the template's dependencies; never for a create
    bool dates_only = false;       // update dates, % complete and critical only; never for a create
    PlanSource source = PlanSource::Xml;
    InputMode input_mode = InputMode::Tagged;  // matters only for the running project
    std::string roadmap_name;      // trimmed; empty lets the selection reader choose
    std::filesystem::path xml_path;  // the plan file, .xml or .mpp; empty for the running project
    bool gen_after = false;        // generate a roadmap from the template afterwards
    tmpl::ViewMode gen_view_mode = tmpl::ViewMode::Monthly;  // that generation's view
    bool push_config = false;      // write config_values into the template's Config sheet
    ConfigTabValues config_values;
    std::filesystem::path out_path;  // the template to write or to update
    bool operator==(const ImportOptions&) const = default;
};

}  // namespace velvane::msproject
