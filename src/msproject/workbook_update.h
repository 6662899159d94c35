#pragma once

// The update of a template workbook from a new import, written once for both ways of
// making it: on the workbook file through our spreadsheet editor, and in a hidden Excel
// instance. It matches each roadmap to its sheet, puts the title row, walks the sheet's
// rows (states, rewriting, appended rows, the count of rows without UID) and carries
// swimlanes across sheets. Each way supplies an adapter for its sheets and one for its
// workbook; what differs between them (how values read, how a date, a percentage or a
// row colour is written, how a row is inserted, how a new sheet is made) lives there.
// For the updaters' own use.

#include "msproject/import_stats.h"
#include "msproject/msp_task.h"
#include "msproject/template_updater.h"
#include "ooxml/cell_value.h"
#include "template/format.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velvane::msproject {

// One worksheet as the update reads and writes it. Every call may throw what the
// underlying sheet throws.
class UpdateSheet {
public:
    virtual ~UpdateSheet() = default;

    // The tab name as it now stands.
    virtual std::string name() const = 0;
    // One cell as the update compares it.
    virtual ooxml::CellValue value(int row, int column) const = 0;
    virtual bool has_formula(int row, int column) const = 0;
    // The last row the sheet uses, formatted cells included where the sheet counts them.
    virtual int last_row() const = 0;

    // Writes a value; none (or the empty text) empties the cell.
    virtual void set(int row, int column, const ooxml::CellValue& value) = 0;
    // A plan date (none empties the cell) in the update's date format.
    virtual void set_date(int row, int column, const std::optional<Date>& date) = 0;
    // A record's percent complete, as this way of updating writes it.
    virtual void set_percent(int row, int column, double pct) = 0;
    // The fill of columns A to Q of a row.
    virtual void fill_row(int row, const tmpl::FillStyle& fill) = 0;
    // The look of an appended row, before its values are written.
    virtual void style_new_row(int row) = 0;
    // Inserts an empty row at the title row's place; the rows below move down.
    virtual void insert_title_row() = 0;
    virtual void rename(const std::string& name) = 0;
};

// The workbook being updated.
class UpdateBook {
public:
    virtual ~UpdateBook() = default;

    // The sheets that hold roadmap rows, in tab order as the workbook was opened.
    virtual std::vector<UpdateSheet*> data_sheets() = 0;
    // The names of every sheet of the workbook but `sheet`, for naming it afresh.
    virtual std::vector<std::string> other_sheet_names(const UpdateSheet& sheet) = 0;
    // Makes the sheet of roadmap `index` of the update, which matched none, and writes
    // `rows` there (the roadmap's rows, their links naming the rows of this sheet).
    virtual void add_roadmap_sheet(std::size_t index, const std::vector<RoadmapRow>& rows) = 0;
    // What the update is doing now, for the report of a failure.
    virtual void doing(std::string what) { (void)what; }
    // Whether a failure of this kind while the title row is put leaves the sheet as it
    // then is and lets the update go on; otherwise it ends the update.
    virtual bool title_row_failure_tolerated(const std::exception& failure) const {
        (void)failure;
        return false;
    }
};

// Writes the cells of `columns` (tmpl::col, in that order) of `row` from the record, each
// through the sheet's own way of writing a value, a date or a percentage.
void write_record_cells(UpdateSheet& ws, int row, const RoadmapRow& rec, std::span<const int> columns);

// Applies the update to `book`, unsaved, and gives its counts and warnings: the line of
// `input.row_warnings` of each task whose row it writes (rewritten, appended or on a new
// sheet), once however many rows hold the task, in the order it writes them (roadmap
// after roadmap, down each sheet, the appended rows last), so that a dates-only update
// tells of the template's rows and of no task the template lacks; then one for each
// sheet that no roadmap matched while its tasks now stand on a roadmap's sheet (its
// roadmap's opening task left the plan), naming both sheets. Prints to the context's
// sink the sheets matched by UID overlap, those not found, the title rows left as they
// were and the sheets' warnings. Whatever the adapters throw passes, the tolerated
// title-row failures aside.
UpdateResult apply_update(const UpdateInput& input, const UpdateContext& ctx, UpdateBook& book);

}  // namespace velvane::msproject
