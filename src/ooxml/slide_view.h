#pragma once

// A read-only view of a written slide: its shapes as a reader of the deck finds them,
// copies included. For checking what the drawing wrote without a slide to draw on.

#include "ooxml/presentation.h"

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::ooxml {

// One shape of a written slide (or of a slide being drawn), read and never changed.
class ShapeView {
public:
    explicit ShapeView(pugi::xml_node element) : shape_(nullptr, element) {}
    // A shape still on its slide, read the same way.
    ShapeView(const Shape& shape) : shape_(nullptr, shape.element()) {}  // NOLINT(google-explicit-constructor)

    // The p:sp or p:cxnSp element, for readings the view does not name.
    pugi::xml_node element() const { return shape_.element(); }
    std::uint32_t id() const { return shape_.id(); }
    std::string name() const { return shape_.name(); }
    Emu left() const { return shape_.left(); }
    Emu top() const { return shape_.top(); }
    Emu width() const { return shape_.width(); }
    Emu height() const { return shape_.height(); }
    double rotation() const { return shape_.rotation(); }

    bool is_connector() const;
    // A text box rather than an auto shape with text.
    bool is_text_box() const;
    // The preset geometry ("rect", "ellipse", "line", ...); empty for a custom one.
    std::string geometry() const;
    // The text of all paragraphs, joined by newlines; empty when the shape holds none.
    std::string text() const;

private:
    Shape shape_;  // only its readings are used
};

class SlideView {
public:
    // The slide as it is written out, copies included.
    explicit SlideView(const Slide& slide);
    // A slide part's XML, as a saved deck holds it; throws Error when it does not parse.
    explicit SlideView(std::string_view xml);

    // Its shapes in tree order, valid while this view lives.
    std::vector<ShapeView> shapes() const;

private:
    std::unique_ptr<pugi::xml_document> doc_;
};

}  // namespace velvane::ooxml
