// Finding a template's rows by task UID.

#include "msproject/template_lookup.h"

#include "template/text.h"

namespace velvane::msproject {

bool is_data_sheet_name(std::string_view name) { return tmpl::to_lower(name) != tmpl::to_lower(tmpl::kConfigSheetName); }

}  // namespace velvane::msproject
