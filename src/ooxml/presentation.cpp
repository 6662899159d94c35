// The deck: its slides in order, finished on the deck's workers, and its package.
#include "ooxml/presentation.h"

#include "ooxml/package.h"
#include "ooxml/presentation_template.h"
#include "ooxml/slide_xml_impl.h"
#include "ooxml/work_pool.h"
#include "ooxml/xml.h"

#include <algorithm>
#include <ctime>
#include <future>
#include <stdexcept>

namespace velvane::ooxml {

using namespace slide_xml;

namespace {

// Part names run from the package root without a leading slash, while the targets in relationship
// entries are relative to the folder of the part that holds them. The theme is therefore
// "theme/theme1.xml" from presentation.xml and "../theme/theme1.xml" from the master, so moving a
// part means changing its targets in package() as well.
constexpr std::string_view kPresentationPart = "ppt/presentation.xml";
constexpr std::string_view kMasterPart = "ppt/slideMasters/slideMaster1.xml";
constexpr std::string_view kThemePart = "ppt/theme/theme1.xml";

constexpr std::string_view kCtPresentation =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
constexpr std::string_view kCtSlide = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml";
constexpr std::string_view kCtLayout = "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml";
constexpr std::string_view kCtMaster = "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml";
constexpr std::string_view kCtTheme = "application/vnd.openxmlformats-officedocument.theme+xml";
constexpr std::string_view kCtPresProps = "application/vnd.openxmlformats-officedocument.presentationml.presProps+xml";
constexpr std::string_view kCtViewProps = "application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml";
constexpr std::string_view kCtTableStyles =
    "application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml";
constexpr std::string_view kCtCore = "application/vnd.openxmlformats-package.core-properties+xml";
constexpr std::string_view kCtApp = "application/vnd.openxmlformats-officedocument.extended-properties+xml";

// Formats in UTC, which the literal Z promises, and in whole seconds: the epoch gives
// 1970-01-01T00:00:00Z. A four-digit year takes 20 characters and the terminator, well within the
// buffer.
std::string w3c_time(std::chrono::system_clock::time_point t) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
#ifdef _WIN32
    // The two platforms' functions take the same arguments in opposite orders.
    gmtime_s(&tm, &tt);
#else
    gmtime_r(&tt, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// A finished slide's parts: the slide deflated, its relationships as they stand.
struct WrittenSlide {
    std::shared_ptr<const DeflatedPart> xml;
    std::shared_ptr<const DeflatedPart> rels;
};

// Only reads the slide, so it can run on a worker. The slide streams into the deflater without its
// whole text being built first; the relationships are already one string, so deflate_part can size
// its window from their length.
WrittenSlide write_slide(const Slide& slide) {
    PartDeflater deflater;
    slide.write_xml(deflater);
    return {std::make_shared<const DeflatedPart>(deflater.finish()),
            std::make_shared<const DeflatedPart>(deflate_part(slide.relationships_xml()))};
}

}  // namespace

// Once filled, a record holds either `slide` or a valid `written`, and the other functions tell
// which by testing `slide`. The part name is kept here because package() still needs it after the
// slide is gone.
struct Presentation::SlideRecord {
    std::string part_name;
    std::uint32_t slide_id = 0;
    std::unique_ptr<Slide> slide;              // until finished
    std::shared_future<WrittenSlide> written;  // once finished
};

Presentation::Presentation() {
    // One reading of the clock serves both dates, so a new deck has them equal, cut to the whole
    // seconds that w3c_time can show.
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    core_.creator = "Velvane";
    core_.last_modified_by = "Velvane";
    core_.created = now;
    core_.modified = now;
}

// Defaulted here rather than in the header because destroying the unique_ptrs needs SlideRecord
// and WorkPool to be complete types. The tasks finish_slides submits hold their slides and not the
// deck, so the deck can be moved while they run.
Presentation::~Presentation() = default;
Presentation::Presentation(Presentation&&) noexcept = default;
Presentation& Presentation::operator=(Presentation&&) noexcept = default;

// A side out of range is moved to the nearer limit rather than refused: 500000 becomes 914400 (one
// inch) and 60000000 becomes 51206400. Each side is fitted by itself, so the proportions can
// change.
void Presentation::set_slide_size(Emu width, Emu height) {
    // PresentationML allows 1 to 51206400 EMU (56 in) on each side.
    auto fit = [](Emu v) { return v < 914400 ? Emu{914400} : v > 51206400 ? Emu{51206400} : v; };
    slide_width_ = fit(width);
    slide_height_ = fit(height);
}

// The empty name and the 0 are placeholders, which the overload below overwrites.
Slide& Presentation::add_slide() { return add_slide(std::make_unique<Slide>("", 0)); }

// Numbers follow the position in the deck: the first slide is slide1.xml with id 256, the lowest
// the format allows, and the third is slide3.xml with id 258. The record comes back holding
// neither a slide nor a written result, so the caller must fill it before anything else walks
// slides_.
Presentation::SlideRecord& Presentation::next_record() {
    const std::size_t n = slides_.size() + 1;
    auto record = std::make_unique<SlideRecord>();
    record->part_name = "ppt/slides/slide" + std::to_string(n) + ".xml";
    record->slide_id = static_cast<std::uint32_t>(255 + n);
    slides_.push_back(std::move(record));
    return *slides_.back();
}

// `drawn` must not be null. The slide stays at its own heap address, so the returned reference
// survives later additions and lasts until finish_slides takes the slide.
Slide& Presentation::add_slide(std::unique_ptr<Slide> drawn) {
    SlideRecord& record = next_record();
    drawn->part_name_ = record.part_name;
    drawn->slide_id_ = record.slide_id;
    record.slide = std::move(drawn);
    return *record.slide;
}

FinishedSlide::FinishedSlide(std::unique_ptr<Slide> slide) {
    WrittenSlide written = write_slide(*slide);
    // The written parts hold nothing of the slide, so its XML can be freed here already.
    slide.reset();
    xml_ = std::move(written.xml);
    rels_ = std::move(written.rels);
}

// Wraps the parts in a future that is already fulfilled, so the record looks like one from
// finish_slides: waiting on it returns at once and package() reads both kinds alike.
void Presentation::add_slide(FinishedSlide written) {
    std::promise<WrittenSlide> done;
    done.set_value({std::move(written.xml_), std::move(written.rels_)});
    next_record().written = done.get_future().share();
}

// The test is not locked, so the first call must not be made from two threads at once.
WorkPool& Presentation::workers() {
    if (!workers_) workers_ = std::make_unique<WorkPool>();
    return *workers_;
}

// The index counts from 0 but the message from 1: slide(0) reports "slide 1".
Slide& Presentation::slide(std::size_t index) {
    SlideRecord& record = *slides_.at(index);
    if (!record.slide) throw std::logic_error("slide " + std::to_string(index + 1) + " is finished");
    return *record.slide;
}

void Presentation::finish_slides() {
    WorkPool& pool = workers();
    // At least two, so that even with a single worker one slide can queue while another is
    // written.
    const std::size_t most_at_once = std::max<std::size_t>(2, pool.size());
    // Both counters are members, so a later call goes on where the last one stopped. With a limit
    // of 4 and slides 0 to 3 submitted, the loop waits for slide 0 before it submits slide 4.
    // Every record below finished_ has a valid future, which the wait needs; wait() does not
    // throw, so a failure stays in the future until package() calls get().
    for (; finished_ < slides_.size(); ++finished_) {
        while (finished_ - waited_ >= most_at_once) slides_[waited_++]->written.wait();
        SlideRecord& record = *slides_[finished_];
        if (!record.slide) continue;  // written apart
        // The task drops the slide as it ends: its state, and the task in it, live on
        // with the future.
        record.written = pool.submit([slide = std::shared_ptr<const Slide>(std::move(record.slide))]() mutable {
                                 // Moving out of the capture is what needs `mutable`. `own` is
                                 // destroyed only after the return value is built, so write_slide
                                 // reads a live slide.
                                 const std::shared_ptr<const Slide> own = std::move(slide);
                                 return write_slide(*own);
                             }).share();
    }
}

// Built anew for each save. Slides not yet finished are serialised here in the caller's thread and
// stay editable; finished ones are waited for.
Package Presentation::package() const {
    Package pkg;
    pkg.set_display_name("presentation.pptx");
    // The parts set below without a content type rely on these defaults, which go by file
    // extension.
    pkg.set_default_content_type("rels", "application/vnd.openxmlformats-package.relationships+xml");
    pkg.set_default_content_type("xml", "application/xml");

    pkg.set_part("_rels/.rels", relationships_part({
                                    {"rId1", std::string(reltype::kOfficeDocument), std::string(kPresentationPart)},
                                    {"rId2", std::string(reltype::kCoreProperties), "docProps/core.xml"},
                                    {"rId3", std::string(reltype::kExtendedProperties), "docProps/app.xml"},
                                }));

    // presentation.xml and its relationships
    std::vector<RelEntry> pres_rels;
    // Must stay first, since p:sldMasterId below names rId1 literally. Later ids are the list's
    // size plus one: with two slides, they take rId2 and rId3, and presProps gets rId4.
    pres_rels.push_back({"rId1", rel_type("slideMaster"), "slideMasters/slideMaster1.xml"});
    pugi::xml_document pres;
    pugi::xml_node root = pres.append_child("p:presentation");
    root.append_attribute("xmlns:a") = ns::kDrawingMain;
    root.append_attribute("xmlns:r") = ns::kRelationships;
    root.append_attribute("xmlns:p") = ns::kPresentationMain;
    root.append_attribute("saveSubsetFonts") = 1;
    // The schema fixes the order of the root's children: masters, slides, slide size, notes size.
    pugi::xml_node master_id = add(add(root, "p:sldMasterIdLst"), "p:sldMasterId");
    // Master ids start at 2^31, above the range of slide ids.
    master_id.append_attribute("id") = 2147483648u;
    master_id.append_attribute("r:id") = "rId1";
    if (!slides_.empty()) {
        pugi::xml_node list = add(root, "p:sldIdLst");
        for (const auto& slide : slides_) {
            const std::string rid = "rId" + std::to_string(pres_rels.size() + 1);
            // Drops "ppt/", since the target is relative to presentation.xml:
            // "ppt/slides/slide3.xml" becomes "slides/slide3.xml". This relies on the prefix
            // next_record gives.
            pres_rels.push_back({rid, rel_type("slide"), slide->part_name.substr(4)});
            pugi::xml_node id = add(list, "p:sldId");
            id.append_attribute("id") = slide->slide_id;
            id.append_attribute("r:id") = rid.c_str();
        }
    }
    pugi::xml_node size = add(root, "p:sldSz");
    size.append_attribute("cx") = static_cast<long long>(slide_width_);
    size.append_attribute("cy") = static_cast<long long>(slide_height_);
    pugi::xml_node notes = add(root, "p:notesSz");
    notes.append_attribute("cx") = 6858000;
    notes.append_attribute("cy") = 9144000;
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // others may then be plain braces.
    for (auto [type, target] : {std::pair{"presProps", "presProps.xml"}, {"viewProps", "viewProps.xml"},
                                {"theme", "theme/theme1.xml"}, {"tableStyles", "tableStyles.xml"}}) {
        pres_rels.push_back({"rId" + std::to_string(pres_rels.size() + 1), rel_type(type), target});
    }
    pkg.set_part(kPresentationPart, serialize_xml(pres), kCtPresentation);
    pkg.set_part("ppt/_rels/presentation.xml.rels", relationships_part(pres_rels));

    // master, layouts, theme and the presentation-wide properties
    pkg.set_part(kMasterPart, std::string(deck_template::slide_master()), kCtMaster);
    std::vector<RelEntry> master_rels;
    // Counted from 1 so that the file name, the relationship id and the template's layout share
    // one number; the theme takes the next id after the last layout.
    for (int i = 1; i <= deck_template::kLayoutCount; ++i) {
        const std::string layout = "slideLayout" + std::to_string(i) + ".xml";
        master_rels.push_back({"rId" + std::to_string(i), rel_type("slideLayout"), "../slideLayouts/" + layout});
        pkg.set_part("ppt/slideLayouts/" + layout, std::string(deck_template::slide_layout(i)), kCtLayout);
        pkg.set_part("ppt/slideLayouts/_rels/" + layout + ".rels",
                     relationships_part({{"rId1", rel_type("slideMaster"), "../slideMasters/slideMaster1.xml"}}));
    }
    master_rels.push_back({"rId" + std::to_string(deck_template::kLayoutCount + 1), rel_type("theme"),
                           "../theme/theme1.xml"});
    pkg.set_part("ppt/slideMasters/_rels/slideMaster1.xml.rels", relationships_part(master_rels));
    pkg.set_part(kThemePart, std::string(deck_template::theme()), kCtTheme);
    pkg.set_part("ppt/presProps.xml", std::string(deck_template::presentation_properties()), kCtPresProps);
    pkg.set_part("ppt/viewProps.xml", std::string(deck_template::view_properties()), kCtViewProps);
    pkg.set_part("ppt/tableStyles.xml", std::string(deck_template::table_styles()), kCtTableStyles);

    for (const auto& record : slides_) {
        const std::string rels_name = Package::rels_part_name(record->part_name);
        if (record->slide) {
            std::string xml;
            StringWriter writer(xml);
            record->slide->write_xml(writer);
            pkg.set_part(record->part_name, std::move(xml), kCtSlide);
            pkg.set_part(rels_name, record->slide->relationships_xml());
        } else {
            // Blocks until the slide is written, and rethrows here what its task threw. A shared
            // future can be read again, so a second save reuses the same deflated parts.
            const WrittenSlide& written = record->written.get();
            pkg.set_deflated_part(record->part_name, written.xml, kCtSlide);
            pkg.set_deflated_part(rels_name, written.rels);
        }
    }

    // document properties
    pugi::xml_document core;
    pugi::xml_node cp = core.append_child("cp:coreProperties");
    cp.append_attribute("xmlns:cp") = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
    cp.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
    cp.append_attribute("xmlns:dcterms") = "http://purl.org/dc/terms/";
    cp.append_attribute("xmlns:dcmitype") = "http://purl.org/dc/dcmitype/";
    cp.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    add(cp, "dc:title").text().set(xml_safe_text(core_.title).c_str());
    add(cp, "dc:creator").text().set(xml_safe_text(core_.creator).c_str());
    add(cp, "cp:lastModifiedBy").text().set(xml_safe_text(core_.last_modified_by).c_str());
    add(cp, "cp:revision").text().set("1");
    for (auto [name, when] : {std::pair{"dcterms:created", core_.created}, {"dcterms:modified", core_.modified}}) {
        pugi::xml_node n = add(cp, name);
        // Dublin Core dates in this part must name their type, which is why the xsi namespace is
        // declared on the root.
        n.append_attribute("xsi:type") = "dcterms:W3CDTF";
        n.text().set(w3c_time(when).c_str());
    }
    pkg.set_part("docProps/core.xml", serialize_xml(core), kCtCore);

    pugi::xml_document app;
    pugi::xml_node props = app.append_child("Properties");
    props.append_attribute("xmlns") = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
    props.append_attribute("xmlns:vt") = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
    add(props, "TotalTime").text().set("0");
    add(props, "Application").text().set("Velvane");
    add(props, "PresentationFormat").text().set("Custom");
    // The one value here that follows the deck, counting finished and unfinished slides alike; the
    // others are constants.
    add(props, "Slides").text().set(static_cast<unsigned long long>(slides_.size()));
    add(props, "Notes").text().set("0");
    add(props, "HiddenSlides").text().set("0");
    add(props, "ScaleCrop").text().set("false");
    add(props, "LinksUpToDate").text().set("false");
    add(props, "SharedDoc").text().set("false");
    add(props, "HyperlinksChanged").text().set("false");
    pkg.set_part("docProps/app.xml", serialize_xml(app), kCtApp);
    return pkg;
}

// Like save, this assembles the whole package again, so changes made since the last call are
// included and a failed slide write is thrown from here.
std::string Presentation::to_bytes() const { return package().to_bytes(); }

void Presentation::save(const std::filesystem::path& file) const { package().save(file); }

}  // namespace velvane::ooxml
