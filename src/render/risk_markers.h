#pragma once

// Risk and issue markers: small lettered circles in the label column that flag which
// kinds of risk-and-issue items a lane or a parent band has. The items, their matching
// to lanes, colours and hover texts belong to an optional risks-and-issues component;
// this product ships none, so no marker is drawn and the component is never asked.

#include "ooxml/presentation.h"
#include "ooxml/rgb.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::render {

// The item kinds, by the letter shown in a marker: issue, risk, watch point, decision.
inline constexpr std::array<std::string_view, 4> kRiskTypes{"I", "R", "W", "D"};

// The component, or one of its operations, is not there. Markers asked of it are left
// out without a word; every other failure of the component ends the page.
class RisksComponentUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the markers ask of the risks-and-issues component, bound to the risk data it
// gave the run.
class RisksIssues {
public:
    virtual ~RisksIssues() = default;
    // Whether the run's risk data hold anything; empty data still get asked for markers
    // but do not make lanes taller.
    virtual bool has_data() const = 0;
    // Whether items of `type` exist for the lane; `known_lanes` holds the page's lane
    // names when the component is to tell lanes apart by them.
    virtual bool has_items(std::string_view sheet_name, std::string_view lane, std::string_view type,
                           const std::vector<std::string>* known_lanes) const = 0;
    // The same for a lane matched by its whole name.
    virtual bool has_items_exact(std::string_view sheet_name, std::string_view lane, std::string_view type) const = 0;
    // The circle's colour, or nothing when no circle is to be drawn. `exact` is given for
    // lanes, not for parent bands.
    virtual std::optional<ooxml::Rgb> get_circle_color(std::string_view sheet_name, std::string_view lane,
                                                       std::string_view type, std::optional<bool> exact) const = 0;
    // The hover text of the marker; empty for none.
    virtual std::string build_tooltip(std::string_view sheet_name, std::string_view lane,
                                      std::string_view type) const = 0;
};

// How a lane is asked about.
struct LaneMarkerQuery {
    std::string_view lane_name;  // as the page gives it, " (cont.)" included
    bool is_child_lane = false;  // nested mode and the name holds ";"
    bool child_ri_tagging = false;
    const std::vector<std::string>* known_lanes = nullptr;  // every lane name of the page
};

// A lane's markers: one circle per kind found, in the order I, R, W, D, along the bottom
// of the lane's part of the label column, right to left from `timeline_left` - 1.
void draw_lane_risk_markers(ooxml::Slide& slide, const RisksIssues& risks, std::string_view sheet_name,
                            const LaneMarkerQuery& lane, double timeline_left, double lane_top, double lane_height);

// A parent band's markers: up to four circles in two columns and two rows at the band's
// bottom right (x 32), filled bottom right, bottom left, upper right, upper left.
// `band_bottom` is the bottom of the band.
void draw_band_risk_markers(ooxml::Slide& slide, const RisksIssues& risks, std::string_view sheet_name,
                            std::string_view parent_key, const std::vector<std::string>* known_lanes,
                            double band_bottom);

}  // namespace velvane::render
