// Deflating parts as they are written, and pieces deflated once to stand in several.
#include "ooxml/part_deflater_impl.h"

#include "ooxml/error.h"
#include "ooxml/package.h"
#include "ooxml/spares_impl.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace velvane::ooxml {

namespace {

struct ZStream {
    z_stream z{};
    bool deflating;
    explicit ZStream(bool deflate) : deflating(deflate) {}
    ~ZStream() { deflating ? deflateEnd(&z) : inflateEnd(&z); }
};

}  // namespace

std::string inflate_part(const DeflatedPart& part, const std::string& where) {
    std::string out(static_cast<std::size_t>(part.size), '\0');
    ZStream zs(false);
    if (inflateInit2(&zs.z, -MAX_WBITS) != Z_OK) throw Error(where + ": the part cannot be inflated");
    zs.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data.data()));
    zs.z.avail_in = static_cast<uInt>(part.data.size());
    zs.z.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.z.avail_out = static_cast<uInt>(out.size());
    if (inflate(&zs.z, Z_FINISH) != Z_STREAM_END || zs.z.total_out != part.size) {
        throw Error(where + ": the part is damaged");
    }
    return out;
}

struct PartDeflater::Impl {
    ZStream zs{true};
    int window_bits = 0;
    int mem_level = 0;
    DeflatedPart out;
    char buffer[64 * 1024];

    // Runs deflate over what it was given, keeping what it writes.
    void pump(int flush) {
        int status = Z_OK;
        do {
            zs.z.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.z.avail_out = sizeof buffer;
            status = deflate(&zs.z, flush);
            if (status == Z_STREAM_ERROR) throw Error("a part cannot be compressed");
            out.data.append(buffer, sizeof buffer - zs.z.avail_out);
        } while (zs.z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    // Writes out everything given so far: Z_SYNC_FLUSH ends it on a byte boundary with
    // the stream open, Z_FINISH ends the stream.
    void flush(int mode) {
        zs.z.avail_in = 0;
        pump(mode);
    }

    // The deflaters parts have done with, kept for the next parts: a deflate state of a
    // full window holds about 300 KB, and a deck finishes hundreds of slides on each
    // worker. Setting one up afresh for each part and freeing it after costs more than
    // deflating a small slide (the memory is mapped, faulted in and handed back each
    // time); deflateReset makes a kept one deflate as a new one would, to the same bytes.
    static Spares<std::unique_ptr<Impl>>& idle() {
        static Spares<std::unique_ptr<Impl>> kept;
        return kept;
    }

    // A kept deflater of these settings, reset; null when none is kept.
    static std::unique_ptr<Impl> take_idle(int window_bits, int mem_level) {
        std::optional<std::unique_ptr<Impl>> found = idle().take([&](const std::unique_ptr<Impl>& kept) {
            return kept->window_bits == window_bits && kept->mem_level == mem_level;
        });
        if (!found || deflateReset(&(*found)->zs.z) != Z_OK) return nullptr;
        return std::move(*found);
    }

    static void keep_idle(std::unique_ptr<Impl> done) {
        done->out = {};
        idle().give(std::move(done));
    }
};

PartDeflater::PartDeflater(std::size_t expected_size) {
    // The window need not be larger than the part; zlib takes 9 to 15 bits.
    int window_bits = 9;
    while (window_bits < MAX_WBITS && (std::size_t{1} << window_bits) < expected_size) ++window_bits;
    const int mem_level = window_bits < 12 ? 2 : 8;
    impl_ = Impl::take_idle(window_bits, mem_level);
    if (impl_) return;
    impl_ = std::make_unique<Impl>();
    impl_->window_bits = window_bits;
    impl_->mem_level = mem_level;
    if (deflateInit2(&impl_->zs.z, 6, Z_DEFLATED, -window_bits, mem_level, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw OutOfMemoryError("a part cannot be compressed: there is not enough memory");
    }
}

PartDeflater::~PartDeflater() {
    if (impl_) Impl::keep_idle(std::move(impl_));
}

void PartDeflater::add(std::string_view bytes) {
    Impl& im = *impl_;
    while (!bytes.empty()) {
        const std::string_view piece = bytes.substr(0, std::numeric_limits<uInt>::max() / 2);
        bytes.remove_prefix(piece.size());
        im.out.crc = static_cast<std::uint32_t>(
            crc32_z(im.out.crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size()));
        im.out.size += piece.size();
        im.zs.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        im.zs.z.avail_in = static_cast<uInt>(piece.size());
        im.pump(Z_NO_FLUSH);
    }
}

void PartDeflater::add_deflated(const DeflatedPiece& piece) {
    Impl& im = *impl_;
    // What came before ends on a byte boundary, the stream still open; the piece's own
    // blocks follow as they are.
    im.flush(Z_SYNC_FLUSH);
    im.out.data.append(piece.data);
    im.out.crc = static_cast<std::uint32_t>(crc32_combine(im.out.crc, piece.crc, static_cast<z_off_t>(piece.size)));
    im.out.size += piece.size;
    // What follows is deflated afresh, able to refer back into the piece's end.
    if (deflateReset(&im.zs.z) != Z_OK ||
        deflateSetDictionary(&im.zs.z, reinterpret_cast<const Bytef*>(piece.tail.data()),
                             static_cast<uInt>(piece.tail.size())) != Z_OK) {
        throw Error("a part cannot be compressed");
    }
}

DeflatedPart PartDeflater::finish() {
    impl_->flush(Z_FINISH);
    return std::move(impl_->out);
}

DeflatedPart deflate_part(std::string_view bytes) {
    PartDeflater deflater(bytes.size());
    deflater.add(bytes);
    return deflater.finish();
}

DeflatedPiece deflate_piece(std::string_view bytes) {
    PartDeflater deflater(bytes.size());
    deflater.add(bytes);
    // Ended on a byte boundary, the stream left open for what follows the piece.
    deflater.impl_->flush(Z_SYNC_FLUSH);
    DeflatedPart& out = deflater.impl_->out;
    constexpr std::size_t kWindow = std::size_t{1} << MAX_WBITS;
    return {std::move(out.data), out.crc, out.size,
            std::string(bytes.substr(bytes.size() - std::min(bytes.size(), kWindow)))};
}

}  // namespace velvane::ooxml
