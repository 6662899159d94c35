#pragma once

// The drawing parts a generation run calls, each replaceable (tests, the window's
// loading). Every part takes the slide and one named request; the product's own parts
// are Components::standard().

#include "ooxml/presentation.h"
#include "ooxml/workbook.h"
#include "render/legend.h"
#include "render/pagination.h"
#include "render/sheet_reader.h"
#include "render/swimlanes.h"
#include "render/timeline.h"
#include "template/config.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velvane::generate {

using Date = ooxml::Date;

// The optional risks-and-issues component. This product ships without it; the run
// calls it only when one is given and the run asks for risks.
class RisksComponent {
public:
    virtual ~RisksComponent() = default;
    // The component bound to the risk data it reads from the workbook.
    virtual std::shared_ptr<const render::RisksIssues> read_risks_issues(const ooxml::WorkbookReader& wb) = 0;
    virtual void build_appendix_slide(ooxml::Presentation& prs, const render::RisksIssues& data,
                                      const std::string& sheet_title) = 0;
    virtual void build_appendix_slide_grouped(ooxml::Presentation& prs, const render::RisksIssues& data,
                                              const std::string& sheet_title,
                                              const std::vector<std::string>& swimlane_order,
                                              bool child_ri_tagging) = 0;
};

// A page's timeline header: its layout (render::layout_timeline) and the days it colours.
struct TimelineDrawing {
    const render::timeline_layout& layout;
    std::optional<Date> status_date;
    const std::vector<Date>& holidays;
};

// What the swimlane page drawing is given besides the slide. The page's days and its
// timeline's left edge are those of the layout.
struct SwimlanePage {
    const ooxml::WorksheetReader& ws;
    const tmpl::Config& config;
    const render::timeline_layout& layout;
    const render::Page& lane_subset;
    const render::RisksIssues* risks_data = nullptr;
    std::string sheet_name;
    bool has_nested = false;
    bool child_ri_tagging = false;
    bool child_stoplights = false;
    // The sheet's significant-date markers drawn once for the roadmap; without them each
    // page draws its own.
    const render::SigDateMarks* sig_dates = nullptr;
};

// The sheet a roadmap's legend entries are collected from.
struct LegendSource {
    const ooxml::WorksheetReader& ws;
    const tmpl::Config& config;
};

// A legend box: its entries and its top-left corner and width, in points.
struct LegendDrawing {
    const std::vector<render::LegendItem>& items;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
};

// The drawing parts the run calls. An empty legend function draws no legend.
struct Components {
    // Draws a roadmap's timeline header: once a roadmap, on a slide of its own whose
    // shapes, stamped once (ooxml::SlideStamp), the run copies onto each page.
    std::function<void(ooxml::Slide&, const TimelineDrawing&)> draw_timeline;
    // Draws one page's lanes and returns the bottom of the last lane, in points.
    std::function<double(ooxml::Slide&, const SwimlanePage&, render::SheetReaderContext&)> draw_swimlanes_page;
    std::function<std::vector<render::LegendItem>(const LegendSource&, render::SheetReaderContext&)>
        collect_legend_items;
    // Draws the legend and returns its height, in points.
    std::function<double(ooxml::Slide&, const LegendDrawing&)> draw_legend;
    // Absent in this product.
    std::shared_ptr<RisksComponent> risks_issues;
    // Whether draw_swimlanes_page and draw_legend may run for several
    // slides at once, each slide in its own thread with its own context: the run then
    // draws a roadmap's pages on the deck's workers. Each page's warnings and
    // diagnostics still come in page order, and the deck is the same.
    bool draws_pages_concurrently = false;

    // The product's own parts.
    static Components standard();
};

}  // namespace velvane::generate
