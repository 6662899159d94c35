// Loading the generation components on the background thread.
#include "app/components.h"

#include "platform/freetype_measurer.h"

#include <array>

namespace velvane::app {
namespace {

ooxml::WorkbookReader open_workbook_for_reading(const std::filesystem::path& file) {
    return ooxml::WorkbookReader::open(file);
}

ooxml::Presentation make_presentation() { return ooxml::Presentation(); }

ooxml::Emu inches_to_emu(double inches) { return static_cast<ooxml::Emu>(inches * 914400.0); }

}  // namespace

int LoadedComponents::bound_count() const {
    const std::array<bool, 17> bound{open_workbook.bound(),        new_presentation.bound(),
                                     inches.bound(),               read_config.bound(),
                                     check_dates.bound(),          draw_timeline.bound(),
                                     swimlanes_module.bound(),     draw_swimlanes_page.bound(),
                                     collect_legend_items.bound(), draw_legend.bound(),
                                     legend_height_pts.bound(),    find_last_row.bound(),
                                     compute_date_range.bound(),   snap_dates.bound(),
                                     build_task_dict.bound(),      _has_visible_task.bound(),
                                     paginate_lanes.bound()};
    int count = 0;
    for (bool b : bound) count += b ? 1 : 0;
    return count;
}

void _load_imports(LoadedComponents& c) {
    c.open_workbook.bind(&open_workbook_for_reading);

    // The presentation writer: its default template is parsed once here, so a fault in
    // it shows now rather than at the first generation.
    (void)make_presentation();
    c.new_presentation.bind(&make_presentation);
    c.inches.bind(&inches_to_emu);

    c.read_config.bind(&tmpl::read_config);
    c.check_dates.bind(&tmpl::check_dates);
    c.draw_timeline.bind(&render::draw_timeline);

    // The swimlane renderer measures its labels with the system's fonts: finding them is
    // the slow part of its loading.
    (void)platform::system_text_measurer().text_width("Velvane", 12);
    c.swimlanes_module.bind(generate::Components::standard());
    c.draw_swimlanes_page.bind(&render::draw_swimlanes_page);
    c.collect_legend_items.bind(&render::collect_legend_items);
    c.draw_legend.bind(&render::draw_legend);
    c.legend_height_pts.bind(&render::legend_height_pts);
    c.find_last_row.bind(&render::find_last_row);
    c.compute_date_range.bind(&render::compute_date_range);
    c.snap_dates.bind(&render::snap_dates);
    c.build_task_dict.bind(&render::build_task_dict);
    c._has_visible_task.bind(&render::has_visible_task);
    c.paginate_lanes.bind(&render::paginate_lanes);
}

}  // namespace velvane::app
