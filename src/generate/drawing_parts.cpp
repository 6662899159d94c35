// The product's own drawing parts of a generation run.

#include "generate/drawing_parts.h"

#include "platform/freetype_measurer.h"

namespace velvane::generate {

// Fills a Components with lambdas that unpack each named request into the arguments of a render
// function; they capture nothing, so a page's state comes only through the call, and risks_issues
// stays null, which makes the run skip the risks.
Components Components::standard() {
    Components c;
    c.draw_timeline = [](ooxml::Slide& slide, const TimelineDrawing& header) {
        render::draw_timeline(slide, header.layout, header.status_date, header.holidays);
    };
    c.draw_swimlanes_page = [](ooxml::Slide& slide, const SwimlanePage& page, render::SheetReaderContext& ctx) {
        render::SwimlanePageOptions options;
        options.risks = page.risks_data;
        // Fetched on the thread that draws the page, so this call must bear several threads at
        // once.
        options.measurer = &platform::system_text_measurer();
        options.sheet_name = page.sheet_name;
        options.has_nested = page.has_nested;
        options.child_ri_tagging = page.child_ri_tagging;
        options.child_stoplights = page.child_stoplights;
        options.sig_dates = page.sig_dates;
        return render::draw_swimlanes_page(slide, page.ws, page.config, page.layout, page.lane_subset, ctx, options);
    };
    c.collect_legend_items = [](const LegendSource& source, render::SheetReaderContext& ctx) {
        return render::collect_legend_items(source.ws, source.config, ctx);
    };
    c.draw_legend = [](ooxml::Slide& slide, const LegendDrawing& legend) {
        return render::draw_legend(slide, legend.items, legend.x, legend.y, legend.width);
    };
    // Also lets the run parse sheets ahead; with 4 workers, roadmaps start joining the deck once
    // more than 8 pages wait.
    c.draws_pages_concurrently = true;
    return c;
}

}  // namespace velvane::generate
