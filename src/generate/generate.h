#pragma once

#include "ooxml/presentation.h"
#include "ooxml/workbook.h"
#include "render/legend.h"
#include "render/pagination.h"
#include "render/sheet_reader.h"
#include "render/swimlanes.h"
#include "render/timeline.h"
#include "template/config.h"
#include "template/kinds.h"
#include "template/locale_date.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One generation run: a template workbook in, a roadmap deck saved beside it.
namespace velvane::generate {

using Date = ooxml::Date;

// Slide size of every deck: 13.33 x 7.5 in.
inline constexpr ooxml::Emu kSlideWidthEmu = 12188952;
inline constexpr ooxml::Emu kSlideHeightEmu = 6858000;

inline constexpr double SD_TOP_SHIFT = 25.0;
inline constexpr double TIMELINE_HEIGHT = 10.0;
inline constexpr double kTimelineTop = 40.0;
inline constexpr double kRightMargin = 25.0;
// Gap between the lanes and a legend drawn below them, and the room it must leave below.
inline constexpr double kLegendTopGap = 8.0;
inline constexpr double kLegendBottomClearance = 2.0;

inline constexpr ooxml::Rgb kTitleColor{16, 72, 98};

// The texts the run reports its own failures with.
inline constexpr std::string_view kWorkbookLockedText =
    "\xF0\x9F\x94\x92  The Excel template is currently open in another application.\n\n"
    "Please close the file and try again:\n"
    "  \xE2\x80\xA2  Close it in Excel\n"
    "  \xE2\x80\xA2  If using OneDrive, pause sync and try again\n"
    "  \xE2\x80\xA2  Or copy the file to a local folder first";
inline constexpr std::string_view kNoDataSheetsText = "No data sheets found in the workbook.";
std::string deck_locked_text(std::string_view file_name);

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

// What the swimlane page drawing is given besides the slide.
struct SwimlanePage {
    const ooxml::WorksheetReader& ws;
    const tmpl::Config& config;
    Date min_date;
    Date max_date;
    const render::timeline_layout& layout;
    const render::Page& lane_subset;
    const render::RisksIssues* risks_data = nullptr;
    std::string sheet_name;
    bool has_nested = false;
    bool child_ri_tagging = false;
    bool child_stoplights = false;
};

// The drawing parts the run calls. Each can be replaced (tests, the window's loading);
// an empty legend function draws no legend.
struct Components {
    std::function<render::timeline_layout(ooxml::Slide&, Date, Date, double, double, double, double,
                                          tmpl::ViewMode, std::optional<Date>, const std::vector<Date>&)>
        draw_timeline;
    // Draws one page's lanes and returns the bottom of the last lane, in points.
    std::function<double(ooxml::Slide&, const SwimlanePage&, render::SheetReaderContext&)> draw_swimlanes_page;
    std::function<std::vector<render::LegendItem>(const ooxml::WorksheetReader&, const tmpl::Config&,
                                                  render::SheetReaderContext&)>
        collect_legend_items;
    std::function<double(ooxml::Slide&, const std::vector<render::LegendItem>&, double, double, double)> draw_legend;
    // Absent in this product.
    std::shared_ptr<RisksComponent> risks_issues;

    // The product's own parts.
    static Components standard();
};

struct GenerateOptions {
    bool auto_paginate = true;
    // Only the worksheet of exactly this title (letter case included); none or empty: all.
    std::optional<std::string> sheet_filter;
    bool include_risks = false;
    bool group_by_swimlane = false;
    bool child_ri_tagging = false;
    bool child_stoplights = false;
    // Lays the window's choices over the Config read from the workbook.
    std::function<tmpl::Config(tmpl::Config)> config_override;
    // The user's date patterns; read from the system for the run when absent.
    const tmpl::LocaleDates* dates = nullptr;
    // The day "today" stands for; the local date when absent.
    std::optional<Date> today;
};

using ProgressCallback = std::function<void(const std::string& message)>;
using DoneCallback = std::function<void(const std::filesystem::path& out_path, const std::vector<std::string>& warnings)>;
using ErrorCallback = std::function<void(const std::string& message)>;

// Turns the template workbook into a roadmap deck saved beside it under the workbook's
// name with ".pptx", then calls `on_done` with the deck's path and the run's warnings
// (the data warnings of every sheet drawn, then the dates that could not be read). On
// any failure calls `on_error` once with a text for the user and saves nothing; an
// existing deck stays as it was. Never throws, unless `on_error` does.
void generate_roadmap(const std::filesystem::path& excel_path, tmpl::ViewMode view_mode,
                      const ProgressCallback& on_progress, const DoneCallback& on_done, const ErrorCallback& on_error,
                      const GenerateOptions& options = {}, const Components& components = Components::standard());

// The deck's path: the workbook's path with its extension replaced by ".pptx".
std::filesystem::path output_path_for(const std::filesystem::path& excel_path);

// The text of a page's title box: the title upper-cased, with "  —  PAGE n OF m" when
// the roadmap has more than one page.
std::string page_title_text(std::string_view slide_title, int page_num, int total_pages);
// Adds the page title box at the top left of the slide.
void add_page_title(ooxml::Slide& slide, std::string_view text);

}  // namespace velvane::generate

namespace velvane::generate {

// ---- legend placement

// Whether a page of a roadmap carries the roadmap's legend: every page, the first page
// and the last of several, or the last page; with EndAll no page does.
bool legend_wanted_on_page(tmpl::LegendPlacement placement, int page_num, int total_pages);
// Whether a legend of that height fits below lanes ending at `roadmap_bottom`.
bool legend_fits_below(double roadmap_bottom, double legend_height, double slide_height_pts);
// Appends the items whose label `merged` does not hold yet, in order.
void merge_legend_items(std::vector<render::LegendItem>& merged, const std::vector<render::LegendItem>& items);

}  // namespace velvane::generate
