// The window's fit to its screen.
#include "app/window_fit.h"

#include <algorithm>
#include <cmath>

namespace velvane::app {
namespace {

// Works out a window's place from plain rectangles, without touching a window: centred_corner
// proposes a corner, and fit_window trims the height and pulls the frame back onto the area.
int half_down(int n) { return static_cast<int>(std::floor(n / 2.0)); }

}  // namespace

WindowFit fit_window(const QRect& area, const QMargins& frame, QSize wanted, QPoint corner) {
    const int frame_height = frame.top() + frame.bottom();
    const int client_height = std::max(1, std::min(wanted.height(), area.height() - frame_height));
    const int outer = client_height + frame_height;
    int y = corner.y();
    if (y + outer > area.y() + area.height()) y = area.y() + area.height() - outer;
    y = std::max(y, area.y());
    return {QPoint(corner.x(), y), QSize(wanted.width(), client_height)};
}

QPoint centred_corner(const QRect& area, QSize client) {
    // Flooring matters for negative gaps: a window 3 px wider than the area starts 2 px left of
    // it, where integer division would give 1.
    return {area.x() + half_down(area.width() - client.width()),
            area.y() + std::max(0, half_down(area.height() - client.height()))};
}

}  // namespace velvane::app
