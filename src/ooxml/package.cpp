#include "ooxml/package.h"

#include "ooxml/error.h"
#include "ooxml/part_deflater_impl.h"
#include "ooxml/xml.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

namespace velvane::ooxml {

namespace {

constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string normalize_name(std::string_view name) {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    return std::string(name);
}

std::string extension_of(std::string_view part) {
    const auto slash = part.rfind('/');
    const auto dot = part.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return lower(part.substr(dot + 1));
}

// True for an element of the namespace. Writers may give a package's namespaces a
// prefix ("ns0:Types", "ns0:Relationship"): the namespace and the local name decide,
// not the name as written.
bool in_namespace(const pugi::xml_node& n, std::string_view ns) {
    return n.type() == pugi::node_element && element_namespace(n) == ns;
}

// The relationship elements of a relationships part.
std::vector<pugi::xml_node> relationship_elements(pugi::xml_node root) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : root.children()) {
        if (in_namespace(n, kRelationshipsNs) && has_local_name(n, "Relationship")) out.push_back(n);
    }
    return out;
}

struct ZipCloser {
    void operator()(zip_t* z) const { if (z) zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { if (f) zip_fclose(f); }
};

std::string size_text(std::uint64_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Writing a zip: the entries' local headers and bytes, then the central directory and
// its end, in the ZIP64 forms where a size, an offset or the count of entries does not
// fit the classic fields.
constexpr std::uint16_t kMethodStore = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kMax16 = 0xFFFFu;
constexpr std::uint16_t kUtf8Name = 1u << 11;
// Made on Unix by zip 6.3, the entries regular files that all may read and write: as
// unzip and the file managers restore them.
constexpr std::uint16_t kMadeByUnix = (3u << 8) | 63u;
constexpr std::uint32_t kRegularFileReadWrite = 0100666u << 16;

// The time of the entries, as MS-DOS stores it: local time, to two seconds.
struct ZipTime {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

ZipTime zip_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    if (tm.tm_year < 80) return {0, (1 << 5) | 1};  // 1980-01-01, the first day it can hold
    return {static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2)),
            static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday)};
}

// The bytes of a zip passed on in pieces of about a megabyte.
class ZipOut {
public:
    explicit ZipOut(const std::function<void(std::string_view)>& piece) : piece_(piece) { buffer_.reserve(kPiece); }
    void add(std::string_view bytes) {
        if (buffer_.size() + bytes.size() > kPiece) flush();
        if (bytes.size() >= kPiece) {
            piece_(bytes);
            return;
        }
        buffer_.append(bytes);
    }
    void u16(std::uint32_t v) {
        const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
        add({b, 2});
    }
    void u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v & kMax32));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void flush() {
        if (!buffer_.empty()) piece_(buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    const std::function<void(std::string_view)>& piece_;
    std::string buffer_;
};

struct ZipHeader {
    const std::string& name;
    std::uint16_t method;
    std::uint32_t crc;
    std::uint64_t size;
    std::uint64_t comp_size;
    std::uint64_t offset;
    ZipTime stamp;
};

bool sizes_need_zip64(std::uint64_t size, std::uint64_t comp_size) { return size >= kMax32 || comp_size >= kMax32; }
bool entry_needs_zip64(std::uint64_t size, std::uint64_t comp_size, std::uint64_t offset) {
    return sizes_need_zip64(size, comp_size) || offset >= kMax32;
}

std::uint64_t local_header_size(const std::string& name, std::uint64_t size, std::uint64_t comp_size) {
    return 30 + name.size() + (sizes_need_zip64(size, comp_size) ? 20 : 0);
}
std::uint64_t central_header_size(const std::string& name, std::uint64_t size, std::uint64_t comp_size,
                                  std::uint64_t offset) {
    return 46 + name.size() + (entry_needs_zip64(size, comp_size, offset) ? 28 : 0);
}
bool directory_needs_zip64(std::size_t entries, std::uint64_t offset, std::uint64_t size) {
    return entries >= kMax16 || offset >= kMax32 || size >= kMax32;
}
std::uint64_t end_records_size(std::size_t entries, std::uint64_t offset, std::uint64_t size) {
    return 22 + (directory_needs_zip64(entries, offset, size) ? 56 + 20 : 0);
}

std::uint16_t name_flags(const std::string& name) {
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? 0 : kUtf8Name;
}

// The fields both headers of an entry hold alike: from the version needed to extract
// to the length of the name.
void write_entry_fields(ZipOut& out, const ZipHeader& h, bool zip64) {
    out.u16(zip64 ? 45 : 20);
    out.u16(name_flags(h.name));
    out.u16(h.method);
    out.u16(h.stamp.time);
    out.u16(h.stamp.date);
    out.u32(h.crc);
    out.u32(zip64 ? kMax32 : static_cast<std::uint32_t>(h.comp_size));
    out.u32(zip64 ? kMax32 : static_cast<std::uint32_t>(h.size));
    out.u16(static_cast<std::uint32_t>(h.name.size()));
}

// The ZIP64 extra field: the sizes, and in the central directory the offset too.
void write_zip64_extra(ZipOut& out, const ZipHeader& h, bool with_offset) {
    out.u16(1);
    out.u16(with_offset ? 24 : 16);
    out.u64(h.size);
    out.u64(h.comp_size);
    if (with_offset) out.u64(h.offset);
}

void write_local_header(ZipOut& out, const ZipHeader& h) {
    const bool zip64 = sizes_need_zip64(h.size, h.comp_size);
    out.u32(0x04034b50);
    write_entry_fields(out, h, zip64);
    out.u16(zip64 ? 20 : 0);
    out.add(h.name);
    if (zip64) write_zip64_extra(out, h, false);
}

void write_central_header(ZipOut& out, const ZipHeader& h) {
    const bool zip64 = entry_needs_zip64(h.size, h.comp_size, h.offset);
    out.u32(0x02014b50);
    out.u16(kMadeByUnix);
    write_entry_fields(out, h, zip64);
    out.u16(zip64 ? 28 : 0);
    out.u16(0);  // comment
    out.u16(0);  // disk
    out.u16(0);  // internal attributes
    out.u32(kRegularFileReadWrite);
    out.u32(zip64 ? kMax32 : static_cast<std::uint32_t>(h.offset));
    out.add(h.name);
    if (zip64) write_zip64_extra(out, h, true);
}

void write_end_records(ZipOut& out, std::size_t entries, std::uint64_t offset, std::uint64_t size) {
    const bool zip64 = directory_needs_zip64(entries, offset, size);
    if (zip64) {
        out.u32(0x06064b50);
        out.u64(44);
        out.u16(kMadeByUnix);
        out.u16(45);
        out.u32(0);
        out.u32(0);
        out.u64(entries);
        out.u64(entries);
        out.u64(size);
        out.u64(offset);
        out.u32(0x07064b50);
        out.u32(0);
        out.u64(offset + size);
        out.u32(1);
    }
    out.u32(0x06054b50);
    out.u16(0);
    out.u16(0);
    out.u16(zip64 ? kMax16 : static_cast<std::uint32_t>(entries));
    out.u16(zip64 ? kMax16 : static_cast<std::uint32_t>(entries));
    out.u32(zip64 ? kMax32 : static_cast<std::uint32_t>(size));
    out.u32(zip64 ? kMax32 : static_cast<std::uint32_t>(offset));
    out.u16(0);
}

// Where an entry's compressed bytes stand in the archive, as its central directory and
// local header place them.
struct EntrySpan {
    std::uint64_t header = 0;     // the local header
    std::uint64_t data = 0;       // the compressed bytes
    std::uint64_t comp_size = 0;
    std::uint64_t end() const { return data + comp_size; }
};

std::uint64_t read_le(std::string_view b, std::uint64_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::uint64_t>(i)]);
    return v;
}

// The central directory of a zip read for where its entries stand, in its order (the
// order libzip indexes them by), and where the directory begins; nullopt when it cannot
// be read so. libzip trusts a stated compressed size until it reads that far, and copies
// of entries may overlap: the spans let both be refused before anything is read.
// An entry's name as the directory holds it: as stored, and the UTF-8 name of an Info-ZIP
// Unicode Path extra field (0x7075) made for that stored name, which readers take
// instead ("" when there is none).
struct EntryName {
    std::string_view stored;
    std::string_view unicode;
    bool is(std::string_view name) const { return name == stored || (!unicode.empty() && name == unicode); }
};

struct CentralDirectory {
    std::uint64_t offset = 0;
    std::vector<EntrySpan> spans;
    std::vector<EntryName> names;
};

std::optional<CentralDirectory> read_central_directory(std::string_view b) {
    constexpr std::uint64_t kEnd = 22;
    if (b.size() < kEnd) return std::nullopt;
    // The end record is the last of its signature within the reach of its comment.
    const std::uint64_t lowest = b.size() > kEnd + 0xFFFF ? b.size() - kEnd - 0xFFFF : 0;
    std::uint64_t end = b.size() - kEnd + 1;
    do {
        --end;
    } while (end > lowest && b.substr(end, 4) != std::string_view("PK\x05\x06", 4));
    if (b.substr(end, 4) != std::string_view("PK\x05\x06", 4)) return std::nullopt;
    std::uint64_t count = read_le(b, end + 10, 2);
    std::uint64_t size = read_le(b, end + 12, 4);
    std::uint64_t offset = read_le(b, end + 16, 4);
    if ((count == kMax16 || size == kMax32 || offset == kMax32) && end >= 20 &&
        b.substr(end - 20, 4) == std::string_view("PK\x06\x07", 4)) {
        const std::uint64_t at = read_le(b, end - 20 + 8, 8);
        if (at > b.size() || b.size() - at < 56 || b.substr(at, 4) != std::string_view("PK\x06\x06", 4)) return std::nullopt;
        count = read_le(b, at + 32, 8);
        size = read_le(b, at + 40, 8);
        offset = read_le(b, at + 48, 8);
    }
    if (offset > b.size() || size > b.size() - offset || count > size / 46) return std::nullopt;
    CentralDirectory out;
    out.offset = offset;
    out.spans.reserve(static_cast<std::size_t>(count));
    out.names.reserve(static_cast<std::size_t>(count));
    std::uint64_t at = offset;
    const std::uint64_t directory_end = offset + size;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (directory_end - at < 46 || b.substr(at, 4) != std::string_view("PK\x01\x02", 4)) return std::nullopt;
        std::uint64_t comp_size = read_le(b, at + 20, 4);
        const std::uint64_t size_field = read_le(b, at + 24, 4);
        const std::uint64_t name_length = read_le(b, at + 28, 2);
        const std::uint64_t extra_length = read_le(b, at + 30, 2);
        const std::uint64_t comment_length = read_le(b, at + 32, 2);
        std::uint64_t header = read_le(b, at + 42, 4);
        const std::uint64_t length = 46 + name_length + extra_length + comment_length;
        if (directory_end - at < length) return std::nullopt;
        EntryName name{b.substr(at + 46, name_length), {}};
        bool zip64_read = false;
        bool unicode_read = false;
        for (std::uint64_t x = at + 46 + name_length, x_end = x + extra_length; x_end - x >= 4;) {
            const std::uint64_t id = read_le(b, x, 2);
            const std::uint64_t field_length = read_le(b, x + 2, 2);
            if (x_end - x - 4 < field_length) return std::nullopt;
            if (id == 0x7075 && !unicode_read) {
                // Version 1, the CRC-32 of the stored name, the name in UTF-8.
                unicode_read = true;
                const std::string_view stored = name.stored;
                if (field_length > 5 && b[x + 4] == 1 &&
                    read_le(b, x + 5, 4) == crc32_z(0, reinterpret_cast<const Bytef*>(stored.data()), stored.size())) {
                    name.unicode = b.substr(x + 9, field_length - 5);
                }
            }
            // The ZIP64 extra field holds, in order, the fields that did not fit.
            if (id == 1 && !zip64_read) {
                zip64_read = true;
                std::uint64_t f = x + 4;
                const std::uint64_t f_end = f + field_length;
                const auto next = [&](std::uint64_t& v) {
                    if (f_end - f < 8) return false;
                    v = read_le(b, f, 8);
                    f += 8;
                    return true;
                };
                std::uint64_t ignored = 0;
                if (size_field == kMax32 && !next(ignored)) return std::nullopt;
                if (comp_size == kMax32 && !next(comp_size)) return std::nullopt;
                if (header == kMax32 && !next(header)) return std::nullopt;
            }
            x += 4 + field_length;
        }
        if (header > offset || offset - header < 30 || b.substr(header, 4) != std::string_view("PK\x03\x04", 4)) {
            return std::nullopt;
        }
        const std::uint64_t data = header + 30 + read_le(b, header + 26, 2) + read_le(b, header + 28, 2);
        out.spans.push_back({header, data, comp_size});
        out.names.push_back(name);
        at += length;
    }
    return out;
}

}  // namespace

// A part as the package holds it: inflated on first use, or set by a caller.
struct StoredPart {
    std::string bytes;
    bool inflated = true;        // false while the bytes are still compressed in the zip
    zip_uint64_t index = 0;      // the entry in the zip, while not inflated or `original`
    // The part is the zip's entry as read, never replaced: a save copies the entry's
    // compressed bytes as they are.
    bool original = false;
    // Set deflated (a finished slide): saved as it is, inflated from here when read.
    std::shared_ptr<const DeflatedPart> deflated{};
    // A relationships part added to: kept parsed with the number of its next "rId<n>", so
    // that adding a relationship costs the same however many the part holds. `bytes` are
    // written from the document when next read (`relations_written` false until then);
    // replacing the part drops it.
    std::unique_ptr<pugi::xml_document> relations{};
    int next_relation = 1;
    bool relations_written = true;
};

struct Package::Impl {
    std::string display_name = "package";
    std::vector<std::string> order;
    // Parts are inflated when first asked for, from const accessors too, and the reader
    // may ask from several threads: `inflating` guards the zip and the bytes counted.
    mutable std::unordered_map<std::string, StoredPart> parts;  // name -> part
    std::unordered_map<std::string, std::string> folded;       // lower(name) -> name
    std::map<std::string, std::string> defaults;               // lower(extension) -> type
    std::vector<std::pair<std::string, std::string>> overrides;  // part -> type, in order
    // lower(part) -> its place in `overrides`; the first, should a package read list a
    // part twice under two spellings.
    std::unordered_map<std::string, std::size_t> override_at;
    bool content_types_dirty = true;

    // The archive the parts not yet inflated are read from.
    std::string zip_bytes;
    std::unique_ptr<zip_t, ZipCloser> zip;
    // Where each entry's compressed bytes stand in `zip_bytes`, by the zip's index:
    // within the archive, and no two overlapping.
    std::vector<EntrySpan> spans;
    ReadLimits limits;
    mutable std::mutex inflating;
    mutable std::uint64_t inflated_total = 0;

    // The stored part of a name (letter case ignored), not inflated; end() when none.
    std::unordered_map<std::string, StoredPart>::iterator entry(std::string_view name) const {
        const std::string key = normalize_name(name);
        auto it = parts.find(key);
        if (it != parts.end()) return it;
        auto f = folded.find(lower(key));
        return f == folded.end() ? parts.end() : parts.find(f->second);
    }
    // The bytes of a part, inflated now when needed; nullptr when there is no such part.
    const std::string* find(std::string_view name) const {
        const auto it = entry(name);
        return it == parts.end() ? nullptr : &loaded(it->first, it->second);
    }
    std::string actual_name(std::string_view name) const {
        const std::string key = normalize_name(name);
        if (parts.count(key)) return key;
        if (auto f = folded.find(lower(key)); f != folded.end()) return f->second;
        return key;
    }

    // True when the entry of an original part can be copied into a new zip as it is
    // compressed: stored or deflated (what every reader of these files reads), and not
    // encrypted. Others are inflated and deflated again.
    bool copyable(const StoredPart& part) const {
        if (!part.original || !zip) return false;
        zip_stat_t st;
        zip_stat_init(&st);
        {
            std::lock_guard lock(inflating);
            if (zip_stat_index(zip.get(), part.index, 0, &st) != 0) return false;
        }
        const bool stored_or_deflated = (st.valid & ZIP_STAT_COMP_METHOD) &&
                                        (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE);
        const bool plain = !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE;
        return stored_or_deflated && plain;
    }

    // The part's bytes, inflated now when they are still in the zip, and kept.
    const std::string& loaded(const std::string& name, StoredPart& part) const {
        std::lock_guard lock(inflating);
        if (part.relations && !part.relations_written) {
            part.bytes = serialize_xml(*part.relations);
            part.relations_written = true;
        }
        if (part.inflated) return part.bytes;
        std::string bytes;
        if (part.deflated) {
            bytes = inflate_part(*part.deflated, display_name + ": " + name);
        } else {
            inflated_total += inflate(name, part.index, bytes);
        }
        part.bytes = std::move(bytes);
        part.inflated = true;
        return part.bytes;
    }

    // Inflates an entry into `out` (a std::string or a XmlBuffer), which is made the
    // declared size at once and read into directly. Declared sizes are checked first,
    // and the bytes counted while inflating, since declared sizes lie; the caller holds
    // `inflating`. Returns the bytes inflated.
    template <class Buffer>
    std::uint64_t inflate(const std::string& name, zip_uint64_t index, Buffer& out) const {
        const std::string where = display_name + ": " + name;
        auto too_large = [&] { return Error(where + ": the part is larger than " + size_text(limits.max_part_bytes)); };
        try {
            zip_stat_t st;
            zip_stat_init(&st);
            const bool declared = zip_stat_index(zip.get(), index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
            if (declared && st.size > limits.max_part_bytes) throw too_large();
            std::unique_ptr<zip_file_t, ZipFileCloser> zf(zip_fopen_index(zip.get(), index, 0));
            if (!zf) throw Error(where + ": the part cannot be read (damaged or encrypted)");
            constexpr std::size_t kStep = 64 * 1024;
            std::size_t size = 0;
            // Deflate packs at most 1,032 bytes into one: a part is not given room beyond
            // what its compressed bytes can hold, whatever size it states.
            std::uint64_t room = declared ? st.size : kStep;
            if (declared && (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size < (std::uint64_t{1} << 40)) {
                room = std::min<std::uint64_t>(room, st.comp_size * 1032 + kStep);
            }
            out.resize(static_cast<std::size_t>(room));
            for (;;) {
                // A full buffer is read past through a small one, so that a declared size
                // that is right costs no growing.
                char spare[4096];
                const bool full = size == out.size();
                char* into = full ? spare : out.data() + size;
                const zip_int64_t got = zip_fread(zf.get(), into, full ? sizeof spare : out.size() - size);
                if (got < 0) throw Error(where + ": the part is damaged or truncated");
                if (got == 0) break;
                const auto n = static_cast<std::size_t>(got);
                if (size + n > limits.max_part_bytes) throw too_large();
                if (inflated_total + size + n > limits.max_total_bytes) {
                    throw Error(display_name + ": the package unpacks to more than " +
                                size_text(limits.max_total_bytes));
                }
                if (full) {
                    out.resize(std::min<std::uint64_t>(size + std::max(size / 2, kStep), limits.max_part_bytes));
                    std::memcpy(out.data() + size, spare, n);
                }
                size += n;
            }
            out.resize(size);
            return size;
        } catch (const std::bad_alloc&) {
            throw out_of_memory(where, "read the part");
        }
    }

    // Refuses an entry whose compressed bytes run past the archive's entries or into the
    // next entry, or overlap another's: a stated size is not trusted.
    void check_spans(std::uint64_t directory_offset) const {
        std::vector<std::size_t> by_place(spans.size());
        for (std::size_t i = 0; i < by_place.size(); ++i) by_place[i] = i;
        std::sort(by_place.begin(), by_place.end(),
                  [&](std::size_t a, std::size_t b) { return std::pair(spans[a].header, a) < std::pair(spans[b].header, b); });
        const auto damaged = [&](std::size_t i, const std::string& why) {
            const char* name = zip_get_name(zip.get(), i, ZIP_FL_ENC_GUESS);
            return Error(display_name + ": " + normalize_name(name ? name : "?") +
                         ": the zip package is damaged (" + why + ")");
        };
        for (std::size_t k = 0; k < by_place.size(); ++k) {
            const EntrySpan& span = spans[by_place[k]];
            const bool last = k + 1 == by_place.size();
            const std::uint64_t limit = last ? directory_offset : spans[by_place[k + 1]].header;
            if (!last && limit < span.data) {
                const char* other = zip_get_name(zip.get(), by_place[k + 1], ZIP_FL_ENC_GUESS);
                throw damaged(by_place[k], std::string("its bytes overlap those of ") + normalize_name(other ? other : "?"));
            }
            if (span.data > limit || span.comp_size > limit - span.data) {
                throw damaged(by_place[k], "its stated compressed size of " + std::to_string(span.comp_size) +
                                               " bytes runs past " + (last ? "the archive's entries" : "the next entry"));
            }
        }
    }

    void load_content_types(const std::string& bytes) {
        auto doc = parse_xml(bytes, display_name + ": " + std::string(kContentTypesPart));
        pugi::xml_node types = doc->document_element();
        if (!in_namespace(types, kContentTypesNs) || !has_local_name(types, "Types")) {
            throw Error(display_name + ": " + std::string(kContentTypesPart) + ": the root element is not Types");
        }
        for (pugi::xml_node n : types.children()) {
            if (!in_namespace(n, kContentTypesNs)) continue;
            std::string_view el = local_name(n);
            if (el == "Default") {
                defaults[lower(n.attribute("Extension").value())] = n.attribute("ContentType").value();
            } else if (el == "Override") {
                overrides.emplace_back(normalize_name(n.attribute("PartName").value()),
                                       n.attribute("ContentType").value());
            }
        }
        index_overrides();
        content_types_dirty = false;
    }

    void index_overrides() {
        override_at.clear();
        for (std::size_t i = 0; i < overrides.size(); ++i) override_at.emplace(lower(overrides[i].first), i);
    }

    std::string content_types_xml() const {
        pugi::xml_document doc;
        pugi::xml_node types = doc.append_child("Types");
        types.append_attribute("xmlns") = std::string(kContentTypesNs).c_str();
        for (const auto& [ext, type] : defaults) {
            pugi::xml_node d = types.append_child("Default");
            d.append_attribute("Extension") = ext.c_str();
            d.append_attribute("ContentType") = type.c_str();
        }
        for (const auto& [part, type] : overrides) {
            pugi::xml_node o = types.append_child("Override");
            o.append_attribute("PartName") = ("/" + part).c_str();
            o.append_attribute("ContentType") = type.c_str();
        }
        return serialize_xml(doc);
    }
};

Package::Package() : impl_(std::make_unique<Impl>()) {}
Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;
Package::~Package() = default;

Package Package::open(const std::filesystem::path& file, const ReadLimits& limits) {
    const std::string name = file.filename().string();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) throw Error(name + ": the file does not exist");
    return telling_out_of_memory(name, "read the file",
                                 [&] { return read_zip(read_file(file, limits.max_total_bytes), name, limits); });
}

Package Package::from_bytes(std::string_view zip_bytes, std::string display_name, const ReadLimits& limits) {
    const std::string name = display_name;
    return telling_out_of_memory(name, "read the file",
                                 [&] { return read_zip(std::string(zip_bytes), std::move(display_name), limits); });
}

Package Package::read_zip(std::string zip_bytes, std::string display_name, const ReadLimits& limits) {
    Package pkg;
    Impl& im = *pkg.impl_;
    im.display_name = std::move(display_name);
    im.limits = limits;
    im.zip_bytes = std::move(zip_bytes);
    const std::string& file = im.display_name;
    const std::string_view bytes = im.zip_bytes;
    // libzip takes no bytes at all for an empty archive; a workbook cannot be empty.
    if (bytes.empty()) throw Error(file + ": the file is empty");

    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!src) {
        zip_error_fini(&err);
        throw Error(file + ": cannot be read");
    }
    // No consistency check: producers differ harmlessly between the local and central
    // headers (times, extra fields, version needed). Our own checks follow: names given
    // twice, the caps, and the checksum of every part as it is inflated.
    im.zip.reset(zip_open_from_source(src, ZIP_RDONLY, &err));
    if (!im.zip) {
        zip_source_free(src);
        const int code = zip_error_code_zip(&err);
        zip_error_fini(&err);
        // A zip that lost its end (a cut-off download or copy) still starts like one.
        const bool zip_start = bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
        if (code == ZIP_ER_INCONS || (code == ZIP_ER_NOZIP && zip_start)) {
            throw Error(file + ": the zip package is damaged or truncated");
        }
        // Password-protected Office files and the old binary formats are compound files.
        if (code == ZIP_ER_NOZIP && bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
            throw Error(file + ": is password-protected or in an old binary format (.xls, .ppt), "
                               "not an Office Open XML package");
        }
        if (code == ZIP_ER_NOZIP) throw Error(file + ": is not an Office Open XML file (not a zip package)");
        throw Error(file + ": cannot be opened as a zip package");
    }
    zip_error_fini(&err);

    const zip_int64_t count = zip_get_num_entries(im.zip.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.max_parts) {
        throw Error(file + ": holds too many parts (more than " + std::to_string(limits.max_parts) + ")");
    }
    // Parts are inflated when first asked for; what they declare is checked now.
    std::optional<CentralDirectory> directory = read_central_directory(bytes);
    if (!directory || directory->spans.size() != static_cast<std::uint64_t>(count)) {
        throw Error(file + ": the zip package is damaged or truncated");
    }
    im.spans = std::move(directory->spans);
    im.check_spans(directory->offset);
    std::uint64_t declared_total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw_name = zip_get_name(im.zip.get(), index, ZIP_FL_ENC_GUESS);
        if (!raw_name) throw Error(file + ": the zip directory is damaged");
        // The directory read for the spans must be the one libzip reads. libzip gives an
        // entry the name of its Unicode Path field, even as "raw", when the field is made
        // for the name stored.
        const char* stored_name = zip_get_name(im.zip.get(), index, ZIP_FL_ENC_RAW);
        if (!stored_name || !directory->names[index].is(stored_name)) {
            throw Error(file + ": the zip package is damaged or truncated");
        }
        std::string part_name = normalize_name(raw_name);
        if (part_name.empty() || part_name.back() == '/') continue;  // folder entries
        const std::string key = lower(part_name);
        if (im.folded.count(key)) throw Error(file + ": " + part_name + ": the part is named twice");
        zip_stat_t st;
        zip_stat_init(&st);
        const bool stated = zip_stat_index(im.zip.get(), index, 0, &st) == 0;
        if (stated && (st.valid & ZIP_STAT_COMP_SIZE) && st.comp_size != im.spans[index].comp_size) {
            throw Error(file + ": the zip package is damaged or truncated");
        }
        if (stated && (st.valid & ZIP_STAT_SIZE)) {
            declared_total += std::min<std::uint64_t>(st.size, limits.max_total_bytes + 1);
            if (declared_total > limits.max_total_bytes) {
                throw Error(file + ": the package unpacks to more than " + size_text(limits.max_total_bytes));
            }
        }
        im.folded.emplace(key, part_name);
        im.order.push_back(part_name);
        im.parts.emplace(std::move(part_name), StoredPart{{}, false, index, true});
    }

    const std::string* types = im.find(kContentTypesPart);
    if (!types) throw Error(file + ": is not an Office Open XML package ([Content_Types].xml is missing)");
    im.load_content_types(*types);
    return pkg;
}

const std::string& Package::display_name() const { return impl_->display_name; }
void Package::set_display_name(std::string name) { impl_->display_name = std::move(name); }
std::string Package::where(std::string_view part) const {
    return impl_->display_name + ": " + normalize_name(part);
}

std::vector<std::string> Package::part_names() const {
    std::vector<std::string> names;
    names.reserve(impl_->order.size());
    for (const auto& n : impl_->order) {
        if (n != kContentTypesPart) names.push_back(n);
    }
    return names;
}

bool Package::has_part(std::string_view name) const { return impl_->entry(name) != impl_->parts.end(); }

const std::string& Package::part(std::string_view name) const {
    if (const std::string* bytes = impl_->find(name)) return *bytes;
    throw Error(where(name) + ": the part is missing");
}

void Package::set_part(std::string_view name, std::string bytes, std::string_view content_type) {
    Impl& im = *impl_;
    const std::string actual = im.actual_name(name);
    if (actual == kContentTypesPart) throw Error(where(name) + ": content types are set through the package");
    auto it = im.parts.find(actual);
    if (it == im.parts.end()) {
        im.order.push_back(actual);
        im.folded.emplace(lower(actual), actual);
        im.parts.emplace(actual, StoredPart{std::move(bytes)});
    } else {
        it->second = StoredPart{std::move(bytes)};
    }
    if (!content_type.empty()) set_override_content_type(actual, content_type);
}

void Package::set_deflated_part(std::string_view name, DeflatedPart part, std::string_view content_type) {
    set_deflated_part(name, std::make_shared<const DeflatedPart>(std::move(part)), content_type);
}

void Package::set_deflated_part(std::string_view name, std::shared_ptr<const DeflatedPart> part,
                                std::string_view content_type) {
    set_part(name, std::string(), content_type);
    StoredPart& stored = impl_->parts.at(impl_->actual_name(name));
    stored.inflated = false;
    stored.deflated = std::move(part);
}

void Package::remove_part(std::string_view name) {
    Impl& im = *impl_;
    const std::string actual = im.actual_name(name);
    if (!im.parts.erase(actual)) return;
    const std::string key = lower(actual);
    im.folded.erase(key);
    im.order.erase(std::remove(im.order.begin(), im.order.end(), actual), im.order.end());
    if (!im.override_at.count(key)) return;
    auto& ov = im.overrides;
    ov.erase(std::remove_if(ov.begin(), ov.end(), [&](const auto& o) { return lower(o.first) == key; }), ov.end());
    im.index_overrides();
    im.content_types_dirty = true;
}

std::unique_ptr<pugi::xml_document> Package::xml(std::string_view name) const {
    const Impl& im = *impl_;
    const auto it = im.entry(name);
    if (it == im.parts.end()) throw Error(where(name) + ": the part is missing");
    {
        std::unique_lock lock(im.inflating);
        if (!it->second.inflated && !it->second.deflated) {
            XmlBuffer buffer;
            im.inflate(it->first, it->second.index, buffer);
            lock.unlock();
            return parse_xml(std::move(buffer), where(name));
        }
    }
    return parse_xml(im.loaded(it->first, it->second), where(name));
}

std::string_view Package::read_once(std::string_view name, std::string& scratch) const {
    const Impl& im = *impl_;
    const auto it = im.entry(name);
    if (it == im.parts.end()) throw Error(where(name) + ": the part is missing");
    if (it->second.inflated || it->second.deflated) return im.loaded(it->first, it->second);
    std::lock_guard lock(im.inflating);
    im.inflate(it->first, it->second.index, scratch);
    return scratch;
}

void Package::set_xml(std::string_view name, const pugi::xml_document& doc, std::string_view content_type) {
    set_part(name, serialize_xml(doc), content_type);
}

std::string Package::content_type(std::string_view part) const {
    const Impl& im = *impl_;
    if (auto it = im.override_at.find(lower(normalize_name(part))); it != im.override_at.end()) {
        return im.overrides[it->second].second;
    }
    if (auto it = im.defaults.find(extension_of(part)); it != im.defaults.end()) return it->second;
    return {};
}

void Package::set_default_content_type(std::string_view extension, std::string_view type) {
    auto& slot = impl_->defaults[lower(extension)];
    if (slot != type) {
        slot = std::string(type);
        impl_->content_types_dirty = true;
    }
}

void Package::set_override_content_type(std::string_view part, std::string_view type) {
    Impl& im = *impl_;
    std::string name = normalize_name(part);
    const auto [it, added] = im.override_at.emplace(lower(name), im.overrides.size());
    if (added) {
        im.overrides.emplace_back(std::move(name), std::string(type));
        im.content_types_dirty = true;
        return;
    }
    std::string& t = im.overrides[it->second].second;
    if (t != type) {
        t = std::string(type);
        im.content_types_dirty = true;
    }
}

std::string Package::rels_part_name(std::string_view source_part) {
    const std::string src = normalize_name(source_part);
    if (src.empty()) return "_rels/.rels";
    const auto slash = src.rfind('/');
    if (slash == std::string::npos) return "_rels/" + src + ".rels";
    return src.substr(0, slash + 1) + "_rels/" + src.substr(slash + 1) + ".rels";
}

std::string Package::resolve_target(std::string_view source_part, std::string_view target) {
    std::vector<std::string> segments;
    std::string_view path = target;
    if (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    } else {
        const std::string src = normalize_name(source_part);
        const auto slash = src.rfind('/');
        if (slash != std::string::npos) {
            std::string_view folder(src.data(), slash);
            std::size_t start = 0;
            while (start <= folder.size()) {
                const auto end = folder.find('/', start);
                const auto seg = folder.substr(start, end == std::string_view::npos ? folder.npos : end - start);
                if (!seg.empty()) segments.emplace_back(seg);
                if (end == std::string_view::npos) break;
                start = end + 1;
            }
        }
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        const auto seg = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        if (seg == "..") {
            if (segments.empty()) return {};  // climbs out of the package
            segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.emplace_back(seg);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::string out;
    for (const auto& s : segments) {
        if (!out.empty()) out += '/';
        out += s;
    }
    return out;
}

std::vector<Relationship> Package::relationships(std::string_view source_part) const {
    std::vector<Relationship> rels;
    const std::string rels_name = rels_part_name(source_part);
    if (!has_part(rels_name)) return rels;
    auto doc = xml(rels_name);
    for (pugi::xml_node n : relationship_elements(doc->document_element())) {
        Relationship r;
        r.id = n.attribute("Id").value();
        r.type = n.attribute("Type").value();
        r.target = n.attribute("Target").value();
        r.external = std::string_view(n.attribute("TargetMode").value()) == "External";
        if (!r.external) {
            std::string target = r.target;
            if (auto hash = target.find('#'); hash != std::string::npos) target.erase(hash);
            r.target_part = resolve_target(source_part, target);
            if (r.target_part.empty() && !target.empty()) {
                throw Error(where(rels_name) + ": relationship " + r.id + " points outside the package (" +
                            r.target + ")");
            }
        }
        rels.push_back(std::move(r));
    }
    return rels;
}

std::string Package::related_part(std::string_view source_part, std::string_view type) const {
    for (const auto& r : relationships(source_part)) {
        if (!r.external && r.type == type) return r.target_part;
    }
    return {};
}

std::string Package::add_relationship(std::string_view source_part, std::string_view type, std::string_view target,
                                      bool external) {
    const std::string rels_name = rels_part_name(source_part);
    const auto held = impl_->entry(rels_name);
    if (held == impl_->parts.end() || !held->second.relations) hold_relationships(rels_name);
    StoredPart& stored = impl_->entry(rels_name)->second;
    pugi::xml_node root = stored.relations->document_element();
    const std::string id = "rId" + std::to_string(stored.next_relation++);
    pugi::xml_node rel = root.append_child((name_prefix(root) + "Relationship").c_str());
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = std::string(type).c_str();
    rel.append_attribute("Target") = xml_safe_text(target).c_str();
    if (external) rel.append_attribute("TargetMode") = "External";
    stored.relations_written = false;
    set_default_content_type("rels", "application/vnd.openxmlformats-package.relationships+xml");
    return id;
}

void Package::hold_relationships(const std::string& rels_name) {
    std::unique_ptr<pugi::xml_document> doc;
    if (has_part(rels_name)) {
        doc = xml(rels_name);
    } else {
        doc = std::make_unique<pugi::xml_document>();
        doc->append_child("Relationships").append_attribute("xmlns") = std::string(kRelationshipsNs).c_str();
    }
    pugi::xml_node root = doc->document_element();
    int next = 1;
    for (pugi::xml_node n : relationship_elements(root)) {
        std::string_view id = n.attribute("Id").value();
        if (id.size() > 3 && id.substr(0, 3) == "rId") {
            int v = 0;
            bool digits = true;
            for (char c : id.substr(3)) {
                if (c < '0' || c > '9' || v > 100'000'000) { digits = false; break; }
                v = v * 10 + (c - '0');
            }
            if (digits) next = std::max(next, v + 1);
        }
    }
    set_part(rels_name, std::string());
    StoredPart& stored = impl_->entry(rels_name)->second;
    stored.relations = std::move(doc);
    stored.next_relation = next;
    stored.relations_written = false;
}

void Package::write_zip(const std::function<void(std::uint64_t)>& size,
                        const std::function<void(std::string_view)>& piece) const {
    const Impl& im = *impl_;
    const auto fail = [&](const std::string& what) { throw Error(im.display_name + ": " + what); };

    // Every entry's compressed bytes, sizes and CRC are known before it is written, so
    // the zip goes out in one pass: no archive is built in memory and copied again.
    struct Entry {
        const std::string* name = nullptr;
        std::uint16_t method = kMethodDeflate;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        std::uint64_t comp_size = 0;
        std::shared_ptr<const DeflatedPart> deflated{};  // else copied from the package's zip
        zip_uint64_t index = 0;
        std::uint64_t offset = 0;
    };
    const std::string content_types_name(kContentTypesPart);
    std::vector<Entry> entries;
    entries.reserve(im.order.size() + 1);
    auto add_deflated = [&](const std::string& name, std::shared_ptr<const DeflatedPart> part) {
        Entry e;
        e.name = &name;
        e.crc = part->crc;
        e.size = part->size;
        e.comp_size = part->data.size();
        e.deflated = std::move(part);
        entries.push_back(std::move(e));
    };
    // A part read from the zip and never replaced is copied as it is compressed, without
    // inflating it: parts nothing reads cost neither time nor memory.
    auto add_copied = [&](const std::string& name, zip_uint64_t index) {
        zip_stat_t st;
        zip_stat_init(&st);
        {
            std::lock_guard lock(im.inflating);
            if (zip_stat_index(im.zip.get(), index, 0, &st) != 0) fail(name + ": cannot be added to the package");
        }
        Entry e;
        e.name = &name;
        e.method = st.comp_method == ZIP_CM_STORE ? kMethodStore : kMethodDeflate;
        e.crc = st.crc;
        e.size = st.size;
        e.comp_size = im.spans.at(index).comp_size;
        e.index = index;
        entries.push_back(std::move(e));
    };
    add_deflated(content_types_name,
                 std::make_shared<const DeflatedPart>(deflate_part(
                     im.content_types_dirty || !im.find(kContentTypesPart) ? im.content_types_xml()
                                                                           : *im.find(kContentTypesPart))));
    for (const auto& name : im.order) {
        if (name == kContentTypesPart) continue;
        const StoredPart& part = im.parts.at(name);
        if (part.deflated) {
            add_deflated(name, part.deflated);
        } else if (im.copyable(part)) {
            add_copied(name, part.index);
        } else {
            add_deflated(name, std::make_shared<const DeflatedPart>(deflate_part(*im.find(name))));
        }
    }

    const ZipTime stamp = zip_time_now();
    std::uint64_t offset = 0;
    for (Entry& e : entries) {
        e.offset = offset;
        offset += local_header_size(*e.name, e.size, e.comp_size) + e.comp_size;
    }
    const std::uint64_t directory_offset = offset;
    std::uint64_t directory_size = 0;
    for (const Entry& e : entries) directory_size += central_header_size(*e.name, e.size, e.comp_size, e.offset);
    size(directory_offset + directory_size + end_records_size(entries.size(), directory_offset, directory_size));

    ZipOut out(piece);
    for (const Entry& e : entries) {
        write_local_header(out, {*e.name, e.method, e.crc, e.size, e.comp_size, e.offset, stamp});
        if (e.deflated) {
            out.add(e.deflated->data);
            continue;
        }
        // A copied entry's bytes are passed on from the archive read, where its span was
        // found within the archive when it was opened: nothing is allocated for them.
        const EntrySpan& span = im.spans.at(e.index);
        out.add(std::string_view(im.zip_bytes).substr(static_cast<std::size_t>(span.data),
                                                       static_cast<std::size_t>(span.comp_size)));
    }
    for (const Entry& e : entries)
        write_central_header(out, {*e.name, e.method, e.crc, e.size, e.comp_size, e.offset, stamp});
    write_end_records(out, entries.size(), directory_offset, directory_size);
    out.flush();
}

std::string Package::to_bytes() const {
    std::string out;
    write_zip([&](std::uint64_t size) { out.reserve(static_cast<std::size_t>(size)); },
              [&](std::string_view piece) { out.append(piece); });
    return out;
}

void Package::save(const std::filesystem::path& file) const {
    write_file_atomically(file, [&](const ByteSink& sink) { write_zip([](std::uint64_t) {}, sink); });
}

}  // namespace velvane::ooxml
