// The copies of shapes a slide holds as text, and how they are written out.
//
// Every page of a roadmap shows the same header: its timeline, drawn once on a slide of
// its own, made into a SlideStamp and copied onto each page (Slide::add_copies_of); the
// sheet's significant-date markers are stamped and copied alike, after the lanes. A
// copy is not a DOM subtree: the stamp serialises the header's shapes once into a
// CopyText, literal XML cut where each copy's own values go (its shape ids, the numbers
// in its default names, the ids of its hyperlinks' relationships, and for copies to
// places the corner of its box). The copying slide records the set (SlideCopies::Copies:
// the text, its first id and its relationship ids) and stands a placeholder in its tree
// where the shapes go, a processing instruction "<?velvane-copies N?>" that no content
// can serialise to. Copies of one shape to places (a row of grid lines, weekend shades,
// the lines of the significant dates) stand on top, in order, or at the back, each
// behind the one before.
// Writing the slide (write_to) passes its serialised XML through a CopiesWriter, which
// writes each set's text, slots filled, where its placeholder stands.
//
// The deck finishes its slides on one pool of workers (work_pool.h): each slide is
// serialised and deflated on a worker, and at most as many slides as there are workers
// are being written at once (Presentation::finish_slides waits for the oldest beyond
// that), so memory follows the pages being drawn. Pages may also be drawn on the same
// workers, each copying the header from its own thread: the stamp is made before the
// first page is drawn and only read after.
//
// A header is large (a weekly timeline is hundreds of KB) and alike on every page that
// has the same first id and relationship ids, as the pages of a roadmap have. Such
// a set (64 KB or more, not copied to places) is deflated once: the first slide written
// deflates it into a DeflatedPiece, deflate blocks ending on a byte boundary with their
// CRC-32 and last 32 KB, while any other slide needing it waits on its lock; every slide
// then splices the piece into its own deflate stream (PartDeflater::add_deflated) between
// the pieces it deflates itself, and the part inflates to the text the slide
// would write whole.
#include "ooxml/slide_copies_impl.h"

#include "ooxml/drawingml.h"
#include "ooxml/package.h"
#include "ooxml/presentation.h"
#include "ooxml/slide_xml_impl.h"
#include "ooxml/spares_impl.h"
#include "ooxml/xml.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <stdexcept>

namespace velvane::ooxml {

using namespace slide_xml;

namespace {

// What a placeholder of a slide's copies serialises to: this, its index in the slide's
// copies, and "?>". No content writes it: a "<" of a text or an attribute is always
// escaped.
constexpr std::string_view kCopiesMark = "<?velvane-copies ";
constexpr std::string_view kCopiesMarkEnd = "?>";
constexpr const char* kCopiesMarkName = "velvane-copies";

// Where the first placeholder starts in `text`, or npos. Looked for by its "?", which
// is rare in a slide's XML, rather than at every "<".
std::size_t find_copies_mark(std::string_view text) {
    static_assert(kCopiesMark[1] == '?');
    for (std::size_t q = text.find('?', 1); q != std::string_view::npos; q = text.find('?', q + 1)) {
        if (text.substr(q - 1).starts_with(kCopiesMark)) return q - 1;
    }
    return std::string_view::npos;
}

// The position just past `="` of the attribute `name` in the start tag at `tag`, and
// the end of its value; npos when the tag has no such attribute. A serialised value
// holds no raw quote, so the tag is read attribute by attribute.
std::pair<std::size_t, std::size_t> attribute_value(std::string_view text, std::size_t tag, std::string_view name) {
    std::size_t at = text.find_first_of(" />", tag + 1);
    while (at != std::string_view::npos && text[at] == ' ') {
        const std::size_t eq = text.find("=\"", at);
        const std::size_t value = eq + 2;
        const std::size_t value_end = text.find('"', value);
        if (eq == std::string_view::npos || value_end == std::string_view::npos) break;
        if (text.substr(at + 1, eq - at - 1) == name) return {value, value_end};
        at = value_end + 1;
    }
    return {std::string_view::npos, std::string_view::npos};
}

}  // namespace

void SlideCopies::append_copy_text(const Slide& slide, CopyText& made, std::string& pending, pugi::xml_node from,
                                   bool with_place) {
    const std::uint32_t index = made.shapes++;
    std::string shape_text;
    StringWriter writer(shape_text);
    from.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string_view text = shape_text;
    struct Cut {
        std::size_t from, to;
        CopyText::Slot slot;
        const Slide::Rel* rel;
    };
    std::vector<Cut> cuts;
    const pugi::xml_node props = non_visual(from).child("p:cNvPr");
    const std::size_t tag = props ? text.find("<p:cNvPr") : std::string_view::npos;
    if (tag != std::string_view::npos) {
        const auto [id_from, id_to] = attribute_value(text, tag, "id");
        if (id_from != std::string_view::npos) {
            cuts.push_back({id_from, id_to, CopyText::Slot::id, nullptr});
            // A name as new shapes get it, "<kind> <id - 1>", is numbered afresh.
            const auto [name_from, name_to] = attribute_value(text, tag, "name");
            const std::size_t number = default_name_number_length(props);
            if (name_from != std::string_view::npos && number > 0) {
                cuts.push_back({name_to - (number - 1), name_to, CopyText::Slot::name_number, nullptr});
            }
        }
        if (pugi::xml_attribute rid = props.child("a:hlinkClick").attribute("r:id")) {
            const auto rel =
                std::find_if(slide.rels_.begin(), slide.rels_.end(), [&](const Slide::Rel& r) { return r.id == rid.value(); });
            const std::size_t link = text.find("<a:hlinkClick", tag);
            if (rel != slide.rels_.end() && link != std::string_view::npos) {
                const auto [rid_from, rid_to] = attribute_value(text, link, "r:id");
                if (rid_from != std::string_view::npos) {
                    cuts.push_back({rid_from, rid_to, CopyText::Slot::rel, &*rel});
                }
            }
        }
    }
    if (with_place) {
        // The box's corner: the first a:off of the shape's own properties.
        constexpr auto npos = std::string_view::npos;
        const std::size_t props_at = text.find("<p:spPr");
        const std::size_t off = props_at == npos ? npos : text.find("<a:off ", props_at);
        const auto [x_from, x_to] = off == npos ? std::pair{npos, npos} : attribute_value(text, off, "x");
        const auto [y_from, y_to] = off == npos ? std::pair{npos, npos} : attribute_value(text, off, "y");
        if (x_from == npos || y_from == npos) throw std::logic_error("a shape copied to places has no box");
        cuts.push_back({x_from, x_to, CopyText::Slot::left, nullptr});
        cuts.push_back({y_from, y_to, CopyText::Slot::top, nullptr});
    }
    std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.from < b.from; });
    std::size_t done = 0;
    for (const Cut& cut : cuts) {
        pending.append(text.substr(done, cut.from - done));
        made.pieces.push_back({std::move(pending), cut.slot, index});
        pending.clear();
        if (cut.slot == CopyText::Slot::rel) made.rels.push_back({cut.rel->id, cut.rel->type, cut.rel->target, cut.rel->external});
        done = cut.to;
    }
    pending.append(text.substr(done));
}

void SlideCopies::add_copies(Slide& slide, std::shared_ptr<const CopyText> text, std::size_t count,
                             std::vector<Slide::Place> places, bool at_back) {
    Copies copies{std::move(text), slide.next_shape_id_, {}, std::move(places), at_back};
    for (const RelEntry& rel : copies.text->rels)
        copies.rel_ids.push_back(slide.get_or_add_relationship(rel.type, rel.target, rel.external));
    // Copies of a slide this large are deflated once for all the slides holding them.
    constexpr std::size_t kDeflatedOnce = 64 * 1024;
    if (copies.places.empty() && copies.text->text_size() >= kDeflatedOnce) share_deflated(copies);
    slide.next_shape_id_ += static_cast<std::uint32_t>(count);
    SlideCopies& own = *slide.copies_;
    own.shapes += count;
    pugi::xml_node tree = slide.tree_;
    const pugi::xml_node top = top_of(tree);
    const pugi::xml_node after = at_back ? tree.child("p:grpSpPr") : pugi::xml_node();
    pugi::xml_node mark = after ? tree.insert_child_after(pugi::node_pi, after)
                          : top ? tree.insert_child_before(pugi::node_pi, top)
                                : tree.append_child(pugi::node_pi);
    mark.set_name(kCopiesMarkName);
    mark.set_value(std::to_string(own.sets.size()).c_str());
    own.sets.push_back(std::move(copies));
}

std::shared_ptr<const CopyText> SlideCopies::stamp(const Slide& slide) {
    if (!slide.copies_->sets.empty()) throw std::logic_error("a slide holding copies cannot be copied");
    auto made = std::make_shared<CopyText>();
    std::string pending;
    for (pugi::xml_node from : slide.tree_.children()) {
        const std::string_view kind = from.name();
        if (kind == "p:sp" || kind == "p:cxnSp") append_copy_text(slide, *made, pending, from, false);
    }
    made->tail = std::move(pending);
    return made;
}

SlideStamp::SlideStamp(const Slide& drawn) : text_(SlideCopies::stamp(drawn)) {}

std::size_t SlideStamp::shape_count() const { return text_->shapes; }

void Slide::add_copies_of(const SlideStamp& stamp) {
    SlideCopies::add_copies(*this, stamp.text_, stamp.text_->shapes, {}, false);
}

void SlideCopies::add_copies_to_places(Slide& slide, const Shape& model, std::span<const Slide::Place> places,
                                       bool at_back) {
    if (model.element().root() != slide.doc_)
        throw std::logic_error("a shape is copied to places on its own slide only");
    if (places.empty()) return;
    auto made = std::make_shared<CopyText>();
    std::string pending;
    append_copy_text(slide, *made, pending, model.element(), true);
    made->tail = std::move(pending);
    add_copies(slide, std::move(made), places.size(), {places.begin(), places.end()}, at_back);
}

void Slide::add_copies_at_back(const Shape& model, std::span<const Place> places) {
    SlideCopies::add_copies_to_places(*this, model, places, true);
}

void Slide::add_copies_at(const Shape& model, std::span<const Place> places) {
    SlideCopies::add_copies_to_places(*this, model, places, false);
}

namespace {

// Serialises straight into the deflater: the slide's XML is never held whole.
class DeflatingWriter : public pugi::xml_writer {
public:
    explicit DeflatingWriter(PartDeflater& deflater) : deflater_(deflater) {}
    void write(const void* data, std::size_t size) override {
        deflater_.add(std::string_view(static_cast<const char*>(data), size));
    }

private:
    PartDeflater& deflater_;
};

// Passes a slide's XML on, with its copies written where their placeholders stand;
// gathers what it writes into large pieces.
class CopiesWriter : public pugi::xml_writer {
public:
    // `write_copies` appends a placeholder's copies to the text, or gives them deflated
    // when the writer has a deflater (`out` feeding it).
    using WriteCopies = std::function<std::shared_ptr<const DeflatedPiece>(std::size_t, std::string&)>;
    CopiesWriter(pugi::xml_writer& out, PartDeflater* deflater, WriteCopies write_copies)
        : out_(out), deflater_(deflater), write_copies_(std::move(write_copies)), buffer_(spare_buffers().take([](const std::string&) { return true; }).value_or(std::string())) {
        buffer_.clear();
    }
    ~CopiesWriter() { spare_buffers().give(std::move(buffer_)); }
    CopiesWriter(const CopiesWriter&) = delete;
    CopiesWriter& operator=(const CopiesWriter&) = delete;

    void write(const void* data, std::size_t size) override {
        const std::string_view in(static_cast<const char*>(data), size);
        if (carry_.empty()) return take(in);
        std::string joined = std::move(carry_);
        carry_.clear();
        joined.append(in);
        take(joined);
    }

    void finish() {
        buffer_.append(carry_);
        carry_.clear();
        flush();
    }

private:
    void take(std::string_view in) {
        for (std::size_t at; (at = find_copies_mark(in)) != std::string_view::npos;) {
            const std::size_t end = in.find(kCopiesMarkEnd, at + kCopiesMark.size());
            if (end == std::string_view::npos) {  // the rest of the placeholder follows
                buffer_.append(in.substr(0, at));
                carry_.assign(in.substr(at));
                return;
            }
            buffer_.append(in.substr(0, at));
            std::size_t which = 0;
            const std::string_view index = in.substr(at + kCopiesMark.size(), end - at - kCopiesMark.size());
            std::from_chars(index.data(), index.data() + index.size(), which);
            if (const auto piece = write_copies_(which, buffer_)) {
                flush();
                deflater_->add_deflated(*piece);
            }
            in.remove_prefix(end + kCopiesMarkEnd.size());
            if (buffer_.size() >= kPiece) flush();
        }
        // An end that may begin a placeholder waits for what follows.
        std::size_t keep = std::min(in.size(), kCopiesMark.size() - 1);
        while (keep > 0 && !kCopiesMark.starts_with(in.substr(in.size() - keep))) --keep;
        buffer_.append(in.substr(0, in.size() - keep));
        carry_.assign(in.substr(in.size() - keep));
        if (buffer_.size() >= kPiece) flush();
    }

    void flush() {
        if (!buffer_.empty()) out_.write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    // The gathering buffers of slides written, kept for the next ones: a fresh one grows
    // to a piece for every slide, its memory mapped and faulted in each time.
    static Spares<std::string>& spare_buffers() {
        static Spares<std::string> spares;
        return spares;
    }

    static constexpr std::size_t kPiece = 256 * 1024;
    pugi::xml_writer& out_;
    PartDeflater* deflater_;
    WriteCopies write_copies_;
    std::string carry_;
    std::string buffer_;
};

template <typename Number>
void append_number(std::string& out, Number n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

}  // namespace

void SlideCopies::write_copies(const Copies& copies, std::string& to) {
    // Copies of one shape to places at the back lie in reverse, the last furthest back.
    const std::size_t rounds = copies.places.empty() ? 1 : copies.places.size();
    for (std::size_t step = 0; step < rounds; ++step) {
        const std::size_t round = copies.at_back ? rounds - 1 - step : step;
        const std::uint32_t first_id = copies.first_id + static_cast<std::uint32_t>(round);
        std::size_t rel = 0;
        for (const CopyText::Piece& piece : copies.text->pieces) {
            to.append(piece.text);
            switch (piece.slot) {
                case CopyText::Slot::id: append_number(to, first_id + piece.shape); break;
                case CopyText::Slot::name_number: append_number(to, first_id + piece.shape - 1); break;
                case CopyText::Slot::rel: to.append(copies.rel_ids.at(rel++)); break;
                case CopyText::Slot::left:
                    append_number(to, static_cast<long long>(clamp_coordinate(copies.places[round].left)));
                    break;
                case CopyText::Slot::top:
                    append_number(to, static_cast<long long>(clamp_coordinate(copies.places[round].top)));
                    break;
            }
        }
        to.append(copies.text->tail);
    }
}

void SlideCopies::share_deflated(const Copies& copies) {
    const CopyText& text = *copies.text;
    const std::lock_guard lock(text.deflated_mutex);
    std::shared_ptr<CopyText::Deflated>& entry = text.deflated[{copies.first_id, copies.rel_ids}];
    if (!entry) entry = std::make_shared<CopyText::Deflated>();
}

std::shared_ptr<const DeflatedPiece> SlideCopies::deflated_copies(const Copies& copies) {
    std::shared_ptr<CopyText::Deflated> entry;
    {
        const std::lock_guard lock(copies.text->deflated_mutex);
        const auto found = copies.text->deflated.find({copies.first_id, copies.rel_ids});
        if (found == copies.text->deflated.end()) return nullptr;
        entry = found->second;
    }
    const std::lock_guard lock(entry->mutex);
    if (!entry->piece) {
        std::string written;
        write_copies(copies, written);
        entry->piece = std::make_shared<const DeflatedPiece>(deflate_piece(written));
    }
    return entry->piece;
}

void Slide::write_to(pugi::xml_writer& out, PartDeflater* deflater) const {
    if (copies_->sets.empty()) return serialize_xml(doc_, out);
    CopiesWriter writer(out, deflater, [&](std::size_t which, std::string& to) -> std::shared_ptr<const DeflatedPiece> {
        const SlideCopies::Copies& copies = copies_->sets.at(which);
        if (deflater) {
            if (auto piece = SlideCopies::deflated_copies(copies)) return piece;
        }
        SlideCopies::write_copies(copies, to);
        return nullptr;
    });
    serialize_xml(doc_, writer);
    writer.finish();
}

void Slide::write_xml(pugi::xml_writer& out) const { write_to(out, nullptr); }

void Slide::write_xml(PartDeflater& out) const {
    DeflatingWriter writer(out);
    write_to(writer, &out);
}

}  // namespace velvane::ooxml
