/*
 * Replaces a shape's effect list with an empty one, removing first so that repeated calls do not
 * pile up lists.
 */
#include "render/effect_suppression.h"

#include "ooxml/drawingml.h"

namespace velvane::render {

void suppress_effects(pugi::xml_node sp_pr) {
    if (!sp_pr) return;
    ooxml::remove_children(sp_pr, "a:effectLst");
    ooxml::insert_in_schema_order(sp_pr, "a:effectLst");
}

void suppress_effects(const ooxml::Shape& shape) { suppress_effects(shape.element().child("p:spPr")); }

}  // namespace velvane::render
