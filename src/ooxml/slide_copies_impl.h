// The copies of shapes a slide holds as text (Slide::add_copies_of, add_copies_at_back),
// written out with the slide (slide_copies.cpp). Private to the ooxml layer: no caller
// outside it includes this.
#pragma once

#include "ooxml/package.h"
#include "ooxml/presentation.h"
#include "ooxml/slide_xml_impl.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace velvane::ooxml {

// Shapes as text to be copied: literal XML broken where a copy's own id, the number of
// its name, a hyperlink's relationship or the corner of its box goes.
struct CopyText {
    enum class Slot { id, name_number, rel, left, top };
    struct Piece {
        std::string text;  // written before the slot
        Slot slot;
        std::uint32_t shape;  // which shape of the copies
    };
    std::vector<Piece> pieces;
    std::string tail;
    std::uint32_t shapes = 0;
    std::vector<slide_xml::RelEntry> rels;  // each rel slot's relationship in the source, in order
    // The copies as slides write them, deflated once for every slide that holds them
    // from the same first id with the same link relationships, by the first such slide
    // written.
    struct Deflated {
        std::mutex mutex;  // held while the piece is made
        std::shared_ptr<const DeflatedPiece> piece;
    };
    mutable std::mutex deflated_mutex;
    mutable std::map<std::pair<std::uint32_t, std::vector<std::string>>, std::shared_ptr<Deflated>> deflated;
    // The length of the text, slots aside.
    std::size_t text_size() const {
        std::size_t size = tail.size();
        for (const Piece& piece : pieces) size += piece.text.size();
        return size;
    }
};

// The copies a slide holds.
struct SlideCopies {
    // Copied shapes: each set stands in the tree as a placeholder naming its index.
    struct Copies {
        std::shared_ptr<const CopyText> text;
        std::uint32_t first_id;
        std::vector<std::string> rel_ids;  // the copies' hyperlink relationships, in order
        std::vector<Slide::Place> places;  // copies of one shape: where each goes, else empty
        bool at_back;                      // behind every shape, copies to places in reverse
    };
    std::vector<Copies> sets;
    std::size_t shapes = 0;  // how many shapes the sets copy

    // The shapes of `slide` as its stamp copies them.
    static std::shared_ptr<const CopyText> stamp(const Slide& slide);
    // Appends the text of `shape`, one of the slide's, to `made` as its next shape, cut
    // where a copy's own values go (its box's corner too when `with_place`); `pending`
    // holds the text after the last cut.
    static void append_copy_text(const Slide& slide, CopyText& made, std::string& pending, pugi::xml_node shape,
                                 bool with_place);
    // Records copies on `slide` and stands their placeholder in the tree behind every
    // shape when `at_back`, else on top.
    static void add_copies(Slide& slide, std::shared_ptr<const CopyText> text, std::size_t count,
                           std::vector<Slide::Place> places, bool at_back);
    // Copies of `model`, one of the slide's shapes, to `places`: at the back, each behind
    // the one before, or on top in order.
    static void add_copies_to_places(Slide& slide, const Shape& model, std::span<const Slide::Place> places,
                                     bool at_back);
    static void write_copies(const Copies& copies, std::string& to);
    // Marks large copies to be deflated once for all the slides that hold them alike.
    static void share_deflated(const Copies& copies);
    // Those copies deflated (deflating them at the first call, or waiting while another
    // thread does), or empty when they are not deflated once.
    static std::shared_ptr<const DeflatedPiece> deflated_copies(const Copies& copies);
};

}  // namespace velvane::ooxml
