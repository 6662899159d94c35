#pragma once

#include "ooxml/rgb.h"

#include <pugixml.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace velvane::ooxml {

class Package;
class PartDeflater;
class Slide;
class SlideStamp;
class WorkPool;
struct CopyText;
struct DeflatedPart;
struct DeflatedPiece;
struct SlideCopies;

// Lengths are in EMU: 914400 a inch, 12700 a point.
using Emu = std::int64_t;
inline constexpr Emu kEmuPerPoint = 12700;

// Points to EMU, truncated toward zero: 2.3 pt gives 29209. Throws Error for a length
// that is not a finite number or is too large for a slide.
Emu pt(double points);
// EMU to points.
inline double to_points(Emu length) { return static_cast<double>(length) / static_cast<double>(kEmuPerPoint); }

// Auto-shape kinds by their type number.
enum class AutoShapeType : int {
    Rectangle = 1,
    Diamond = 4,
    RoundedRectangle = 5,
    IsoscelesTriangle = 7,
    Oval = 9,
};

enum class DashStyle { Solid, Dot, Dash, LongDash, DashDot, LongDashDot, LongDashDotDot, SquareDot, RoundDot };
enum class LineEnd { None, Triangle, Arrow, Stealth, Diamond, Oval };
// The width or length of a line end, against the line's width.
enum class LineEndSize { Small, Medium, Large };
enum class TextAlign { Left, Center, Right, Justify };
enum class TextAnchor { Top, Middle, Bottom };
enum class AutoFit { None, ShapeToFitText, TextToFitShape };

// A run of text with its character properties (a:r).
class TextRun {
public:
    explicit TextRun(pugi::xml_node r) : node_(r) {}
    pugi::xml_node element() const { return node_; }

    std::string text() const;
    void set_text(std::string_view text);
    void set_font(std::string_view typeface);
    void set_size(double points);  // whole hundredths of a point, 1 to 4000 pt
    std::optional<double> size() const;  // points, when set
    void set_bold(bool bold);
    void set_italic(bool italic);
    void set_color(Rgb color);

private:
    pugi::xml_node node_;
};

// A paragraph (a:p).
class Paragraph {
public:
    explicit Paragraph(pugi::xml_node p) : node_(p) {}
    pugi::xml_node element() const { return node_; }

    TextRun add_run(std::string_view text = {});
    std::vector<TextRun> runs() const;
    std::string text() const;
    void set_alignment(TextAlign align);
    // Ends the line here within the paragraph (a:br), after the runs so far.
    void add_line_break();

private:
    pugi::xml_node node_;
};

// The text body of a shape (p:txBody).
class TextFrame {
public:
    explicit TextFrame(pugi::xml_node tx_body) : node_(tx_body) {}
    pugi::xml_node element() const { return node_; }

    std::vector<Paragraph> paragraphs() const;
    Paragraph add_paragraph();
    // Replaces all text by one paragraph per line (LF, CR LF or CR), each with one run.
    void set_text(std::string_view text);
    // The paragraphs' texts joined by line feeds.
    std::string text() const;

    void set_word_wrap(bool wrap);
    void set_anchor(TextAnchor anchor);
    void set_insets(Emu left, Emu top, Emu right, Emu bottom);
    void set_auto_fit(AutoFit fit);
    // Turns the text within its shape by that many degrees, clockwise (negative:
    // counter-clockwise); the shape itself stays as it is.
    void set_rotation(double degrees);

private:
    pugi::xml_node node_;
};

// A shape on a slide: an auto shape, a text box or a connector. A light handle on the
// shape's element; it stays valid while the slide lives and the shape is not removed.
class Shape {
public:
    Shape(Slide* slide, pugi::xml_node element) : slide_(slide), node_(element) {}

    // The p:sp or p:cxnSp element, for direct editing.
    pugi::xml_node element() const { return node_; }
    Slide& slide() const { return *slide_; }
    std::uint32_t id() const;
    std::string name() const;
    void set_name(std::string_view name);

    Emu left() const;
    Emu top() const;
    Emu width() const;
    Emu height() const;
    void set_position(Emu left, Emu top);
    void set_size(Emu width, Emu height);  // negative values are written as 0
    // Degrees clockwise about the centre, kept in [0, 360); 0 removes the rotation.
    void set_rotation(double degrees);
    double rotation() const;

    void set_fill(Rgb color);
    // A solid fill seen through: `opacity` from 0 (invisible) to 1 (opaque).
    void set_fill(Rgb color, double opacity);
    void set_no_fill();
    // A solid outline of the colour; the width is kept when none is given.
    void set_line(Rgb color, std::optional<Emu> width = std::nullopt);
    void set_line_width(Emu width);
    void set_no_line();
    void set_dash(DashStyle dash);
    void set_line_ends(LineEnd head, LineEnd tail);
    // The end at the line's end point: its kind, width and length, replacing any it had.
    void set_tail_end(LineEnd kind, LineEndSize size);
    // Cancels every effect of the shape's theme style (a shadow, for instance): its
    // effect lists give way to one empty a:effectLst.
    void set_no_effects();

    bool has_text_frame() const;
    // The text frame; throws std::logic_error for a shape that cannot hold text (a connector).
    TextFrame text_frame() const;

    // Puts the shape behind every other shape of its slide.
    void move_to_back();

private:
    pugi::xml_node sp_pr() const;
    Slide* slide_;
    pugi::xml_node node_;
};

// One slide of a presentation, made from the Blank layout. Its XML is kept in memory
// until the presentation finishes the slide or is saved, and serialised once.
class Slide {
public:
    Slide(std::string part_name, std::uint32_t slide_id);
    ~Slide();
    Slide(const Slide&) = delete;
    Slide& operator=(const Slide&) = delete;

    const std::string& part_name() const { return part_name_; }
    std::uint32_t slide_id() const { return slide_id_; }

    // Each new shape goes on top of the slide's shapes. Boxes are in EMU.
    Shape add_auto_shape(AutoShapeType type, Emu left, Emu top, Emu width, Emu height);
    Shape add_text_box(Emu left, Emu top, Emu width, Emu height);
    // A straight line from (x1, y1) to (x2, y2), flipped when drawn leftwards or upwards.
    Shape add_connector(Emu x1, Emu y1, Emu x2, Emu y2);

    // A copy of one of this slide's shapes on top, as if drawn anew: the next id and a
    // name numbered from it as a new shape's is (a name set by hand is kept).
    Shape add_copy_of(const Shape& shape);

    std::vector<Shape> shapes();
    std::size_t shape_count() const;

    // Copies every shape of `stamp` (a slide drawn once to be repeated, such as a page
    // header) on top of this slide's shapes, as if drawn here in the same order: each
    // copy takes this slide's next id and a name numbered from it as a new shape's is
    // (a name set by hand is kept), and the hyperlinks' relationships are added here.
    // The copies are kept as the stamp's XML text, written out with the slide
    // (write_xml) and counted by shape_count(), but not in document() nor shapes().
    // Several slides may copy the same stamp at once, each in its own thread.
    void add_copies_of(const SlideStamp& stamp);

    // The top-left corner of a shape's box, in EMU.
    struct Place {
        Emu left, top;
    };
    // Copies `model`, one of this slide's shapes, to each of `places` in turn, sending
    // each copy behind every other shape as it goes (Shape::move_to_back): the last
    // lies furthest back. The copies take the next ids in order and names numbered
    // from them as add_copy_of gives them. Like the copies of a slide they are kept as
    // text, written out with the slide (write_xml) and counted by shape_count(), but
    // not in document() nor shapes(); the model is read now, so later changes to it do
    // not reach them. A shape moved to the back afterwards goes behind them.
    void add_copies_at_back(const Shape& model, std::span<const Place> places);
    // The same with each copy on top of the slide's shapes, as if `model` were copied
    // (add_copy_of) and moved to each of `places` in turn: the last lies in front.
    void add_copies_at(const Shape& model, std::span<const Place> places);

    // The id of the slide's relationship of that type and target, added when missing.
    std::string get_or_add_relationship(std::string_view type, std::string_view target, bool external = true);

    pugi::xml_document& document() { return doc_; }
    const pugi::xml_document& document() const { return doc_; }
    pugi::xml_node shape_tree() const { return tree_; }
    std::string relationships_xml() const;
    // The slide's part, copies included, as serialize_xml writes a document.
    void write_xml(pugi::xml_writer& out) const;
    // The same into a deflater. A large set of copies that several slides hold alike
    // (a page header) is deflated once, by the first of them written, and copied
    // deflated into each. Safe to call for several slides at once.
    void write_xml(PartDeflater& out) const;

private:
    friend class Presentation;  // names a slide drawn apart as it joins the deck
    friend struct SlideCopies;  // the copy machinery (slide_copies_impl.h)
    struct Rel {
        std::string id, type, target;
        bool external;
    };
    // A copy of the shape on top of the slide's shapes, as it stands.
    pugi::xml_node append_shape(pugi::xml_node shape);
    // A new shape parsed from its whole XML, on top of the slide's shapes.
    pugi::xml_node new_shape_element(std::string_view xml);
    void write_to(pugi::xml_writer& out, PartDeflater* deflater) const;

    std::string part_name_;
    std::uint32_t slide_id_;
    pugi::xml_document doc_;
    pugi::xml_node tree_;
    std::uint32_t next_shape_id_ = 2;  // 1 is the shape tree itself
    // The shapes copied here, and this slide's shapes as copied elsewhere.
    std::unique_ptr<SlideCopies> copies_;
    std::vector<Rel> rels_;
    std::map<std::tuple<std::string, std::string, bool>, std::string> rel_ids_;  // (type, target, external) -> id
};

// The shapes of a slide drawn once to be copied onto others (a page header), made once
// into the text their copies are written from, with their hyperlinks' relationships.
// It keeps nothing of the slide, which may change or go afterwards, and never changes:
// several slides may copy it at once (Slide::add_copies_of), each in its own thread.
class SlideStamp {
public:
    // Throws std::logic_error when `drawn` holds copies itself.
    explicit SlideStamp(const Slide& drawn);

    // How many shapes each copy adds.
    std::size_t shape_count() const;

private:
    friend class Slide;
    std::shared_ptr<const CopyText> text_;
};

// A slide drawn apart from the deck (made as Slide("", 0)) and written out, ready to
// join a deck (Presentation::add_slide): serialised and deflated in the thread that
// makes it, where its XML was built and is freed.
class FinishedSlide {
public:
    explicit FinishedSlide(std::unique_ptr<Slide> slide);

private:
    friend class Presentation;
    std::shared_ptr<const DeflatedPart> xml_;
    std::shared_ptr<const DeflatedPart> rels_;
};

struct CoreProperties {
    std::string title;
    std::string creator;
    std::string last_modified_by;
    std::chrono::system_clock::time_point created;
    std::chrono::system_clock::time_point modified;
};

// A presentation made from our own default template: theme, slide master, the
// "Title Slide", "Title Only" and "Blank" layouts, 13.33 x 7.5 in slides.
class Presentation {
public:
    static constexpr Emu kDefaultSlideWidth = 12192000;
    static constexpr Emu kDefaultSlideHeight = 6858000;

    Presentation();
    ~Presentation();
    Presentation(Presentation&&) noexcept;
    Presentation& operator=(Presentation&&) noexcept;

    Emu slide_width() const { return slide_width_; }
    Emu slide_height() const { return slide_height_; }
    void set_slide_size(Emu width, Emu height);

    CoreProperties& core_properties() { return core_; }
    const CoreProperties& core_properties() const { return core_; }

    // A new slide from the Blank layout, after the others.
    Slide& add_slide();
    // A slide drawn apart (made as Slide("", 0), such as on a worker), after the others:
    // it takes the next slide's part name and id, as add_slide would give them.
    Slide& add_slide(std::unique_ptr<Slide> drawn);
    // A slide drawn and written apart, after the others, finished: it takes the next
    // slide's part name and id.
    void add_slide(FinishedSlide written);
    std::size_t slide_count() const { return slides_.size(); }
    // A slide not yet finished; throws std::out_of_range past the last slide and
    // std::logic_error for a finished one.
    Slide& slide(std::size_t index);

    // Finishes every slide added so far: each is serialised and deflated on the deck's
    // workers and its XML freed, so that the deck's memory follows the slides being
    // drawn rather than the whole deck. A finished slide can no longer be reached or
    // changed (references to it dangle); the deck is saved as if it had stayed. While
    // as many slides as there are workers are being written, the call waits for the
    // oldest. A failure to write a slide is thrown by the next save or to_bytes.
    void finish_slides();

    // The deck's workers, which write the finished slides; slides may be drawn on them
    // too, one Slide to a task. Made at the first call; at most as many run as the
    // machine has cores, started as the tasks call for them (work_pool.h).
    WorkPool& workers();

    // The whole package as zip bytes.
    std::string to_bytes() const;
    // Writes the deck to a temporary file beside `file` and renames it into place.
    // Throws UnwritableTargetError when the target cannot be written.
    void save(const std::filesystem::path& file) const;

private:
    // The deck's parts, the finished slides' waited for.
    Package package() const;
    struct SlideRecord;
    // The record of a new slide after the others, with its part name and id.
    SlideRecord& next_record();

    Emu slide_width_ = kDefaultSlideWidth;
    Emu slide_height_ = kDefaultSlideHeight;
    CoreProperties core_;
    // Each slide in deck order: its DOM until it is finished, then its written parts.
    std::vector<std::unique_ptr<SlideRecord>> slides_;
    std::size_t finished_ = 0;  // slides_[0, finished_) are finished
    std::size_t waited_ = 0;    // slides_[0, waited_) are written
    // Last, so that it ends first: its queued tasks hold what they use themselves.
    std::unique_ptr<WorkPool> workers_;
};

}  // namespace velvane::ooxml
