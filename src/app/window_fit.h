// Where the window goes on its screen: its frame (title bar and borders) kept within the
// screen's available area.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace velvane::app {

// A window's place: where its frame's top-left corner goes and the size inside the frame.
struct WindowFit {
    QPoint frame_corner;
    QSize client;
    bool operator==(const WindowFit&) const = default;
};

// Fits a window wanting `wanted` inside a frame that adds `frame` around it, with its
// frame's top-left corner asked at `corner`, to a screen whose available area is `area`:
// the height is cut to what the area holds beside the frame (at least 1 px); the corner
// moves up only as far as the frame's bottom needs to stay within the area, then down
// as far as its top does (the title bar stays reachable whatever the height); the width
// and the corner's x are kept. A frame not yet known is given as no margins.
WindowFit fit_window(const QRect& area, const QMargins& frame, QSize wanted, QPoint corner);

// The frame's top-left corner that centres a window of `client` size on `area`: half of
// what the area leaves beside the inside, each half rounded down, and never above the
// area's top. The frame is left out of the sum, so a framed window sits as far from the
// top as an unframed one; `fit_window` then keeps the frame on the area.
QPoint centred_corner(const QRect& area, QSize client);

}  // namespace velvane::app
