#include "generate/generate.h"

#include "ooxml/error.h"
#include "ooxml/work_pool.h"
#include "render/date_range.h"
#include "render/task_dict.h"
#include "template/date_checks.h"
#include "template/format.h"
#include "template/text.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <stdexcept>
#include <utility>

namespace velvane::generate {

namespace {

using ooxml::Presentation;
using ooxml::Slide;
using render::LegendItem;

// The longest range the weekly view draws: three years, a leap day included.
constexpr long kMostWeeklyDays = 1096;

// A failure the run reports with its own text, without the trail of where it arose.
class RunStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the run is, for the account that goes with an unexpected failure.
struct Trail {
    std::string sheet;
    int page = 0;
    int pages = 0;
    std::string step;

    std::string describe() const {
        std::string out = "Where it happened:";
        if (!sheet.empty()) out += "\n  sheet: \"" + sheet + "\"";
        if (page > 0) out += "\n  page: " + std::to_string(page) + " of " + std::to_string(pages);
        out += "\n  step: " + (step.empty() ? std::string("starting") : step);
        return out;
    }
};

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

ooxml::WorkbookReader open_workbook(const std::filesystem::path& file) {
    try {
        return ooxml::WorkbookReader::open(file);
    } catch (const ooxml::AccessDeniedError&) {  // locked by another program, or no permission
        throw RunStopped(std::string(kWorkbookLockedText));
    }
}

Presentation new_deck() {
    Presentation prs;
    prs.set_slide_size(kSlideWidthEmu, kSlideHeightEmu);
    return prs;
}

// The state the end-of-deck legend needs from the roadmaps drawn before it.
struct EndOfDeck {
    std::vector<LegendItem> items;
    double swimlane_top = 0.0;
    double timeline_left = 0.0;
    double timeline_width = 0.0;
    const tmpl::Config* config = nullptr;
};

// What one roadmap's pages share.
struct Roadmap {
    const ooxml::WorksheetReader& ws;
    std::string title;        // the worksheet's title
    std::string slide_title;  // the roadmap's title
    Date min_d;
    Date max_d;
    bool has_nested = false;
    render::timeline_layout layout{};  // the header every page of the roadmap shares
    render::TaskDict lanes{};
    std::vector<render::Page> pages{};
    std::vector<LegendItem> legend{};
    std::optional<render::SigDateMarks> sig_dates{};  // the markers every page copies
    std::shared_ptr<const ooxml::SlideStamp> header{};
};

// A page drawn and written on a worker, with what its drawing reported.
struct DrawnPage {
    ooxml::FinishedSlide slide;
    double roadmap_bottom = 0.0;
    render::SheetReaderContext ctx;
};

// A page being drawn on a worker, and the step its drawing is at.
struct PageJob {
    std::shared_ptr<std::string> step = std::make_shared<std::string>();
    std::future<DrawnPage> drawn;
};

// A roadmap laid out and not yet in the deck: what its reading and layout reported, and
// its pages being drawn on the workers (none when they are drawn in turn).
struct LaidOutRoadmap {
    std::unique_ptr<Roadmap> rm;
    render::SheetReaderContext ctx;
    std::deque<PageJob> pages{};
};

class Run {
public:
    Run(tmpl::ViewMode view_mode, const ProgressCallback& on_progress, const GenerateOptions& options,
        const Components& components, Trail& trail)
        : view_mode_(view_mode), on_progress_(on_progress), options_(options), parts_(components), trail_(trail) {}

    std::pair<std::filesystem::path, std::vector<std::string>> operator()(const std::filesystem::path& excel_path) {
        trail_.step = "opening the workbook";
        on_progress_("Opening Excel file\xE2\x80\xA6");
        const ooxml::WorkbookReader wb = open_workbook(excel_path);

        Presentation prs = new_deck();
        prs.core_properties().last_modified_by = "Velvane";

        const tmpl::LocaleDates& dates = options_.dates ? *options_.dates : tmpl::LocaleDates::of_process();
        render::SheetReaderContext ctx(dates, options_.today.value_or(tmpl::local_today()));

        trail_.step = "reading the Config sheet";
        tmpl::Config config = tmpl::read_config(wb, dates);
        if (options_.config_override) {
            trail_.step = "applying the chosen settings";
            config = options_.config_override(std::move(config));
        }
        config_ = &config;

        if (parts_.risks_issues && options_.include_risks) {
            trail_.step = "reading the risks and issues";
            risks_ = parts_.risks_issues->read_risks_issues(wb);
        }

        const std::vector<std::string>& names = wb.sheet_names();
        std::vector<std::size_t> roadmap_sheets;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string& title = names[i];
            // Chart, dialog and macro sheets hold no roadmap, like the sheets skipped by name.
            if (tmpl::is_skipped_sheet(title) || !wb.is_worksheet(i)) continue;
            if (options_.sheet_filter && !options_.sheet_filter->empty() && title != *options_.sheet_filter)
                continue;
            roadmap_sheets.push_back(i);
        }

        // Whatever way the run ends, no worker is left reading or drawing what it frees.
        struct Settle {
            Run& run;
            ~Settle() { run.settle(); }
        } settle{*this};
        if (parts_.draws_pages_concurrently) read_sheets_ahead(prs.workers(), wb, roadmap_sheets);

        // Each roadmap is read and laid out in turn, its pages drawn on the workers while
        // the next ones are laid out; the roadmaps join the deck in order.
        render::SheetReaderContext last_read = ctx.page_context();
        slide_height_pts_ = ooxml::to_points(prs.slide_height());
        for (const std::size_t i : roadmap_sheets) {
            const std::string& title = names[i];
            trail_ = Trail{title, 0, 0, "reading the sheet"};
            try {
                lay_out_roadmap(prs, wb.sheet_at(i), title, last_read);
            } catch (...) {
                // A failure of a roadmap before this one comes first.
                const Trail here = trail_;
                const std::exception_ptr failure = std::current_exception();
                add_roadmaps(prs, ctx, 0);
                trail_ = here;
                std::rethrow_exception(failure);
            }
            add_roadmaps(prs, ctx, parts_.draws_pages_concurrently ? 2 * prs.workers().size() : 0);
        }
        add_roadmaps(prs, ctx, 0);
        const std::size_t processed = roadmap_sheets.size();
        trail_ = Trail{};

        trail_.step = "drawing the closing legend";
        end_of_deck_legend(prs);

        std::vector<std::string> warnings = ctx.warnings();
        if (processed == 0) throw RunStopped(std::string(kNoDataSheetsText));

        trail_.step = "saving the presentation";
        const std::filesystem::path out_path = output_path_for(excel_path);
        try {
            prs.save(out_path);
        } catch (const ooxml::FileInUseError&) {
            throw RunStopped(deck_locked_text(out_path.filename().string()));
        } catch (const ooxml::UnwritableTargetError& e) {
            // A read-only folder or deck is no deck open in PowerPoint, and may be no deck at all.
            throw RunStopped(unwritable_target_text(e.what(), "presentation"));
        }
        trail_.step = "reporting the result";
        return {out_path, std::move(warnings)};
    }

private:
    // Parses the sheets of the roadmaps on the workers ahead of their turn. A sheet that
    // cannot be read gives its error when its turn comes, from the same reading.
    void read_sheets_ahead(ooxml::WorkPool& pool, const ooxml::WorkbookReader& wb, const std::vector<std::size_t>& sheets) {
        for (const std::size_t i : sheets) {
            sheets_read_.push_back(pool.submit([this, &wb, i] {
                if (stopping_.load(std::memory_order_relaxed)) return;
                try {
                    (void)wb.sheet_at(i);
                } catch (...) {  // reported when the sheet's turn comes
                }
            }));
        }
    }

    // Lets no task on the workers start on the run's roadmaps any more, and waits for
    // those running.
    void settle() {
        stopping_ = true;
        for (LaidOutRoadmap& roadmap : laid_out_)
            for (PageJob& job : roadmap.pages)
                if (job.drawn.valid()) job.drawn.wait();
        for (std::future<void>& read : sheets_read_)
            if (read.valid()) read.wait();
    }

    // Reads and lays out the roadmap of `ws`: its date range, lanes, pages, legend and
    // header. Its pages are then drawn on the workers, or in turn when it joins the
    // deck. `last_read` holds the sheet state of the roadmap read before, and takes this
    // one's.
    void lay_out_roadmap(Presentation& prs, const ooxml::WorksheetReader& ws, const std::string& title,
                         render::SheetReaderContext& last_read) {
        LaidOutRoadmap laid_out{nullptr, last_read.page_context()};
        render::SheetReaderContext& ctx = laid_out.ctx;
        const tmpl::Config& config = *config_;
        on_progress_("Processing sheet: " + title + "\xE2\x80\xA6");

        trail_.step = "checking the dates";
        const std::vector<std::string> errors = tmpl::check_dates(ws);
        if (!errors.empty()) throw RunStopped(join(errors, "\n\n"));

        trail_.step = "finding the date range";
        const int last_row = render::find_last_row(ws);
        const render::DateRange range = render::compute_date_range(ws, last_row, config, ctx);
        if (!range.min_d || !range.max_d)
            throw RunStopped("Could not determine date range for sheet \"" + title + "\".");
        if (*range.max_d < *range.min_d)
            throw RunStopped("The date range for sheet \"" + title + "\" ends before it starts (" +
                             ctx.dates().format_date(range.min_d) + " to " + ctx.dates().format_date(range.max_d) +
                             ").\n\nPlease check the override dates on the Config sheet: the first date must not "
                             "be later than the last.");
        const render::SnappedRange snapped = render::snap_dates(*range.min_d, *range.max_d, view_mode_);
        refuse_long_weekly_range(title, snapped, ctx.dates());

        trail_.step = "reading the lanes";
        laid_out.rm = std::make_unique<Roadmap>(Roadmap{ws, title, title, snapped.min_d, snapped.max_d});
        Roadmap& rm = *laid_out.rm;
        render::TaskDict task_dict = render::build_task_dict(ws, last_row, ctx);
        const bool has_tasks = !task_dict.empty();
        const render::SheetState& sheet = ctx.sheet();
        if (sheet.roadmap_title && !sheet.roadmap_title->empty()) rm.slide_title = *sheet.roadmap_title;
        rm.has_nested = config.parent_child_enabled &&
                        std::any_of(task_dict.begin(), task_dict.end(), [](const render::Lane& lane) {
                            return lane.name.find(';') != std::string::npos;
                        });
        const double timeline_left = rm.has_nested ? render::kTimelineLeftNested : render::kTimelineLeft;

        trail_.step = "laying out the timeline";
        rm.layout = render::layout_timeline(
            {.min_date = rm.min_d,
             .max_date = rm.max_d,
             .timeline_left = timeline_left,
             .timeline_width = ooxml::to_points(prs.slide_width()) - timeline_left - kRightMargin,
             .timeline_top = kTimelineTop + (sheet.sd_rows.empty() ? 0.0 : SD_TOP_SHIFT),
             .row_height = TIMELINE_HEIGHT,
             .view_mode = view_mode_});

        for (render::Lane& lane : task_dict) {
            const bool visible = std::any_of(lane.rows.begin(), lane.rows.end(), [&](int row) {
                return render::has_visible_task(ws, row, rm.min_d, rm.max_d, ctx);
            });
            if (visible) rm.lanes.push_back(std::move(lane));
        }

        trail_.step = "planning the pages";
        if (options_.auto_paginate) {
            render::PaginationInput input;
            input.swimlane_top = rm.layout.swimlane_top;
            input.slide_height_pts = slide_height_pts_;
            input.min_date = rm.min_d;
            input.max_date = rm.max_d;
            input.has_risks = risks_ && risks_->has_data();
            input.has_status_date = config.as_of_date.has_value();
            input.has_nested = rm.has_nested;
            rm.pages = render::paginate_lanes(rm.lanes, ws, config, ctx, input);
        } else {
            render::Page page;
            for (const render::Lane& lane : rm.lanes) page.push_back({lane.name, lane.rows, false});
            rm.pages.push_back(std::move(page));
        }
        if (rm.pages.empty()) {
            ctx.add_data_warning("Sheet \"" + title + "\" gives no slide: " +
                                 (!has_tasks ? std::string("it holds no task to draw (only significant dates "
                                                                  "or deleted tasks).")
                                                    : "none of its tasks falls between " +
                                                          ctx.dates().format_date(rm.min_d) + " and " +
                                                          ctx.dates().format_date(rm.max_d) + "."));
        }
        const int total_pages = static_cast<int>(rm.pages.size());
        on_progress_("Drawing " + title + " (" + std::to_string(total_pages) + " page" +
                     (total_pages > 1 ? "s" : "") + ")\xE2\x80\xA6");

        trail_.step = "collecting the legend";
        if (config.show_legend && parts_.collect_legend_items) rm.legend = parts_.collect_legend_items({ws, config}, ctx);

        if (!sheet.sd_rows.empty()) {
            trail_.step = "drawing the significant dates";
            rm.sig_dates = render::draw_sig_date_marks(ws, config, ctx, rm.layout);
        }

        trail_.pages = total_pages;
        rm.header = header_for(rm.layout);
        if (parts_.draws_pages_concurrently) draw_pages_on_workers(prs.workers(), laid_out);
        last_read = ctx.page_context();
        pages_laid_out_ += rm.pages.size();
        laid_out_.push_back(std::move(laid_out));
    }

    // Adds the roadmaps laid out to the deck in order, while more than `pages_left` of
    // their pages are not in it: each page drawn (on a worker, else now) followed by
    // its legend slide when it has one, then the roadmap's closing slides; their
    // warnings and diagnostics join the run's in that order. A page that fails stops
    // the run when its turn comes, with its roadmap, page and step.
    void add_roadmaps(Presentation& prs, render::SheetReaderContext& run_ctx, std::size_t pages_left) {
        while (!laid_out_.empty() && (pages_laid_out_ > pages_left || pages_left == 0)) {
            LaidOutRoadmap& laid_out = laid_out_.front();
            const Roadmap& rm = *laid_out.rm;
            render::SheetReaderContext& ctx = laid_out.ctx;
            const int total_pages = static_cast<int>(rm.pages.size());
            trail_ = Trail{rm.title, 0, total_pages, "drawing the page"};
            for (int page_num = 1; page_num <= total_pages; ++page_num) {
                trail_.page = page_num;
                double roadmap_bottom = 0.0;
                if (laid_out.pages.empty()) {
                    Slide& slide = prs.add_slide();
                    roadmap_bottom = draw_page(slide, rm, *rm.header, page_num, ctx, trail_.step);
                } else {
                    PageJob& job = laid_out.pages.front();
                    trail_.step = "drawing the page";
                    DrawnPage drawn = [&] {
                        try {
                            return job.drawn.get();
                        } catch (...) {
                            trail_.step = *job.step;
                            throw;
                        }
                    }();
                    laid_out.pages.pop_front();
                    ctx.add_from(std::move(drawn.ctx));
                    prs.add_slide(std::move(drawn.slide));
                    roadmap_bottom = drawn.roadmap_bottom;
                    trail_.step = "placing the legend";
                }
                legend_slide(prs, rm, roadmap_bottom, page_num);
                // The page is done: its slides are written out and their XML freed.
                prs.finish_slides();
                --pages_laid_out_;
            }
            trail_.page = 0;
            trail_.step = "closing the roadmap";
            close_roadmap(prs, rm);
            prs.finish_slides();
            run_ctx.add_from(std::move(ctx));
            laid_out_.pop_front();
            if (options_.on_diagnostic) {
                for (const std::string& line : run_ctx.take_diagnostics()) options_.on_diagnostic(line);
            }
        }
    }

    // Draws page `page_num` of the roadmap on `slide`: its title, the header copied, its
    // lanes, and its legend when it goes on the page. Returns the bottom of its lanes,
    // in points; `step` follows what it draws.
    double draw_page(Slide& slide, const Roadmap& rm, const ooxml::SlideStamp& header, int page_num,
                     render::SheetReaderContext& ctx, std::string& step) const {
        const tmpl::Config& config = *config_;
        const int total_pages = static_cast<int>(rm.pages.size());
        if (config.show_header) {
            step = "writing the page title";
            add_page_title(slide, page_title_text(rm.slide_title, page_num, total_pages));
        }
        step = "drawing the timeline";
        slide.add_copies_of(header);
        step = "drawing the swimlanes";
        const SwimlanePage page{rm.ws,        config,   rm.layout,     rm.pages[static_cast<std::size_t>(page_num - 1)],
                                risks_.get(), rm.title, rm.has_nested, options_.child_ri_tagging,
                                options_.child_stoplights, rm.sig_dates ? &*rm.sig_dates : nullptr};
        const double roadmap_bottom = parts_.draw_swimlanes_page(slide, page, ctx);
        step = "placing the legend";
        if (legend_place(rm, page_num, roadmap_bottom) == LegendPlace::on_page) {
            parts_.draw_legend(slide, {rm.legend, rm.layout.grid.left, roadmap_bottom + kLegendTopGap,
                                       rm.layout.timeline_width});
        }
        return roadmap_bottom;
    }

    // Queues the roadmap's pages on the deck's workers, each written out where it is
    // drawn with a context of its own. A task not yet started when the run stops
    // draws nothing.
    void draw_pages_on_workers(ooxml::WorkPool& pool, LaidOutRoadmap& laid_out) {
        const Roadmap& rm = *laid_out.rm;
        const int total_pages = static_cast<int>(rm.pages.size());
        try {
            for (int page_num = 1; page_num <= total_pages; ++page_num) {
                PageJob job;
                job.drawn = pool.submit([this, &rm, n = page_num, page_ctx = laid_out.ctx.page_context(),
                                         step = job.step]() mutable {
                    if (stopping_.load(std::memory_order_relaxed)) throw RunStopped("stopped");
                    auto slide = std::make_unique<Slide>("", 0);
                    const double bottom = draw_page(*slide, rm, *rm.header, n, page_ctx, *step);
                    *step = "writing the page";
                    return DrawnPage{ooxml::FinishedSlide(std::move(slide)), bottom, std::move(page_ctx)};
                });
                laid_out.pages.push_back(std::move(job));
            }
        } catch (...) {  // the roadmap is not kept: no page queued may be left drawing on it
            for (PageJob& job : laid_out.pages) job.drawn.wait();
            throw;
        }
    }

    // The header of a roadmap laid out so: the one drawn last when the layout is the
    // same (the roadmaps of one plan often span the same dates), else drawn anew.
    std::shared_ptr<const ooxml::SlideStamp> header_for(const render::timeline_layout& layout) {
        if (!header_ || !(header_layout_ == layout)) {
            Slide drawn("", 0);
            parts_.draw_timeline(drawn, {layout, config_->as_of_date, config_->holidays});
            header_ = std::make_shared<const ooxml::SlideStamp>(drawn);
            header_layout_ = layout;
        }
        return header_;
    }

    // The weekly view gives every week a column and every month its name. Drawing a long
    // range costs little (ten years of 20 roadmaps of 200 rows: 2 s, 170 MB), but beyond
    // three years the month names run into one another, no year can be read, and by ten
    // the week lines fuse into a grey wash: the deck no longer says when anything
    // happens. Such a range is refused before anything is drawn; the monthly view shows
    // it by quarters.
    void refuse_long_weekly_range(const std::string& title, const render::SnappedRange& range,
                                  const tmpl::LocaleDates& dates) const {
        if (view_mode_ != tmpl::ViewMode::Weekly) return;
        const long long days = render::days_between(range.min_d, range.max_d) + 1;
        if (days <= kMostWeeklyDays) return;
        throw RunStopped("The weekly view of sheet \"" + title + "\" would span " + std::to_string(days) + " days (" +
                         dates.format_date(range.min_d) + " to " + dates.format_date(range.max_d) +
                         "), more than the " + std::to_string(kMostWeeklyDays) +
                         " days (three years) one slide can show.\n\nPlease use the monthly view, or set a shorter "
                         "date range with the override dates on the Config sheet.");
    }

    enum class LegendPlace { none, on_page, own_slide };

    // Where the roadmap's legend goes for a page whose lanes end at `roadmap_bottom`.
    LegendPlace legend_place(const Roadmap& rm, int page_num, double roadmap_bottom) const {
        const tmpl::Config& config = *config_;
        if (!config.show_legend || rm.legend.empty() || !parts_.draw_legend) return LegendPlace::none;
        if (!legend_wanted_on_page(config.legend_placement, page_num, static_cast<int>(rm.pages.size())))
            return LegendPlace::none;
        const double height = render::legend_height_pts(rm.legend.size());
        return legend_fits_below(roadmap_bottom, height, slide_height_pts_) ? LegendPlace::on_page
                                                                           : LegendPlace::own_slide;
    }

    // The slide of its own that takes the legend of a page it does not fit below.
    void legend_slide(Presentation& prs, const Roadmap& rm, double roadmap_bottom, int page_num) {
        const tmpl::Config& config = *config_;
        if (legend_place(rm, page_num, roadmap_bottom) != LegendPlace::own_slide) return;
        Slide& legend_slide = prs.add_slide();
        if (config.show_header) add_page_title(legend_slide, page_title_text(rm.slide_title, 1, 1));
        parts_.draw_legend(legend_slide,
                           {rm.legend, rm.layout.grid.left, rm.layout.swimlane_top, rm.layout.timeline_width});
    }

    void close_roadmap(Presentation& prs, const Roadmap& rm) {
        end_.swimlane_top = rm.layout.swimlane_top;
        end_.timeline_left = rm.layout.grid.left;
        end_.timeline_width = rm.layout.timeline_width;
        end_.config = config_;
        if (!rm.legend.empty() && config_->legend_placement == tmpl::LegendPlacement::EndAll) merge_legend_items(end_.items, rm.legend);

        if (parts_.risks_issues && options_.include_risks && risks_ && risks_->has_data()) {
            if (options_.group_by_swimlane) {
                std::vector<std::string> order;
                for (const render::Lane& lane : rm.lanes) order.push_back(lane.name);
                parts_.risks_issues->build_appendix_slide_grouped(prs, *risks_, rm.title, order,
                                                                   options_.child_ri_tagging);
            } else {
                parts_.risks_issues->build_appendix_slide(prs, *risks_, rm.title);
            }
        }
    }

    void end_of_deck_legend(Presentation& prs) {
        if (end_.items.empty() || !parts_.draw_legend || !end_.config) return;
        if (!end_.config->show_legend || end_.config->legend_placement != tmpl::LegendPlacement::EndAll) return;
        Slide& slide = prs.add_slide();
        if (end_.config->show_header) add_page_title(slide, "LEGEND");
        parts_.draw_legend(slide, {end_.items, end_.timeline_left, end_.swimlane_top, end_.timeline_width});
    }

    tmpl::ViewMode view_mode_;
    const ProgressCallback& on_progress_;
    const GenerateOptions& options_;
    const Components& parts_;
    Trail& trail_;
    const tmpl::Config* config_ = nullptr;
    // The header stamped last and its layout, for the next roadmap laid out alike.
    std::shared_ptr<const ooxml::SlideStamp> header_;
    render::timeline_layout header_layout_{};
    std::shared_ptr<const render::RisksIssues> risks_;
    EndOfDeck end_;
    double slide_height_pts_ = 0.0;
    // The roadmaps laid out and not yet in the deck, in order, and how many pages they have.
    std::deque<LaidOutRoadmap> laid_out_;
    std::size_t pages_laid_out_ = 0;
    // The sheets being read ahead on the workers.
    std::vector<std::future<void>> sheets_read_;
    // Set when the run ends: tasks still queued do nothing.
    std::atomic<bool> stopping_{false};
};

}  // namespace

std::string deck_locked_text(std::string_view file_name) {
    return "\xF0\x9F\x94\x92  The PowerPoint file is currently open in PowerPoint.\n\nPlease close  " +
           std::string(file_name) + "  and try again.";
}

std::string unwritable_target_text(std::string_view reason, std::string_view file_kind) {
    return std::string(reason) + ".\n\nPlease make the folder and the " + std::string(file_kind) +
           " writable, or copy the workbook to a folder you can write to, and try again.";
}

std::filesystem::path output_path_for(const std::filesystem::path& excel_path) {
    std::filesystem::path out = excel_path;
    out.replace_extension(".pptx");
    return out;
}

void generate_roadmap(const std::filesystem::path& excel_path, tmpl::ViewMode view_mode,
                      const ProgressCallback& on_progress, const DoneCallback& on_done, const ErrorCallback& on_error,
                      const GenerateOptions& options, const Components& components) {
    Trail trail;
    try {
        Run run(view_mode, on_progress, options, components, trail);
        auto [out_path, warnings] = run(excel_path);
        on_done(out_path, warnings);
    } catch (const RunStopped& stop) {
        on_error(stop.what());
    } catch (const std::exception& e) {
        on_error(std::string(e.what()) + "\n\n" + trail.describe());
    } catch (...) {
        on_error("The run stopped on an unexpected failure.\n\n" + trail.describe());
    }
}

}  // namespace velvane::generate
