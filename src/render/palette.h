#pragma once

// The colours the drawing parts share: task bars and their legend samples, dependency
// arrows, header rows and lane labels, and the titles. A colour used by one drawer
// alone stays beside it.

#include "ooxml/rgb.h"

namespace velvane::render {

inline constexpr ooxml::Rgb kWhite{255, 255, 255};
inline constexpr ooxml::Rgb kBlack{0, 0, 0};

// Page titles, and the legend's title and frame.
inline constexpr ooxml::Rgb kTitleBlue{16, 72, 98};
// The month and quarter rows, ordinary weekday boxes, lane labels and parent bands.
inline constexpr ooxml::Rgb kHeaderBlue{50, 131, 172};

// The colours a row falls back to when its colour tag names no entry of the colour
// table: the bar, and the hatching of its progress.
inline constexpr ooxml::Rgb DEFAULT_PRIMARY{135, 184, 229};
inline constexpr ooxml::Rgb DEFAULT_SECONDARY{47, 108, 160};

// A critical bar's outline, a critical arrow, a significant-date marker.
inline constexpr ooxml::Rgb kCriticalRed{192, 0, 0};
// A baseline's ghost bar or diamond and its date.
inline constexpr ooxml::Rgb kGhostGrey{120, 120, 120};
// The glow of a bar behind schedule.
inline constexpr ooxml::Rgb kBehindRed{255, 0, 0};
// The status date's day in the weekly header, and the at-risk sample of the legend.
inline constexpr ooxml::Rgb kStatusOrange{255, 165, 0};

// Dependency arrows.
inline constexpr ooxml::Rgb ARROW_COLOR{21, 96, 130};
inline constexpr ooxml::Rgb ARROW_COLOR_CRITICAL = kCriticalRed;

}  // namespace velvane::render
