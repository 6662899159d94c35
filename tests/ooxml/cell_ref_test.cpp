#include "ooxml/cell_ref.h"

#include <gtest/gtest.h>

namespace velvane::ooxml {
namespace cell_ref_test {

TEST(CellNames, ColumnsAndCellsConvertBothWays) {
    struct Case { int column; const char* letters; };
    const Case cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"},
                          {16384, "XFD"}};
    for (const auto& c : cases) {
        EXPECT_EQ(column_letters(c.column), c.letters);
        EXPECT_EQ(column_number(c.letters), c.column);
    }
    EXPECT_EQ(column_letters(0), "");
    EXPECT_EQ(column_number("XFE"), 0);  // past the last column
    EXPECT_EQ(column_number("A1"), 0);
    EXPECT_EQ(parse_cell("$B$3"), (CellRef{3, 2}));
    EXPECT_EQ(parse_cell("b3"), (CellRef{3, 2}));
    EXPECT_FALSE(parse_cell("B0"));
    EXPECT_FALSE(parse_cell("B1048577"));
    EXPECT_FALSE(parse_cell("3B"));
    EXPECT_EQ(cell_name(1048576, 16384), "XFD1048576");
}

// A cell's column is read from its reference when that names a cell of its row, else
// the cell follows the one before it: the same references parse_cell reads.
TEST(CellNames, CellColumnReadsWhatParseCellReads) {
    const char* refs[] = {"B7",    "b7",  "XFD7", "XFE7",     "AAAA7", "AB7",       "B$7", "$B7", "B07",
                          "B8",    "B",   "7",    "B7x",      "B 7",   "B1234567",  "B0",  "",    "B-7",
                          "aB7",   "B$",  "B$$7", "B01234567", "zz7",  "ZZZ7"};
    for (const char* ref : refs) {
        const auto cell = ref[0] == '$' ? std::nullopt : parse_cell(ref);
        const int expected = cell && cell->row == 7 ? cell->column : 4;
        EXPECT_EQ(cell_column(ref, 7, 3, "x"), expected) << ref;
    }
    EXPECT_EQ(cell_column(nullptr, 7, 3, "x"), 4);
}

// Two rows inserted before row 3 of "Data".
TEST(FormulaShift, ReferencesKeepPointingAtTheSameCells) {
    struct Case { const char* home; const char* formula; const char* expected; };
    const Case cases[] = {
        {"Data", "B2+B3", "B2+B5"},
        {"Data", "$B$3*2", "$B$5*2"},
        {"Data", "SUM(B1:B10)", "SUM(B1:B12)"},           // a range across the insertion grows
        {"Data", "SUM(B4:C9)", "SUM(B6:C11)"},
        {"Data", "SUM(A:A)", "SUM(A:A)"},                   // whole columns do not move
        {"Data", "SUM(3:4)+SUM($1:$2)", "SUM(5:6)+SUM($1:$2)"},  // whole rows do
        {"Data", "IF(A3=\"B3\",\"x\"\"B3\",B3)", "IF(A5=\"B3\",\"x\"\"B3\",B5)"},  // string literals stay
        {"Other", "B3+Data!B3", "B3+Data!B5"},              // unqualified on another sheet: its own cells
        {"Other", "'Data'!B3", "Data!B5"},
        {"Other", "data!B3", "data!B5"},                    // sheet names compare ignoring case
        {"Other", "'My Data'!B3+Data2!B3", "'My Data'!B3+Data2!B3"},
        {"Data", "LOG10(B3)+ATAN2(A3,A4)", "LOG10(B5)+ATAN2(A5,A6)"},  // function names are no references
        {"Data", "Tasks[Value]+Tasks[[#This Row],[B3]]", "Tasks[Value]+Tasks[[#This Row],[B3]]"},
        {"Data", "[1]Data!B3+B3", "[1]Data!B3+B5"},         // another workbook
        {"Data", "#REF!+B3", "#REF!+B5"},
        {"Data", "Total*B3", "Total*B5"},                   // a defined name
        {"Data", "B1048575", "#REF!"},                      // pushed off the sheet
        {"Data", "SUM(B2:B1048576)", "SUM(B2:B1048576)"},   // a range to the last row keeps its end there
        {"Data", "SUM(B5:B1048575)", "SUM(B7:B1048576)"},
        {"Data", "SUM(4:1048576)", "SUM(6:1048576)"},
        {"Data", "SUM(B1048575:B1048576)", "SUM(#REF!)"},   // the whole range pushed off
        {"Data", "1.5E3+B3", "1.5E3+B5"},
        {"", "Data!$B$2:$B$6", "Data!$B$2:$B$8"},           // workbook names are always qualified
        {"", "B3", "B3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shift_formula_rows(c.formula, c.home, "Data", 3, 2), c.expected) << c.home << ": " << c.formula;
    }
}

TEST(FormulaShift, QuotedSheetNamesWithBlanksAndApostrophes) {
    EXPECT_EQ(shift_formula_rows("'Bob''s plan'!A3+'Bob''s plan'!A1", "X", "Bob's plan", 2, 1),
              "'Bob''s plan'!A4+'Bob''s plan'!A1");
    EXPECT_EQ(shift_area_list_rows("A1:B3 D5 E1", 2, 1), "A1:B4 D6 E1");
    // Validations and formats over whole columns below a header stay over them; an area
    // pushed off the sheet leaves the list.
    EXPECT_EQ(shift_area_list_rows("A2:A1048576 C3", 2, 1), "A3:A1048576 C4");
    EXPECT_EQ(shift_area_list_rows("B1048576 A1", 2, 1), "A1");
}

TEST(FormulaRename, QualifiedReferencesTakeTheNewName) {
    struct Case { const char* formula; const char* new_name; const char* expected; };
    const Case cases[] = {
        {"Data!A1+Data!B2:C3", "Plan", "Plan!A1+Plan!B2:C3"},
        {"'Data'!A1", "My plan", "'My plan'!A1"},
        {"Data!A1", "Bob's", "'Bob''s'!A1"},
        {"Data!A1", "AB12", "'AB12'!A1"},      // a name that reads as a cell
        {"Data!A1", "R1C1", "'R1C1'!A1"},
        {"Data!A1", "2024", "'2024'!A1"},
        {"A1+Database!A1+\"Data!A1\"", "Plan", "A1+Database!A1+\"Data!A1\""},
        {"SUM(Data!Total)+Other!Total", "Plan", "SUM(Plan!Total)+Other!Total"},  // names kept on one sheet
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rename_sheet_in_formula(c.formula, "Data", c.new_name), c.expected) << c.formula;
    }
}

TEST(FormulaTranslate, SharedFormulaCopiesMoveRelativeParts) {
    EXPECT_EQ(translate_formula("A1+$A$1+A$1+$A1", 2, 1), "B3+$A$1+B$1+$A3");
    EXPECT_EQ(translate_formula("SUM(A1:A3)", 1, 0), "SUM(A2:A4)");
    EXPECT_EQ(translate_formula("A1", -1, 0), "#REF!");
}

}  // namespace cell_ref_test
}  // namespace velvane::ooxml
