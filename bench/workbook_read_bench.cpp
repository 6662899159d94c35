// Reading a 20-sheet, 100,000-cell workbook: opening the package, parsing every
// sheet and asking every cell for its value. The workbook is written here, in memory,
// so the benchmark needs nothing from outside.
#include "ooxml/package.h"
#include "ooxml/workbook.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using velvane::ooxml::Package;
using velvane::ooxml::WorkbookReader;

constexpr int kSheets = 20;
constexpr int kRows = 500;
constexpr int kColumns = 10;  // 20 x 500 x 10 = 100,000 cells

std::string column_name(int column) {
    std::string s;
    for (; column > 0; column = (column - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (column - 1) % 26));
    return s;
}

// A plan-like sheet: names and lanes as shared strings, dates with a date style,
// whole and real numbers, booleans and an error now and then.
std::string sheet_xml(int sheet) {
    std::string xml = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (int r = 1; r <= kRows; ++r) {
        const std::string row = std::to_string(r);
        xml += "<row r=\"" + row + "\">";
        for (int c = 1; c <= kColumns; ++c) {
            const std::string ref = column_name(c) + row;
            switch (c) {
                case 1: xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string((r + sheet) % 400) + "</v></c>"; break;
                case 2: xml += "<c r=\"" + ref + "\"><v>" + std::to_string(r % 90) + "</v></c>"; break;
                case 3:
                case 4: xml += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(45000 + r + c) + "</v></c>"; break;
                case 5: xml += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(r % 7) + "</v></c>"; break;
                case 6: xml += "<c r=\"" + ref + "\"><v>0." + std::to_string(r % 100) + "</v></c>"; break;
                case 7: xml += "<c r=\"" + ref + "\" t=\"b\"><v>" + std::to_string(r % 2) + "</v></c>"; break;
                case 8: xml += "<c r=\"" + ref + "\" s=\"2\"><f>C" + row + "+0.5</f><v>" + std::to_string(45000 + r) + ".5</v></c>"; break;
                case 9: xml += "<c r=\"" + ref + "\" t=\"str\"><f>A" + row + "</f><v>Lane " + std::to_string(r % 12) + "</v></c>"; break;
                default:
                    xml += r % 50 == 0 ? "<c r=\"" + ref + "\" t=\"e\"><v>#N/A</v></c>"
                                       : "<c r=\"" + ref + "\" s=\"3\"/>";
            }
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

std::string make_workbook() {
    Package pkg;
    pkg.set_display_name("bench.xlsx");
    pkg.set_default_content_type("xml", "application/xml");
    pkg.add_relationship("", velvane::ooxml::reltype::kOfficeDocument, "xl/workbook.xml");
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string sheets;
    for (int s = 1; s <= kSheets; ++s) {
        const std::string part = "worksheets/sheet" + std::to_string(s) + ".xml";
        const std::string id = pkg.add_relationship("xl/workbook.xml", rel + "worksheet", part);
        sheets += "<sheet name=\"Roadmap " + std::to_string(s) + "\" sheetId=\"" + std::to_string(s) + "\" r:id=\"" +
                  id + "\"/>";
        pkg.set_part("xl/" + part, sheet_xml(s));
    }
    std::string sst = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (int i = 0; i < 400; ++i) sst += "<si><t>Task number " + std::to_string(i) + "</t></si>";
    pkg.set_part("xl/sharedStrings.xml", sst + "</sst>");
    pkg.add_relationship("xl/workbook.xml", rel + "sharedStrings", "sharedStrings.xml");
    pkg.set_part("xl/styles.xml",
                 R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                 R"(<numFmts><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/></numFmts>)"
                 R"(<fills><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>)"
                 R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFFEB9C"/></patternFill></fill></fills>)"
                 R"(<cellXfs><xf numFmtId="0" fillId="0"/><xf numFmtId="164" fillId="0"/><xf numFmtId="22" fillId="0"/>)"
                 R"(<xf numFmtId="0" fillId="2"/></cellXfs></styleSheet>)");
    pkg.add_relationship("xl/workbook.xml", rel + "styles", "styles.xml");
    pkg.set_part("xl/workbook.xml",
                 R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                 R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)" +
                     sheets + "</sheets></workbook>");
    return pkg.to_bytes();
}

const std::string& workbook_bytes() {
    static const std::string bytes = make_workbook();
    return bytes;
}

// Open the package, parse all sheets and read every cell once.
void BM_ReadWholeWorkbook(benchmark::State& state) {
    const std::string& bytes = workbook_bytes();
    for (auto _ : state) {
        const WorkbookReader wb = WorkbookReader::from_package(Package::from_bytes(bytes, "bench.xlsx"));
        std::size_t non_empty = 0;
        for (std::size_t s = 0; s < wb.sheet_names().size(); ++s) {
            const auto& ws = wb.sheet_at(s);
            for (int r = 1; r <= ws.last_row(); ++r) {
                for (int c = 1; c <= ws.last_column(); ++c) {
                    non_empty += !velvane::ooxml::is_empty(ws.value(r, c));
                }
            }
        }
        benchmark::DoNotOptimize(non_empty);
    }
    state.SetItemsProcessed(state.iterations() * kSheets * kRows * kColumns);
    state.counters["cells/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSheets * kRows * kColumns,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadWholeWorkbook)->Unit(benchmark::kMillisecond);

// Cell look-ups alone, on sheets already parsed, as the task sheet readers do them
// over and over.
void BM_CellLookups(benchmark::State& state) {
    const WorkbookReader wb = WorkbookReader::from_package(Package::from_bytes(workbook_bytes(), "bench.xlsx"));
    const auto& ws = wb.sheet_at(7);
    int r = 1;
    for (auto _ : state) {
        for (int c = 1; c <= kColumns; ++c) benchmark::DoNotOptimize(ws.value(r, c));
        benchmark::DoNotOptimize(ws.fill(r, kColumns));
        r = r % kRows + 1;
    }
    state.SetItemsProcessed(state.iterations() * kColumns);
}
BENCHMARK(BM_CellLookups);

}  // namespace
