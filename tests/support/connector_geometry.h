#pragma once

#include "ooxml/slide_view.h"

#include <pugixml.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace velvane::test {

// A straight connector's begin and end points in EMU.
struct Line {
    ooxml::Emu x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const Line&, const Line&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Line& l) {
        return out << "(" << l.x1 << ", " << l.y1 << ") to (" << l.x2 << ", " << l.y2 << ")";
    }
};

// Where a connector begins and ends, read back from its frame and flips: the frame is
// the bounding box, flipH puts the begin on its right, flipV the begin at its bottom.
inline Line connector_line(const ooxml::ShapeView& shape) {
    const pugi::xml_node xfrm = shape.element().child("p:spPr").child("a:xfrm");
    const bool flip_h = xfrm.attribute("flipH").as_bool();
    const bool flip_v = xfrm.attribute("flipV").as_bool();
    const ooxml::Emu left = shape.left(), top = shape.top();
    const ooxml::Emu right = left + shape.width(), bottom = top + shape.height();
    return {flip_h ? right : left, flip_v ? bottom : top, flip_h ? left : right, flip_v ? top : bottom};
}

// The names of an element's children, in order.
inline std::vector<std::string> child_names(pugi::xml_node parent) {
    std::vector<std::string> names;
    for (pugi::xml_node n : parent.children()) names.emplace_back(n.name());
    return names;
}

}  // namespace velvane::test
