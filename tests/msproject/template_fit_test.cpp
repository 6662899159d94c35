// Rows made fit for the template before they are written: what is blanked or left out,
// and the warning that names the task.
#include "msproject/template_fit.h"

#include <gtest/gtest.h>

namespace velvane::msproject {
namespace template_fit_test {

using namespace std::chrono;

// The four dates of one row, used both as what goes in and as what must come out. The brace lists
// of the cases follow this field order, and {} stands for a date the row does not have.
struct Dates {
    std::optional<Date> start, finish, bl_start, bl_finish;
    // Compares the optionals one by one: two absent dates are equal and an absent one differs from
    // a held one, so a single check covers all four.
    bool operator==(const Dates&) const = default;
};

// Fixes the name and UID, which is why the warnings expected below name Task 'Build' (UID 12).
// Flag, texts and unread dates stay as RoadmapRow sets them up until a test changes them.
RoadmapRow row_of(const Dates& d) {
    RoadmapRow row;
    row.task_name = "Build";
    row.uid = "12";
    row.start = d.start;
    row.finish = d.finish;
    row.bl_start = d.bl_start;
    row.bl_finish = d.bl_finish;
    return row;
}

// Each case expects at most one line for its row, the problems joined by semicolons in the order
// start, finish, baseline. A blanked start or finish ends the line with the call to complete the
// row; a baseline that is dropped does not, since the row can still be drawn.
TEST(TemplateFit, DatesExcelCannotHoldAndHalfBaselines) {
    const Date jan = 2025y / January / 6, feb = 2025y / February / 28;
    // The three days stand around the lower limit: zero and first are blanked, second is the
    // earliest date that is kept.
    const Date zero = 1899y / December / 30, first = 1900y / January / 1, second = 1900y / January / 2;
    struct Case {
        const char* what;
        Dates in, out;
        std::string warning;  // "" for none
    };
    const std::string complete = "; the row must be completed before a deck can be made";
    // Blanking can set off a second step. With a baseline of 2025-01-06 to 1850-03-28 the finish
    // is blanked first, the start is then half a baseline and goes too, so both fields end empty
    // and the one line carries both reasons.
    const std::vector<Case> cases = {
        {"sound", {jan, feb, jan, feb}, {jan, feb, jan, feb}, ""},
        {"no baseline", {jan, feb, {}, {}}, {jan, feb, {}, {}}, ""},
        {"the first day the template holds", {second, feb, {}, {}}, {second, feb, {}, {}}, ""},
        {"only a baseline start", {jan, feb, jan, {}}, {jan, feb, {}, {}},
         "  Warning: Task 'Build' (UID 12): baseline has only a start \u2014 baseline left out"},
        {"only a baseline finish", {jan, feb, {}, feb}, {jan, feb, {}, {}},
         "  Warning: Task 'Build' (UID 12): baseline has only a finish \u2014 baseline left out"},
        {"start before 1900", {zero, feb, {}, {}}, {{}, feb, {}, {}},
         "  Warning: Task 'Build' (UID 12): start 1899-12-30 is a date the template cannot hold \u2014 left blank" +
             complete},
        {"1 January 1900 is serial 1, which the template counts as no date", {first, feb, {}, {}}, {{}, feb, {}, {}},
         "  Warning: Task 'Build' (UID 12): start 1900-01-01 is a date the template cannot hold \u2014 left blank" +
             complete},
        {"a finish after 9999", {jan, 10000y / January / 1, {}, {}}, {jan, {}, {}, {}},
         "  Warning: Task 'Build' (UID 12): finish 10000-01-01 is a date the template cannot hold \u2014 left blank" +
             complete},
        {"a baseline date before 1900 takes the baseline with it", {jan, feb, jan, 1850y / March / 28},
         {jan, feb, {}, {}},
         "  Warning: Task 'Build' (UID 12): baseline finish 1850-03-28 is a date the template cannot hold \u2014 left "
         "blank; baseline has only a start \u2014 baseline left out"},
        {"a baseline of 1 January 1900", {jan, feb, first, feb}, {jan, feb, {}, {}},
         "  Warning: Task 'Build' (UID 12): baseline start 1900-01-01 is a date the template cannot hold \u2014 left "
         "blank; baseline has only a finish \u2014 baseline left out"},
    };
    for (const Case& c : cases) {
        // A fresh one-row vector each time, because the call below changes the rows in place.
        std::vector<RoadmapRow> rows = {row_of(c.in)};
        const std::vector<std::string> warnings = fit_rows_to_template(rows);
        // The extra parentheses keep the macro from splitting the brace list at its commas.
        EXPECT_EQ((Dates{rows[0].start, rows[0].finish, rows[0].bl_start, rows[0].bl_finish}), c.out) << c.what;
        // An empty text in the table means an empty list of warnings, not a list holding an empty
        // line.
        EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
            << c.what;
    }

    // A dates-only update writes no baseline: it is neither checked nor changed.
    std::vector<RoadmapRow> rows = {row_of({zero, feb, jan, {}})};
    // The line expected below says 'Build', so the mark in front of the name is dropped before the
    // task is named.
    rows[0].task_name = "_INACTIVE_ Build";
    EXPECT_EQ(fit_rows_to_template(rows, FitColumns::dates_only),
              std::vector<std::string>{"  Warning: Task 'Build' (UID 12): start 1899-12-30 is a date the template cannot "
                                       "hold \u2014 left blank; the row must be completed before a deck can be made"});
    EXPECT_EQ(rows[0].bl_start, jan);
}

// A date the plan gives as text that is no date, or does not give at all, is left blank
// and the user told so: the generation refuses the row until it is completed. A
// dates-only update's rows are told alike, and the update shows the lines of the rows it
// writes.
TEST(TemplateFit, DatesThePlanGivesAsNoDateOrNotAtAll) {
    const Date jan = 2025y / January / 6, feb = 2025y / February / 28;
    const std::string complete = "; the row must be completed before a deck can be made";
    struct Case {
        const char* what;
        Dates in;
        // Pairs a field's name, in the words the warning uses, with the text the plan gave for it;
        // the date field itself is empty in these rows.
        std::vector<UnreadDate> unread;
        FitColumns columns;
        std::string warning;  // "" for none
        // With "MS" an absent start is not reported, since the finish stands for both; with "SD"
        // or no flag, start and finish are reported apart. The default lets a case leave the flag
        // out.
        std::string flag = "";
    };
    // An unread date is reported by its text and not a second time as missing: start 'bad' with no
    // finish gives "start 'bad' is not a date" and then "no finish in the plan". An unread
    // baseline date counts as absent, so the other half goes with it.
    const std::vector<Case> cases = {
        {"an unreadable start", {{}, feb, {}, {}}, {{"start", "2024-02-30T08:00:00"}}, FitColumns::all,
         "  Warning: Task 'Build' (UID 12): start '2024-02-30T08:00:00' is not a date \u2014 left blank; the row must "
         "be completed before a deck can be made"},
        {"both dates, in a dates-only update too", {{}, {}, {}, {}},
         {{"start", "garbage"}, {"finish", "2024-13-01"}}, FitColumns::dates_only,
         "  Warning: Task 'Build' (UID 12): start 'garbage' is not a date \u2014 left blank; finish '2024-13-01' is not "
         "a date \u2014 left blank; the row must be completed before a deck can be made"},
        {"a baseline date: the baseline goes, the row can be drawn", {jan, feb, {}, feb}, {{"baseline start", "x"}},
         FitColumns::all,
         "  Warning: Task 'Build' (UID 12): baseline start 'x' is not a date \u2014 left blank; baseline has only a "
         "finish \u2014 baseline left out"},
        {"a baseline a dates-only update does not write", {jan, feb, {}, {}}, {{"baseline finish", "x"}},
         FitColumns::dates_only, ""},
        {"no start", {{}, feb, jan, feb}, {}, FitColumns::all,
         "  Warning: Task 'Build' (UID 12): no start in the plan \u2014 left blank" + complete},
        {"no finish", {jan, {}, {}, {}}, {}, FitColumns::all,
         "  Warning: Task 'Build' (UID 12): no finish in the plan \u2014 left blank" + complete},
        {"neither", {{}, {}, {}, {}}, {}, FitColumns::all,
         "  Warning: Task 'Build' (UID 12): no start in the plan \u2014 left blank; no finish in the plan \u2014 left "
         "blank" + complete, "SD"},
        {"a milestone without its finish, which is its start too", {{}, {}, {}, {}}, {}, FitColumns::all,
         "  Warning: Task 'Build' (UID 12): no finish in the plan \u2014 left blank" + complete, "MS"},
        {"a milestone whose finish is no date", {{}, {}, {}, {}}, {{"finish", "x"}}, FitColumns::all,
         "  Warning: Task 'Build' (UID 12): finish 'x' is not a date \u2014 left blank" + complete, "MS"},
        {"no start, and a half baseline", {{}, feb, jan, {}}, {}, FitColumns::all,
         "  Warning: Task 'Build' (UID 12): no start in the plan \u2014 left blank; baseline has only a start \u2014 "
         "baseline left out" + complete},
        {"no start, in a dates-only update", {{}, feb, {}, {}}, {}, FitColumns::dates_only,
         "  Warning: Task 'Build' (UID 12): no start in the plan \u2014 left blank" + complete},
        {"neither, in a dates-only update", {{}, {}, {}, {}}, {}, FitColumns::dates_only,
         "  Warning: Task 'Build' (UID 12): no start in the plan \u2014 left blank; no finish in the plan \u2014 left "
         "blank" + complete},
        {"a milestone without its finish, in a dates-only update", {{}, {}, {}, {}}, {}, FitColumns::dates_only,
         "  Warning: Task 'Build' (UID 12): no finish in the plan \u2014 left blank" + complete, "MS"},
        {"an unreadable start beside no finish, in a dates-only update", {{}, {}, {}, {}}, {{"start", "bad"}},
         FitColumns::dates_only,
         "  Warning: Task 'Build' (UID 12): start 'bad' is not a date \u2014 left blank; no finish in the plan "
         "\u2014 left blank" + complete},
    };
    for (const Case& c : cases) {
        std::vector<RoadmapRow> rows = {row_of(c.in)};
        rows[0].unread_dates = c.unread;
        rows[0].flag = c.flag;
        EXPECT_EQ(fit_rows_to_template(rows, c.columns),
                  c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
            << c.what;
    }
}

// Length is counted in UTF-16 units, not in bytes or visible characters.
TEST(TemplateFit, TextsLongerThanACellHoldsAreCut) {
    RoadmapRow row = row_of({2025y / January / 6, 2025y / February / 28, {}, {}});
    row.task_name = "Long";
    row.uid = "9";
    // 32,760 letters and four emoji of two units each make 32,768, one too many. A cut at 32,767
    // would split the last pair, so the whole emoji goes and 32,766 units remain.
    row.notes = std::string(32760, 'n') + "\U0001F600\U0001F600\U0001F600\U0001F600";  // 32,768 units
    row.swimlane = std::string(kMaxCellText, 's');                                    // just fits
    std::vector<RoadmapRow> rows = {row};
    EXPECT_EQ(fit_rows_to_template(rows),
              std::vector<std::string>{"  Warning: Task 'Long' (UID 9): notes of 32768 characters cut to the 32767 a cell holds"});
    EXPECT_EQ(rows[0].notes, std::string(32760, 'n') + "\U0001F600\U0001F600\U0001F600") << "no character split";
    EXPECT_EQ(rows[0].swimlane, row.swimlane);

    // An inactive task's name leaves room for the mark the update puts in front; the
    // warning shows the name cut short.
    row = row_of({2025y / January / 6, 2025y / February / 28, {}, {}});
    row.uid = "10";
    // The name has no mark yet; it is this field that makes the fit reserve room for one.
    row.active = false;
    row.task_name = std::string(40000, 'x');
    rows = {row};
    const std::vector<std::string> warnings = fit_rows_to_template(rows);
    // The mark with its blank takes 11 characters, so 32,767 - 11 = 32,756 of the name are kept.
    EXPECT_EQ(rows[0].task_name.size(), kMaxCellText - std::string_view("_INACTIVE_ ").size());
    EXPECT_EQ(warnings, std::vector<std::string>{"  Warning: Task '" + std::string(80, 'x') +
                                                 "\u2026' (UID 10): name of 40000 characters cut to the 32767 a cell holds"});
}

}  // namespace template_fit_test
}  // namespace velvane::msproject
