// The import launch: options, safeguards and checks, in the order the user meets them.
#include "appcore/import_launch.h"

#include "ooxml/workbook.h"
#include "platform/utf8.h"
#include "template/cell_text.h"
#include "template/kinds.h"
#include "template/text.h"

namespace velvane::appcore {

using msproject::ImportMode;
using msproject::InputMode;
using msproject::PlanSource;
namespace {

const std::string kDatesOnlyLabel = "\"Update Dates, % Complete & Critical Only\"";

// A word of the tab parsed into its type; a word the tab never writes is told to the user.
template <class Parse>
auto parsed(Parse parse, std::string_view word, std::string_view what, LaunchDialogs& dialogs)
    -> decltype(parse(word)) {
    // The empty result is handed back along with the warning, so the caller just has to stop. The
    // action "merge", if the parser does not know it, gives: Unknown import action "merge".
    auto kind = parse(word);
    if (!kind) dialogs.warning("MS Project", "Unknown " + std::string(what) + " \"" + std::string(word) + "\".");
    return kind;
}

}  // namespace

bool has_active_selection_marker(const std::filesystem::path& workbook) {
    const ooxml::WorkbookReader reader = ooxml::WorkbookReader::open(workbook);
    const ooxml::WorksheetReader* config = reader.sheet("Config");
    if (config == nullptr) return false;
    // Row 33, column 2 is cell B33. A stored boolean false counts as no mark at once; other
    // values, a boolean true included, are judged by their text form, so " Yes " is trimmed and
    // lowered to "yes" and matches.
    const ooxml::CellValue value = config->value(33, 2);
    if (const bool* b = std::get_if<bool>(&value); b != nullptr && !*b) return false;
    return tmpl::to_lower(tmpl::trim(tmpl::text_form(value))) == "yes";
}

std::optional<ImportOptions> prepare_import(const std::string& mode, const MspTabState& tab,
                                            const ConfigTabValues& config, LaunchDialogs& dialogs,
                                            const std::function<void()>& set_dates_only) {
    const auto action = parsed(msproject::parse_import_mode, mode, "import action", dialogs);
    if (!action) return std::nullopt;
    const auto source = parsed(msproject::parse_plan_source, tab.msp_source, "plan source", dialogs);
    if (!source) return std::nullopt;
    const auto input_mode = parsed(msproject::parse_input_mode, tab.msp_input_mode, "input mode", dialogs);
    if (!input_mode) return std::nullopt;
    const auto view = parsed(tmpl::parse_view_mode, tab.msp_gen_view_mode, "roadmap view", dialogs);
    if (!view) return std::nullopt;

    // The two options below that end in `&& update` mean nothing for a new template. Their check
    // boxes may still be on from an earlier update, so a create with msp_remap_deps on gets
    // remap_deps false.
    const bool update = *action == ImportMode::Update;
    ImportOptions o;
    o.mode = *action;
    o.flag = tab.msp_flag_field;
    o.swimlane_fld = tab.msp_swimlane_field;
    o.name_fld = tab.msp_name_field;
    o.include_deps = tab.msp_include_deps;
    o.remap_deps = tab.msp_remap_deps && update;
    o.dates_only = tab.msp_dates_only && update;
    o.source = *source;
    o.input_mode = *input_mode;
    o.roadmap_name = std::string(tmpl::trim(tab.msp_roadmap_name));

    // The tab record is const and its dates_only was copied above, so the option has to be set
    // here as well as in the window. Calling set_dates_only alone would start a full update behind
    // a ticked box.
    const auto switch_to_dates_only = [&] {
        o.dates_only = true;
        if (set_dates_only) set_dates_only();
    };

    // Asks when the current selection would drive a full update: source "active", mode "update",
    // input "sel_add" and dates-only off brings up the question. With dates-only already on, or
    // with another input mode, the launch goes on without it. Yes continues with dates-only set,
    // which also keeps the marker check further down quiet.
    if (o.source == PlanSource::Active && (o.input_mode == InputMode::Selection || o.input_mode == InputMode::SelAdd) &&
        update &&
        !o.dates_only) {
        const std::string text = "This template was created with Active Selection.\n\n"
                                 "Full update is not recommended \u2014 tasks without tags\n"
                                 "will be marked as removed.\n\n"
                                 "Switch to " + kDatesOnlyLabel + "?";
        if (!dialogs.ask_yes_no("Active Selection Warning", text)) return std::nullopt;
        switch_to_dates_only();
    }

    // One field carries the plan's path for both file kinds, despite its name. For the active
    // project it stays empty, which is why the check on an empty path leaves that source out.
    o.xml_path = platform::path_from_utf8(o.source == PlanSource::Xml   ? tab.msp_xml_path
                                          : o.source == PlanSource::Mpp ? tab.msp_mpp_path
                                                                        : std::string());
    o.gen_after = tab.msp_gen_after;
    o.gen_view_mode = *view;
    o.push_config = tab.msp_push_config;
    o.config_values = config;

    if (o.source != PlanSource::Active && o.xml_path.empty()) {
        dialogs.warning("MS Project",
                        std::string("Please select a ") + (o.source == PlanSource::Xml ? "XML" : "MPP") + " file.");
        return std::nullopt;
    }

    // The mark belongs to the template, so it is looked for whatever the plan's source is: an
    // update from an XML file can be switched too. The error_code form of exists keeps a bad path
    // from throwing, and a path that names nothing on disk skips the check.
    if (update && !tab.msp_upd_path.empty()) {
        std::error_code ec;
        const std::filesystem::path chosen = platform::path_from_utf8(tab.msp_upd_path);
        if (std::filesystem::exists(chosen, ec)) {
            bool marked = false;
            try {
                marked = has_active_selection_marker(chosen);
            } catch (const std::exception&) {
                marked = false;  // an unreadable template is the worker's to report
            }
            // When the question above has already switched the update, dates_only is true here and
            // the user is not told a second time.
            if (marked && !o.dates_only) {
                dialogs.information("Active Selection Template",
                                    "This template was created with Active Selection.\n\n"
                                    "Switching to " + kDatesOnlyLabel + " automatically.");
                switch_to_dates_only();
            }
        }
    }

    // Tested last, so a missing plan file is reported before a missing template path. Just an
    // empty path ends the launch here; whether the file exists is not tested at this point.
    o.out_path = platform::path_from_utf8(update ? tab.msp_upd_path : tab.msp_out_path);
    if (o.out_path.empty()) {
        dialogs.warning("MS Project", update ? "Please select an existing template." : "Please select an output file.");
        return std::nullopt;
    }
    return o;
}

}  // namespace velvane::appcore
