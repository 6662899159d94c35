#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velvane::ooxml {

// Caps applied while a package is read, so that a zip bomb fails with a clear error
// instead of exhausting memory. The total counts the parts the package keeps, and a part
// inflated to be read once (Package::xml, Package::read_once) may not pass it either.
struct ReadLimits {
    std::uint64_t max_part_bytes = 512ull << 20;   // one part, uncompressed
    std::uint64_t max_total_bytes = 2ull << 30;    // all parts together, uncompressed
    std::size_t max_parts = 50'000;
};

struct Relationship {
    std::string id;
    std::string type;
    std::string target;        // as written in the part
    bool external = false;     // TargetMode="External"
    std::string target_part;   // internal targets: the part name it resolves to
};

namespace reltype {
inline constexpr std::string_view kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::string_view kCoreProperties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr std::string_view kExtendedProperties =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
inline constexpr std::string_view kHyperlink =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
}  // namespace reltype

// A part's bytes as a zip entry stores them: deflated (raw, at level 6), with the
// CRC-32 and the size of the bytes. A deck's slides are deflated as they are finished
// and saved as they are.
struct DeflatedPart {
    std::string data;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};
// Bytes deflated once to stand inside several parts (text that every slide of a
// roadmap holds): raw deflate blocks ending on a byte boundary without ending the
// stream, with the CRC-32 and the size of the bytes and their last 32 KB, from which
// a part's text after them is deflated on.
struct DeflatedPiece {
    std::string data;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::string tail;
};

// Deflates bytes given piece by piece (a part as it is serialised, with no copy of
// it whole), for one DeflatedPart. Error when zlib fails (running out of memory).
class PartDeflater {
public:
    // `expected_size`, when known, lets a small part take a small window, which is
    // quicker to set up.
    explicit PartDeflater(std::size_t expected_size = SIZE_MAX);
    ~PartDeflater();
    PartDeflater(const PartDeflater&) = delete;
    PartDeflater& operator=(const PartDeflater&) = delete;

    void add(std::string_view bytes);
    // Adds bytes deflated beforehand as if `add` were given them: their blocks are
    // copied, not deflated again.
    void add_deflated(const DeflatedPiece& piece);
    // The part deflated: the deflater is done with.
    DeflatedPart finish();

private:
    friend DeflatedPiece deflate_piece(std::string_view bytes);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
// Deflates bytes in one go.
DeflatedPart deflate_part(std::string_view bytes);
// Deflates bytes in one go to stand in other parts (PartDeflater::add_deflated).
DeflatedPiece deflate_piece(std::string_view bytes);

// Part names are written without the leading slash ("xl/workbook.xml"). The package
// keeps every part's bytes as read; a part that is not replaced is saved as it was.
class Package {
public:
    Package();  // an empty package, to be filled and saved
    Package(Package&&) noexcept;
    Package& operator=(Package&&) noexcept;
    ~Package();

    // Opens a package: its directory and content types are read now, each part is
    // inflated when first asked for (so parts nothing reads cost nothing). Throws Error
    // for a file that is not a zip, a truncated or damaged one (an entry whose stated
    // compressed size runs past its bytes, or whose bytes overlap another's, is refused
    // here, naming the part), one without [Content_Types].xml, a part named twice, parts beyond the limits (declared sizes
    // are checked before inflating, and the bytes counted while inflating), or too
    // little memory; part() and xml() throw the same errors for a part inflated later.
    static Package open(const std::filesystem::path& file, const ReadLimits& limits = {});
    static Package from_bytes(std::string_view zip_bytes, std::string display_name,
                              const ReadLimits& limits = {});

    // The name used in error texts: the file name of the package.
    const std::string& display_name() const;
    void set_display_name(std::string name);
    // "<file>: <part>", the prefix of errors about one part.
    std::string where(std::string_view part) const;

    std::vector<std::string> part_names() const;  // in the order they will be saved
    bool has_part(std::string_view name) const;
    const std::string& part(std::string_view name) const;  // throws Error when missing
    // Adds or replaces a part. A content type, when given, becomes an override.
    void set_part(std::string_view name, std::string bytes, std::string_view content_type = {});
    // Adds or replaces a part given already deflated: saved as it is, without
    // compressing it again; part() inflates it when asked for.
    void set_deflated_part(std::string_view name, DeflatedPart part, std::string_view content_type = {});
    // The same for deflated bytes held elsewhere too; they are shared, not copied.
    void set_deflated_part(std::string_view name, std::shared_ptr<const DeflatedPart> part,
                           std::string_view content_type = {});
    void remove_part(std::string_view name);

    // Parses an XML part (DOCTYPE refused, errors naming file and part). A part still in
    // the zip is inflated into a buffer the document parses in place and owns, and is not
    // kept: part() inflates it again.
    std::unique_ptr<pugi::xml_document> xml(std::string_view name) const;
    // The bytes of a part, for reading once: the package's own when it holds them, else
    // inflated into `scratch` (replacing what it held) and not kept. Errors as part().
    std::string_view read_once(std::string_view name, std::string& scratch) const;
    void set_xml(std::string_view name, const pugi::xml_document& doc, std::string_view content_type = {});

    // Content types: the override for the part, else the default for its extension, else "".
    std::string content_type(std::string_view part) const;
    void set_default_content_type(std::string_view extension, std::string_view type);
    void set_override_content_type(std::string_view part, std::string_view type);

    // Relationships of a part ("" for the package's own). Internal targets are resolved
    // against the source part; a target that climbs out of the package is an Error.
    std::vector<Relationship> relationships(std::string_view source_part) const;
    // Adds a relationship and returns its new id ("rId<n>", unused in that part).
    std::string add_relationship(std::string_view source_part, std::string_view type,
                                 std::string_view target, bool external = false);
    // The first internal target of a relationship type, or "" when there is none.
    std::string related_part(std::string_view source_part, std::string_view type) const;

    static std::string rels_part_name(std::string_view source_part);
    // Resolves a relative target against the folder of a source part.
    static std::string resolve_target(std::string_view source_part, std::string_view target);

    // Serialises the package as zip bytes, [Content_Types].xml first. A part read from
    // the zip and never replaced is copied as it is compressed, without inflating it
    // (when stored or deflated, unencrypted), straight from the archive read; other parts
    // are deflated. Throws Error
    // naming the part when one cannot be read or added.
    std::string to_bytes() const;
    // Writes the package to a temporary file beside `file` and renames it into place;
    // the zip goes to the file in pieces as it is made, never held whole.
    void save(const std::filesystem::path& file) const;

private:
    // Builds the zip and passes it on in pieces: `size` first with its length, then
    // `piece` as many times as it takes.
    void write_zip(const std::function<void(std::uint64_t)>& size,
                   const std::function<void(std::string_view)>& piece) const;
    static Package read_zip(std::string zip_bytes, std::string display_name, const ReadLimits& limits);
    // Holds a relationships part parsed for add_relationship (an empty one when missing),
    // with the number its next id takes.
    void hold_relationships(const std::string& rels_name);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes bytes to a temporary file in the target's folder, flushes it and renames it
// over the target. Throws FileInUseError when another program holds the target,
// UnwritableTargetError when the folder or a read-only target cannot be written, Error
// for any other failure (on Windows, also a name it cannot hold: "<file>: the name cannot
// be used: ..."); the old file stays as it was.
void write_file_atomically(const std::filesystem::path& file, std::string_view bytes);
// The same for bytes made as they are written: `produce` passes them, in pieces, to the
// sink it is given. A failure it throws leaves the old file as it was and is rethrown.
using ByteSink = std::function<void(std::string_view)>;
void write_file_atomically(const std::filesystem::path& file, const std::function<void(const ByteSink&)>& produce);

// Reads a whole file; Error naming the file when it cannot be read or is a folder,
// AccessDeniedError when access to it is denied.
std::string read_file(const std::filesystem::path& file, std::uint64_t max_bytes = 4ull << 30);

}  // namespace velvane::ooxml
