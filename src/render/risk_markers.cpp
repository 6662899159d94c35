#include "render/risk_markers.h"

#include "render/shapes.h"
#include "render/task_dict.h"

#include <utility>

namespace velvane::render {

namespace {

constexpr double kCircleRadius = 5.0;
constexpr double kCircleDiameter = 2 * kCircleRadius;
constexpr double kCircleStep = kCircleDiameter + 1.0;  // centre to centre
constexpr ooxml::Rgb kLetterColor{255, 255, 255};

// One marker: the coloured circle with the toolkit's shadow, and on it a text box of
// the same bounds holding the letter, which carries the hover text when there is one.
void draw_marker(ooxml::Slide& slide, double cx, double cy, ooxml::Rgb color, std::string_view letter,
                 const std::string& tip) {
    const double left = cx - kCircleRadius, top = cy - kCircleRadius;
    ooxml::Shape circle = slide.add_auto_shape(ooxml::AutoShapeType::Oval, pt(left), pt(top),
                                               pt(kCircleDiameter), pt(kCircleDiameter));
    set_fill(circle, color);
    set_no_line(circle);
    apply_shadow(circle);

    ooxml::Shape letter_box = _textbox(slide, left, top, kCircleDiameter, kCircleDiameter);
    ooxml::TextFrame tf = letter_box.text_frame();
    tf.set_anchor(ooxml::TextAnchor::Middle);
    ooxml::Paragraph p = tf.paragraphs().front();
    p.set_alignment(ooxml::TextAlign::Center);
    ooxml::TextRun run = p.add_run(letter);
    run.set_size(7.0);
    run.set_bold(true);
    run.set_color(kLetterColor);
    if (!tip.empty()) add_screen_tip(letter_box, slide, tip);
}

}  // namespace

void draw_lane_risk_markers(ooxml::Slide& slide, const RisksIssues& risks, std::string_view sheet_name,
                            const LaneMarkerQuery& lane, double timeline_left, double lane_top, double lane_height) {
    try {
        const double right = timeline_left - 1.0;
        const double bottom = lane_top + lane_height - 1.0;
        const bool exact = lane.child_ri_tagging && lane.is_child_lane;
        // A lane named like a child outside nested mode is asked about by its parent key.
        const std::string ri_lane =
            exact ? std::string(lane.lane_name) : parent_of(lane.lane_name).value_or(std::string(lane.lane_name));
        const std::vector<std::string>* known = lane.child_ri_tagging ? lane.known_lanes : nullptr;

        std::vector<std::string_view> found;
        for (std::string_view type : kRiskTypes) {
            const bool has = exact ? risks.has_items_exact(sheet_name, ri_lane, type)
                                   : risks.has_items(sheet_name, ri_lane, type, known);
            if (has) found.push_back(type);
        }
        for (std::size_t ci = 0; ci < found.size(); ++ci) {
            const std::string_view type = found[ci];
            const double cx = right - kCircleRadius - static_cast<double>(ci) * kCircleStep;
            const double cy = bottom - kCircleRadius;
            const auto color = risks.get_circle_color(sheet_name, ri_lane, type, exact);
            if (!color) continue;  // its place stays empty
            draw_marker(slide, cx, cy, *color, type, risks.build_tooltip(sheet_name, lane.lane_name, type));
        }
    } catch (const RisksComponentUnavailable&) {
        // Without the component the lane simply has no markers.
    }
}

void draw_band_risk_markers(ooxml::Slide& slide, const RisksIssues& risks, std::string_view sheet_name,
                            std::string_view parent_key, const std::vector<std::string>* known_lanes,
                            double band_bottom) {
    static constexpr std::pair<int, int> kSlots[] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};  // (column, row)
    constexpr double band_right = 32.0;
    try {
        const double bottom = band_bottom - 1.0;
        std::vector<std::string_view> found;  // asked D, W, R, I; placed I, R, W, D
        for (auto it = kRiskTypes.rbegin(); it != kRiskTypes.rend(); ++it)
            if (risks.has_items(sheet_name, parent_key, *it, known_lanes)) found.push_back(*it);
        std::size_t slot = 0;
        for (auto it = found.rbegin(); it != found.rend(); ++it, ++slot) {
            const auto [col, row] = kSlots[slot];
            const double cx = band_right - kCircleRadius - (1 - col) * kCircleStep;
            const double cy = bottom - kCircleRadius - row * kCircleStep;
            const auto color = risks.get_circle_color(sheet_name, parent_key, *it, std::nullopt);
            if (!color) continue;
            draw_marker(slide, cx, cy, *color, *it, risks.build_tooltip(sheet_name, parent_key, *it));
        }
    } catch (const RisksComponentUnavailable&) {
        // Without the component the band simply has no markers.
    }
}

}  // namespace velvane::render
