// The reading floor of the whole-process benchmark: inflates every XML part of a zip
// package and parses it with pugixml, and nothing more. bench/whole-process.sh times it
// beside the generation of a deck from the same workbook.
//
// Usage: velvane_inflate_parse PACKAGE
// Prints the parts, the bytes inflated and the elements parsed; exits 1 on a failure.

#include <pugixml.hpp>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

std::size_t count_elements(pugi::xml_node node) {
    std::size_t n = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) n += 1 + count_elements(child);
    }
    return n;
}

bool is_xml(std::string_view name) {
    return name.ends_with(".xml") || name.ends_with(".rels");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PACKAGE\n", argv[0]);
        return 2;
    }
    int error = 0;
    zip_t* za = zip_open(argv[1], ZIP_RDONLY, &error);
    if (!za) {
        std::fprintf(stderr, "%s: cannot be opened as a zip (error %d)\n", argv[1], error);
        return 1;
    }
    std::size_t parts = 0, bytes = 0, elements = 0;
    const zip_int64_t entries = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !is_xml(st.name)) continue;
        // pugixml takes the buffer over and frees it with the document.
        void* buffer = pugi::get_memory_allocation_function()(st.size ? st.size : 1);
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        const zip_int64_t got = f ? zip_fread(f, buffer, st.size) : -1;
        if (f) zip_fclose(f);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) {
            std::fprintf(stderr, "%s: %s cannot be inflated\n", argv[1], st.name);
            return 1;
        }
        pugi::xml_document doc;
        const pugi::xml_parse_result result = doc.load_buffer_inplace_own(buffer, st.size);
        if (!result) {
            std::fprintf(stderr, "%s: %s: %s\n", argv[1], st.name, result.description());
            return 1;
        }
        ++parts;
        bytes += st.size;
        elements += count_elements(doc);
    }
    zip_discard(za);
    std::printf("%zu parts, %zu bytes, %zu elements\n", parts, bytes, elements);
    return 0;
}
