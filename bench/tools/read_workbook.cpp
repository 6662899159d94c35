// The reader side of the reading benchmark (bench/reading.sh): opens a workbook with the
// workbook reader and asks every cell of every worksheet for its value and fill, as the
// generation reads its data sheets.
//
// Usage: velvane_read_workbook WORKBOOK      prints "cells <n>", the cells holding a value
//        velvane_read_workbook --baseline    does nothing: the memory of an empty run
// Exits 1 with the error text when the workbook cannot be read.

#include "ooxml/error.h"
#include "ooxml/workbook.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velvane_read_workbook WORKBOOK | --baseline\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--baseline") == 0) return 0;
    try {
        const auto wb = velvane::ooxml::WorkbookReader::open(argv[1]);
        std::size_t cells = 0;
        std::size_t filled = 0;
        for (const std::string& name : wb.worksheet_names()) {
            const velvane::ooxml::WorksheetReader& ws = *wb.sheet(name);
            for (int r = 1; r <= ws.last_row(); ++r) {
                for (int c = 1; c <= ws.last_column(); ++c) {
                    cells += !velvane::ooxml::is_empty(ws.value(r, c));
                    filled += !ws.fill(r, c).pattern_type.empty();
                }
            }
        }
        std::printf("cells %zu (%zu with a fill)\n", cells, filled);
    } catch (const velvane::ooxml::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
