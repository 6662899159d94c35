#pragma once

#include "ooxml/presentation.h"

#include <pugixml.hpp>

namespace velvane::render {

// Cancels every effect of a shape's theme style (a shadow, for instance): the shape
// properties' effect lists are replaced by one empty a:effectLst in its schema place.
// Nothing happens for a missing p:spPr.
void suppress_effects(pugi::xml_node sp_pr);
// The same for a shape's own properties.
void suppress_effects(const ooxml::Shape& shape);

}  // namespace velvane::render
