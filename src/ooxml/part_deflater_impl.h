// Inflating a part deflated by a PartDeflater (part_deflater.cpp), for the package that
// holds it. Private to the ooxml layer: no caller outside it includes this.
#pragma once

#include "ooxml/package.h"

#include <string>

namespace velvane::ooxml {

// The bytes of a deflated part; Error naming `where` when it is damaged.
std::string inflate_part(const DeflatedPart& part, const std::string& where);

}  // namespace velvane::ooxml
