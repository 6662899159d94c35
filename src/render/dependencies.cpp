/*
 * Turns the text of column M into arrows between task shapes already on the slide. For each
 * recorded shape the pass reads its row, splits the cell at commas, parses each token and looks
 * the predecessor up among the same shapes, so both ends must have been drawn and recorded before
 * it runs. Positions are taken from the shapes themselves, converted to points, and handed to the
 * LinkDrawer, whose default methods forward to the connector functions. A failing arrow becomes a
 * line of text in the result instead of ending the pass.
 */
#include "render/dependencies.h"

#include "render/cell_flags.h"
#include "render/connectors.h"
#include "template/text.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace velvane::render {

namespace {

constexpr int kDependenciesColumn = 13;  // M, "Dependencies"
constexpr int kCriticalColumn = 16;      // P, "Critical"

// Column P reads "Y" once upper-cased; it is not trimmed, so " Y" is not critical.
bool is_critical_row(const ooxml::WorksheetReader& ws, int row) {
    return tmpl::to_upper_ascii(flag_text(ws, row, kCriticalColumn)) == "Y";
}

// Accepts a key only when the whole of it is a number of at least 1: from_chars stops at the first
// character it cannot use, so "12a" fails the end check, "-3" fails the range check, and a number
// too big for int fails through `ec`.
int row_number(std::string_view row_key) {
    int row = 0;
    const auto [end, ec] = std::from_chars(row_key.data(), row_key.data() + row_key.size(), row);
    if (ec != std::errc() || end != row_key.data() + row_key.size() || row < 1) {
        throw std::invalid_argument("a task shape is recorded under '" + std::string(row_key) +
                                    "', which is no row number");
    }
    return row;
}

// A shape's edges and centre line in points.
struct Box {
    // The height is halved as a double before the conversion, so an odd EMU height keeps its half
    // unit.
    double left, right, top, centre_y;
    explicit Box(const ooxml::Shape& s)
        : left(ooxml::to_points(s.left())),
          right(ooxml::to_points(s.left() + s.width())),
          top(ooxml::to_points(s.top())),
          centre_y((static_cast<double>(s.top()) + static_cast<double>(s.height()) / 2.0) /
                   static_cast<double>(ooxml::kEmuPerPoint)) {}
};

// Empty parts are kept: "3,,5" gives "3", "" and "5", and a closing comma gives a last empty part.
// The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split_at_commas(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        parts.push_back(text.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin));
        if (comma == std::string_view::npos) return parts;
        begin = comma + 1;
    }
}

}  // namespace

// Counts the leading digits and treats the rest as the link type, so " 7ss " becomes "7SS" and
// then {"7", "SS"}. A space between digits and type stays in the type and matches nothing.
std::optional<std::pair<std::string, std::string>> _parse_dep(std::string_view dep_str) {
    const std::string token = tmpl::to_upper_ascii(tmpl::trim(dep_str));
    std::size_t digits = 0;
    while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') ++digits;
    // An empty part from a doubled or closing comma ends here, as does a token that starts with a
    // letter.
    if (digits == 0) return std::nullopt;
    const std::string_view type = std::string_view(token).substr(digits);
    if (type.empty()) return std::pair{token, std::string("FS")};
    if (type == "FS" || type == "SS" || type == "FF") return std::pair{token.substr(0, digits), std::string(type)};
    return std::nullopt;
}

void LinkDrawer::finish_to_start(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y,
                                 double bar_height, bool top_entry, bool critical) const {
    draw_elbow_arrow(slide, from_x, from_y, to_x, to_y, bar_height, top_entry, critical);
}

void LinkDrawer::start_to_start(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y,
                                bool critical) const {
    draw_ss_arrow(slide, from_x, from_y, to_x, to_y, critical);
}

void LinkDrawer::finish_to_finish(ooxml::Slide& slide, double from_x, double from_y, double to_x, double to_y,
                                  bool critical) const {
    draw_ff_arrow(slide, from_x, from_y, to_x, to_y, critical);
}

std::vector<std::string> draw_dependencies(ooxml::Slide& slide, const TaskShapes& task_shapes,
                                           const ooxml::WorksheetReader& ws, bool enable_critical_path,
                                           const LinkDrawer& drawer) {
    std::vector<std::string> skipped;
    for (const auto& [row_key, to_shape] : task_shapes) {
        // This stands outside the try block below, so a key that is no row number ends the whole
        // pass with an exception.
        const int row_idx = row_number(row_key);
        const std::string dep_cell = flag_text(ws, row_idx, kDependenciesColumn);
        if (dep_cell.empty()) continue;
        const bool to_critical = is_critical_row(ws, row_idx);
        const Box to(to_shape);

        for (std::string_view dep_str : split_at_commas(dep_cell)) {
            const auto parsed = _parse_dep(dep_str);
            if (!parsed) continue;
            const auto& [dep_row, dep_type] = *parsed;
            const ooxml::Shape* from_shape = task_shapes.find(dep_row);
            if (!from_shape) continue;
            const bool from_critical = is_critical_row(ws, row_number(dep_row));
            // Both ends must be critical: a critical task that follows an ordinary one gets an
            // ordinary arrow.
            const bool is_critical = enable_critical_path && to_critical && from_critical;
            const double bar_h = ooxml::to_points(from_shape->height());
            const Box from(*from_shape);

            // The try block covers the drawing of one arrow, so the remaining tokens and rows are
            // still handled after a failure.
            try {
                if (dep_type == "SS") {
                    drawer.start_to_start(slide, from.left, from.centre_y, to.left, to.centre_y, is_critical);
                } else if (dep_type == "FF") {
                    drawer.finish_to_finish(slide, from.right, from.centre_y, to.right, to.centre_y, is_critical);
                } else {
                    // Close or overlapping tasks on other lines are entered from above,
                    // so the arrow does not double back over the successor.
                    const double horiz_gap = to.left - from.right;
                    const double vert_gap = std::abs(to.centre_y - from.centre_y);
                    // With a bar height of 10 pt, the arrow enters from above when the gap is
                    // under 20 pt and the centre lines are more than 5 pt apart. An overlap makes
                    // the gap negative and so counts as close; tasks on one line keep the entry at
                    // the centre.
                    const bool use_top = horiz_gap < 2 * bar_h && vert_gap > 0.5 * bar_h;
                    drawer.finish_to_start(slide, from.right, from.centre_y, to.left, use_top ? to.top : to.centre_y,
                                           bar_h, use_top, is_critical);
                }
            } catch (const std::exception& e) {
                skipped.push_back("  Warning: " + dep_type + " dep " + dep_row + "->" + row_key +
                                  " skipped: " + e.what());
            }
        }
    }
    return skipped;
}

}  // namespace velvane::render
