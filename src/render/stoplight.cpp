/*
 * Reduces a lane's status cells to one letter and draws it as a three-light signal at the
 * timeline's right edge. draw_stoplight gets the letter from lane_status, maps it to a light
 * index, then adds the frame, the housing and the lights in that order, so that the lights lie on
 * the housing. The vertical positions all follow from the lane's top and height.
 */
#include "render/stoplight.h"

#include "render/cell_flags.h"
#include "render/shapes.h"
#include "template/text.h"

#include <algorithm>
#include <array>

namespace velvane::render {

namespace {

constexpr int kStatusColumn = 11;  // K, "Status"
constexpr double kMaxHousingHeight = 40.0;
constexpr double kLightDiameter = 11.0;
constexpr Rgb kFrameLine{200, 200, 200};
constexpr Rgb kOffColor{255, 255, 255};
// Top to bottom: red, amber, green.
constexpr std::array<Rgb, 3> kOnColors{Rgb{213, 47, 47}, Rgb{255, 209, 79}, Rgb{69, 187, 75}};

// The index serves both as the light's place from the top and as its place in kOnColors, so the
// two orders must stay the same.
int light_index(char status) { return status == 'R' ? 0 : status == 'Y' ? 1 : 2; }

ooxml::Shape add_shape(Slide& slide, ooxml::AutoShapeType type, double left, double top, double width,
                       double height) {
    return slide.add_auto_shape(type, pt(left), pt(top), pt(width), pt(height));
}

}  // namespace

char lane_status(std::span<const int> lane_rows, const ooxml::WorksheetReader& ws) {
    char status = 'G';
    for (int row : lane_rows) {
        const std::string reading = tmpl::to_upper_ascii(tmpl::trim(flag_text(ws, row, kStatusColumn)));
        // Nothing outranks red, so the search can stop here; a yellow must keep looking, since a
        // later row may still be red. With no rows the result is 'G'.
        if (reading == "R") return 'R';
        if (reading == "Y") status = 'Y';
    }
    return status;
}

void draw_stoplight(ooxml::Slide& slide, std::span<const int> lane_rows, const ooxml::WorksheetReader& ws,
                    double timeline_left, double timeline_width, double top_pos, double lane_height) {
    const int active = light_index(lane_status(lane_rows, ws));
    const auto _light_color = [active](int idx) { return idx == active ? kOnColors[static_cast<std::size_t>(idx)] : kOffColor; };

    const double sl_left = timeline_left + timeline_width;
    // Low lanes keep 1 pt free above and below the housing: a 38 pt lane gets a 36 pt housing. A
    // 60 pt lane reaches the 40 pt cap and has 10 pt free at each end.
    const double sl_height = std::min(kMaxHousingHeight, lane_height - 2);
    const double sl_top = top_pos + (lane_height - sl_height) / 2;
    // Equal gaps above, between and below the three lights.
    const double spacing = (sl_height - 3 * kLightDiameter) / 4;

    const ooxml::Shape outline = _rect(slide, sl_left, top_pos, kStoplightWidth, lane_height);
    set_no_fill(outline);
    set_line(outline, kFrameLine, 0.5);

    const ooxml::Shape housing =
        add_shape(slide, ooxml::AutoShapeType::RoundedRectangle, sl_left, sl_top, kStoplightWidth, sl_height);
    set_fill(housing, 0, 0, 0);
    set_line(housing, kFrameLine, 0.5);
    apply_shadow(housing);

    const double light_left = sl_left + (kStoplightWidth - kLightDiameter) / 2;
    for (int idx = 0; idx < 3; ++idx) {
        // In a 40 pt housing the spacing is (40 - 33) / 4 = 1.75, which puts the lights 1.75, 14.5
        // and 27.25 pt below its top.
        const double light_top = sl_top + (idx + 1) * spacing + idx * kLightDiameter;
        const ooxml::Shape circle = add_shape(slide, ooxml::AutoShapeType::Oval, light_left, light_top,
                                              kLightDiameter, kLightDiameter);
        const Rgb color = _light_color(idx);
        set_fill(circle, color);
        set_line(circle, 0, 0, 0, 0.25);
        apply_shadow(circle);
    }
}

}  // namespace velvane::render
