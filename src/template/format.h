#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ooxml/cell_value.h"

namespace velvane::tmpl {

// The layout of the template workbook: one place that every writer and reader of it
// takes its rows, columns, texts and styles from.

// ---- Data sheets -------------------------------------------------------------------

// Data-sheet columns, counted from 1.
namespace col {
inline constexpr int task_name = 1;      // A
inline constexpr int duration = 2;       // B
inline constexpr int start = 3;          // C
inline constexpr int finish = 4;         // D
inline constexpr int pct_complete = 5;   // E
inline constexpr int bl_start = 6;       // F
inline constexpr int bl_finish = 7;      // G
inline constexpr int swimlane = 8;       // H
inline constexpr int flag = 9;           // I
inline constexpr int color = 10;         // J
inline constexpr int status = 11;        // K
inline constexpr int notes = 12;         // L
inline constexpr int dependencies = 13;  // M
inline constexpr int group_row = 14;     // N
inline constexpr int on_track = 15;      // O
inline constexpr int critical = 16;      // P
inline constexpr int uid = 17;           // Q
inline constexpr int count = 17;
}  // namespace col

struct HeaderColumn {
    std::string_view letter;
    std::string_view header;
    double width;  // in the workbook's character units
};

// The header list: column letter, header text and width, in column order.
inline constexpr std::array<HeaderColumn, col::count> kHeaders = {{
    {"A", "Task Name", 30}, {"B", "Duration", 12},     {"C", "Start", 12},     {"D", "Finish", 12},
    {"E", "% Complete", 10}, {"F", "BL Start", 12},    {"G", "BL Finish", 12}, {"H", "Swimlane", 25},
    {"I", "Flag", 8},       {"J", "Color", 12},        {"K", "Status", 8},     {"L", "Notes", 30},
    {"M", "Dependencies", 15}, {"N", "Group Row", 10}, {"O", "On Track", 8},   {"P", "Critical", 8},
    {"Q", "UID", 10},
}};

inline constexpr int kHeaderRow = 1;
inline constexpr double kHeaderRowHeight = 18.0;  // points
inline constexpr int kTitleRow = 2;               // A2 the roadmap's full name, H2 the marker
inline constexpr std::string_view kTitleMarker = "Roadmap Title";
inline constexpr int kFirstDataRow = 3;           // in a template with a title row
inline constexpr std::string_view kFrozenPaneCell = "A3";

// Whether an H2 text marks row 2 as the title row (trimmed, any letter case).
bool is_title_marker(std::string_view h2_text);

// Row-state prefixes of column A, trailing blank included.
inline constexpr std::string_view kPrefixInactive = "_INACTIVE_ ";
inline constexpr std::string_view kPrefixRemoved = "_REMOVED_ ";
inline constexpr std::string_view kPrefixDeleted = "_DELETED_ ";

// Whether a task name carries a row-state prefix that keeps the row off every lane
// (compared as written, letter case included, whatever follows the prefix).
bool is_hidden_task_name(std::string_view name);

// Flags of column I.
inline constexpr std::string_view kFlagSignificantDate = "SD";
inline constexpr std::string_view kFlagMilestone = "MS";

// The lane of a task row whose column H is empty.
inline constexpr std::string_view kNoSwimlane = "(No Swimlane)";

// ---- Cell styles -------------------------------------------------------------------

struct FontStyle {
    std::string_view name;
    double size;
    bool bold;
    std::string_view color;  // RRGGBB, empty for the default
};

struct FillStyle {
    std::string_view rgb;  // solid fill, RRGGBB
};

inline constexpr FontStyle FONT_COLHDR{"Calibri", 11, true, "FFFFFF"};
inline constexpr FillStyle FILL_COLHDR{"1A6080"};
inline constexpr FontStyle FONT_BODY{"Calibri", 11, false, ""};
inline constexpr FillStyle FILL_NONE{"FFFFFF"};
inline constexpr FillStyle FILL_INACTIVE{"FFEB9C"};
inline constexpr FillStyle FILL_INACTIVE_UPD{"FFEB9C"};
inline constexpr FillStyle FILL_DELETED{"FFC7CE"};
inline constexpr FillStyle FILL_NEW{"C6EFCE"};
struct BorderLine {
    std::string_view style;  // "thin"
    std::string_view color;  // RRGGBB
};
struct BorderStyle {
    BorderLine left, right, top, bottom;
};
inline constexpr BorderLine THIN{"thin", "CCCCCC"};
inline constexpr BorderStyle BORDER{THIN, THIN, THIN, THIN};

// ---- Dependency text (column M) ----------------------------------------------------

enum class LinkType { FS, SS, FF, SF };

struct DependencyLink {
    int row = 0;  // the predecessor's sheet row
    LinkType type = LinkType::FS;
    bool operator==(const DependencyLink&) const = default;
};

// The links a column-M text names: tokens split at ",", trimmed and upper-cased, each
// digits followed by nothing (finish to start), "FS", "SS" or "FF". Any other token,
// start-to-finish links included, is passed over.
std::vector<DependencyLink> parse_dependency_text(std::string_view text);
// Links written as "3FS,7SS".
std::string format_dependency_text(const std::vector<DependencyLink>& links);

// ---- The Config sheet --------------------------------------------------------------

inline constexpr std::string_view kConfigSheetName = "Config";

// The first sheet whose name, lower-cased, is "config" (no trimming).
std::optional<std::size_t> find_config_sheet(const std::vector<std::string>& sheet_names);

struct ConfigLabel {
    int row;  // column A holds the label, column B the value
    std::string_view label;
};

// The labels of column A, by row. Row 33 is not part of the Config record.
inline constexpr std::array<ConfigLabel, 17> CONFIG_LABELS = {{
    {1, "As-Of Date"},
    {3, "Stoplights"},
    {5, "Date Override"},
    {8, "Override Start"},
    {9, "Override End"},
    {11, "Status Glow"},
    {13, "Parent/Child Swimlanes"},
    {15, "Show Roadmap Title"},
    {17, "Show Baseline"},
    {19, "Show Dates"},
    {21, "Label Font Size"},
    {23, "Bar Height"},
    {25, "Label Font Color"},
    {27, "Enable Dependencies"},
    {29, "Baseline Overlap %"},
    {31, "Enable Critical Path"},
    {33, "Active Selection Template"},
}};

// A value of column B in a new template: a text, a number, or nothing (styled but empty).
using ConfigValue = std::variant<std::monostate, std::string_view, int>;

struct ConfigDefault {
    int row;
    ConfigValue value;
};

// The values of column B in a new template, by row; a template made from the current
// selection has "Yes" in B33.
inline constexpr std::array<ConfigDefault, 17> CONFIG_DEFAULTS = {{
    {1, std::monostate{}},
    {3, std::string_view("No")},
    {5, std::string_view("No")},
    {8, std::monostate{}},
    {9, std::monostate{}},
    {11, std::string_view("No")},
    {13, std::string_view("Yes")},
    {15, std::string_view("Yes")},
    {17, std::string_view("No")},
    {19, std::string_view("No")},
    {21, 9},
    {23, 10},
    {25, std::string_view("White")},
    {27, std::string_view("Yes")},
    {29, 50},
    {31, std::string_view("Yes")},
    {33, std::string_view("No")},
}};

// Config rows by meaning.
namespace cfg {
inline constexpr int as_of_date = 1;
inline constexpr int stoplights = 3;
inline constexpr int date_override = 5;
inline constexpr int override_start = 8;
inline constexpr int override_end = 9;
inline constexpr int status_glow = 11;
inline constexpr int parent_child = 13;
inline constexpr int show_header = 15;
inline constexpr int show_baseline = 17;
inline constexpr int show_dates = 19;
inline constexpr int label_font_size = 21;
inline constexpr int bar_height = 23;
inline constexpr int label_font_color = 25;
inline constexpr int enable_dependencies = 27;
inline constexpr int baseline_overlap = 29;
inline constexpr int critical_path = 31;
inline constexpr int active_selection = 33;
inline constexpr int label_column = 1;   // A
inline constexpr int value_column = 2;   // B
inline constexpr int holiday_column = 4; // D, from row 2
inline constexpr int tag_column = 7;     // G
inline constexpr int primary_column = 9; // I
inline constexpr int secondary_column = 10;  // J
inline constexpr int first_table_row = 2;
}  // namespace cfg

// The list validations of column B, both allowing an empty cell; their formulas are
// the lists in double quotes.
inline constexpr std::array<int, 10> YES_NO_CELLS = {3, 5, 11, 13, 15, 17, 19, 27, 31, 33};
inline constexpr std::string_view YES_NO_LIST = "Yes,No";
inline constexpr std::array<int, 1> White_Black_CELLS = {25};
inline constexpr std::string_view WHITE_BLACK_LIST = "Black,White";

// Styles and widths of the Config sheet.
inline constexpr FontStyle FONT_CONFIG_LABEL{"Calibri", 11, true, "FFFFFF"};
inline constexpr FillStyle FILL_CONFIG_LABEL{"156082"};
inline constexpr FontStyle FONT_CONFIG_VALUE{"Calibri", 11, false, ""};
inline constexpr FillStyle FILL_CONFIG_VALUE{"FFFFFF"};
inline constexpr BorderLine CONFIG_VALUE_LINE{"thin", "156082"};
inline constexpr BorderStyle CONFIG_VALUE_BORDER{CONFIG_VALUE_LINE, CONFIG_VALUE_LINE, CONFIG_VALUE_LINE,
                                                 CONFIG_VALUE_LINE};
inline constexpr FontStyle FONT_COLOR_TABLE_HEADER{"Calibri", 11, true, "FFFFFF"};
inline constexpr FillStyle FILL_COLOR_TABLE_HEADER{"104862"};
inline constexpr std::array<std::pair<std::string_view, double>, 6> kConfigColumnWidths = {{
    {"A", 24}, {"B", 16}, {"G", 14}, {"H", 3}, {"I", 16}, {"J", 16}}};
inline constexpr std::array<std::string_view, 3> kColorTableHeaders = {"Color Tag", "Primary", "Secondary"};

struct ColorPreset {
    std::string_view tag;
    std::string_view primary;    // RRGGBB
    std::string_view secondary;  // RRGGBB, "" when derived from the primary
};

// COLOR_TABLE: the colour tags of a new template, rows 2 to 18.
inline constexpr std::array<ColorPreset, 17> COLOR_TABLE = {{
    {"Amber", "FFB74D", "EF6C00"},  {"Green", "81C784", "388E3C"},  {"Red", "F28B82", "C0392B"},
    {"Purple", "B39DDB", "6A1B9A"}, {"Gray", "AFAFAF", "7D7D7D"},   {"Teal", "409A9C", ""},
    {"Gold", "CC9900", ""},         {"Emerald", "00A86B", ""},      {"Blue", "64AFD2", ""},
    {"Coral", "FF7F50", ""},        {"Lavender", "9999FF", ""},     {"Sage", "7FA190", ""},
    {"Slate", "6B8FA8", ""},        {"Orange Haze", "D4844A", ""},  {"Purple Haze", "A38AB4", ""},
    {"Yellow Haze", "D4A86A", ""},  {"Red Haze", "E97C6C", ""},
}};

// ---- Sheet names -------------------------------------------------------------------

// Sheets the generation never draws, compared lower-cased; a name beginning with "_"
// is never drawn either.
inline constexpr std::array<std::string_view, 7> SKIP_SHEETS = {
    "config", "watch points", "risks", "decisions", "data", "instructions", "issues"};
bool is_skipped_sheet(std::string_view sheet_name);

inline constexpr std::size_t kMaxSheetNameLength = 31;  // UTF-16 code units

// A roadmap name as a tab name: the characters / \ ? * [ ] : become "-"; blanks and
// apostrophes at either end go; the name is cut to 31 UTF-16 units without splitting
// a character and trimmed again; a leading "_" becomes "-"; an empty result is "Roadmap".
std::string sanitise_sheet_name(std::string_view roadmap_name);

// Gives each roadmap of a workbook its own tab name. The names in use start with the
// sheets generation passes over and "History" (compared in lower case), plus the
// workbook's existing sheets; a taken name gets "_2", "_3", ... within 31 units.
class SheetNamer {
public:
    SheetNamer();
    explicit SheetNamer(const std::vector<std::string>& existing_sheets);
    std::string take(std::string_view roadmap_name);

private:
    std::set<std::string> in_use_;  // lower case
};

}  // namespace velvane::tmpl
