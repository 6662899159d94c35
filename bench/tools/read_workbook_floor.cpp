// The floor of the reading benchmark (bench/reading.sh): inflates a workbook's sheet
// parts and shared strings with libzip, each into a buffer of the part's size, parses
// each in place with pugixml and counts its cells, and nothing more.
//
// Usage: velvane_read_workbook_floor WORKBOOK   prints "cells <n>", the <c> elements
// Exits 1 when the package or a part cannot be read.

#include <pugixml.hpp>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

std::size_t count_cells(pugi::xml_node sheet_data) {
    std::size_t n = 0;
    for (pugi::xml_node row : sheet_data.children("row")) {
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) n += std::strcmp(c.name(), "c") == 0;
    }
    return n;
}

bool wanted(std::string_view name) {
    return (name.starts_with("xl/worksheets/") && name.ends_with(".xml")) || name == "xl/sharedStrings.xml";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velvane_read_workbook_floor WORKBOOK\n");
        return 2;
    }
    int error = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> zip(zip_open(argv[1], ZIP_RDONLY, &error), zip_discard);
    if (!zip) {
        std::fprintf(stderr, "%s: cannot be opened as a zip package\n", argv[1]);
        return 1;
    }
    std::size_t cells = 0;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(zip.get(), index, 0);
        zip_stat_t st;
        if (!name || !wanted(name) || zip_stat_index(zip.get(), index, 0, &st) != 0) continue;
        const auto size = static_cast<std::size_t>(st.size);
        char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size));
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip.get(), index, 0), zip_fclose);
        if (!buffer || !file || zip_fread(file.get(), buffer, size) != static_cast<zip_int64_t>(size)) {
            std::fprintf(stderr, "%s: %s: cannot be inflated\n", argv[1], name);
            return 1;
        }
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace_own(buffer, size)) {
            std::fprintf(stderr, "%s: %s: malformed XML\n", argv[1], name);
            return 1;
        }
        cells += count_cells(doc.document_element().child("sheetData"));
    }
    std::printf("cells %zu\n", cells);
    return 0;
}
