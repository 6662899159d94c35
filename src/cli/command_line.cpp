// The command line of velvane-import: argument parsing and the import steps.

#include "command_line.h"

#include "msproject/derivation.h"
#include "msproject/errors.h"
#include "msproject/field_ids.h"
#include "msproject/msp_tab_rules.h"
#include "msproject/template_fit.h"
#include "msproject/template_updater.h"
#include "msproject/template_writer.h"
#include "msproject/xml_reader.h"
#include "platform/short_date.h"
#include "template/locale_date.h"

#include <filesystem>
#include <memory>
#include <set>

namespace velvane::cli {

namespace {

constexpr std::string_view kProgram = "velvane-import";
constexpr std::string_view kDescription = "Convert MS Project XML export to Velvane Excel template.";

std::string choices() {
    std::string out = "{";
    for (const auto& name : msproject::text_field_names()) out += (out.size() > 1 ? "," : "") + name;
    return out + "}";
}

std::string usage() {
    return "usage: " + std::string(kProgram) + " [-h] [--flag-field " + choices() + "]\n" +
           "                      [--swimlane-field " + choices() + "]\n" +
           "                      [--name-field " + choices() + "]\n" +
           "                      [--update EXISTING_XLSX]\n" +
           "                      xml_file [output_file]\n";
}

std::string help() {
    return usage() + "\n" + std::string(kDescription) + "\n\n" +
           "positional arguments:\n"
           "  xml_file              Path to MS Project XML file\n"
           "  output_file           Path to output Excel file (.xlsx) \xE2\x80\x94 not needed with --update\n"
           "\n"
           "options:\n"
           "  -h, --help            show this help message and exit\n"
           "  --flag-field " + choices() + "\n"
           "                        Text field containing Roadmap/Swimlane/Child/Task/Milestone/SD flags (default: Text1)\n"
           "  --swimlane-field " + choices() + "\n"
           "                        Text field for swimlane override or display name (default: flag-field + 1)\n"
           "  --name-field " + choices() + "\n"
           "                        Text field for task display name override (default: flag-field + 2)\n"
           "  --update EXISTING_XLSX\n"
           "                        Update an existing template from XML instead of creating a new one\n";
}

[[noreturn]] void reject(std::ostream& err, const std::string& why) {
    err << usage() << kProgram << ": error: " << why << "\n";
    throw ExitRequest(2, "");
}

std::string field_choice(std::ostream& err, const std::string& option, const std::string& value) {
    for (const auto& name : msproject::text_field_names()) {
        if (name == value) return value;
    }
    std::string listed;
    for (const auto& name : msproject::text_field_names()) listed += (listed.empty() ? "'" : ", '") + name + "'";
    reject(err, "argument " + option + ": invalid choice: '" + value + "' (choose from " + listed + ")");
}

void print_lines(std::ostream& out, std::string_view text) { out << text << "\n"; }

void print_warnings(std::ostream& out, const std::vector<std::string>& warnings) {
    if (!warnings.empty()) {
        out << "\nWarnings (" << warnings.size() << "):\n";
        for (const auto& w : warnings) out << w << "\n";
    } else {
        out << "\nNo warnings.\n";
    }
}

}  // namespace

Arguments parse_arguments(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments a;
    std::vector<std::string> positional;
    std::vector<std::string> unrecognised;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            out << help();
            throw ExitRequest(0, "");
        }
        const auto eq = arg.find('=');
        const std::string option = arg.substr(0, eq);
        std::optional<std::string> value;
        if (option == "--flag-field" || option == "--swimlane-field" || option == "--name-field" ||
            option == "--update") {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-')) {
                value = args[++i];
            } else {
                reject(err, "argument " + option + ": expected one argument");
            }
            if (option == "--flag-field") a.flag_field = field_choice(err, option, *value);
            if (option == "--swimlane-field") a.swimlane_field = field_choice(err, option, *value);
            if (option == "--name-field") a.name_field = field_choice(err, option, *value);
            if (option == "--update") a.update = *value;
            continue;
        }
        unrecognised.push_back(arg);
    }
    if (positional.empty()) reject(err, "the following arguments are required: xml_file");
    a.xml_file = positional[0];
    if (positional.size() > 1) a.output_file = positional[1];
    for (std::size_t i = 2; i < positional.size(); ++i) unrecognised.push_back(positional[i]);
    if (!unrecognised.empty()) {
        std::string listed;
        for (const auto& u : unrecognised) listed += (listed.empty() ? "" : " ") + u;
        reject(err, "unrecognized arguments: " + listed);
    }
    return a;
}

void run_import(Arguments args, std::ostream& out) {
    // The two fields after the flag field (parse_arguments lets only Text1..Text30 in).
    const msproject::OffsetFields offset =
        msproject::auto_offset(args.flag_field).value_or(msproject::OffsetFields{"Text2", "Text3"});
    if (!args.swimlane_field) args.swimlane_field = offset.swimlane;
    if (!args.name_field) args.name_field = offset.name;

    std::error_code ec;
    if (!std::filesystem::exists(args.xml_file, ec)) {
        throw ExitRequest(1, "ERROR: XML file not found: " + args.xml_file);
    }
    const bool update = args.update && !args.update->empty();
    // A create run needs a file to write: an empty path (or an empty --update, which
    // means create) counts as none.
    if (!update && (!args.output_file || args.output_file->empty())) {
        throw ExitRequest(1, "ERROR: output_file is required when not using --update");
    }
    if (args.output_file && !args.output_file->empty() && !args.output_file->ends_with(".xlsx")) {
        *args.output_file += ".xlsx";
    }

    out << "\nVelvane MS Project Importer\n"
        << "  XML file:      " << args.xml_file << "\n"
        << "  Output file:   " << args.output_file.value_or("(none)") << "\n"
        << "  Flag field:    " << args.flag_field << "\n"
        << "  Swimlane field:" << *args.swimlane_field << "\n"
        << "  Name field:    " << *args.name_field << "\n\n";

    // The layer prints a failure's lines before it throws: they are kept, so that the
    // failure is not printed twice.
    std::string printed;
    const msproject::DiagnosticSink sink = [&out, &printed](std::string_view line) {
        print_lines(out, line);
        if (printed.size() > 16384) printed.erase(0, printed.size() - 8192);
        printed.append(line).push_back('\n');
    };
    try {
        const auto picture = platform::read_short_date_picture();
        const tmpl::LocaleDates dates =
            picture ? tmpl::LocaleDates::from_windows_picture(*picture) : tmpl::LocaleDates::fallback();

        out << "Step 1: Parsing XML...\n";
        // The parsed document is only needed for the field map: the plan goes once the
        // roadmaps are derived, before the workbook is built.
        auto plan = std::make_unique<msproject::ParsedPlan>(msproject::parse_xml(args.xml_file, sink, dates));
        const msproject::FieldIdMap fields = msproject::build_field_id_map(plan->root(), sink);
        const std::string flag_id = *msproject::field_id_for(fields, args.flag_field);
        const std::string swimlane_id = *msproject::field_id_for(fields, *args.swimlane_field);
        const std::string name_id = *msproject::field_id_for(fields, *args.name_field);
        out << "  Flag field ID:     " << flag_id << " (" << args.flag_field << ")\n"
            << "  Swimlane field ID: " << swimlane_id << " (" << *args.swimlane_field << ")\n"
            << "  Name field ID:     " << name_id << " (" << *args.name_field << ")\n";

        out << "Step 2: Running state machine...\n";
        msproject::Derivation derived = msproject::run_state_machine(plan->tasks, flag_id, swimlane_id, name_id);
        // An update tells rows whose task left the plan from those that only left their roadmap.
        std::set<std::string> all_task_uids;
        for (const auto& task : plan->tasks) {
            if (!task.uid.empty()) all_task_uids.insert(task.uid);
        }
        plan.reset();
        if (derived.roadmaps.empty()) {
            // The tag warnings say why no task made a roadmap.
            if (!derived.warnings.empty()) print_warnings(out, derived.warnings);
            throw ExitRequest(1, "ERROR: No roadmap data found. Make sure tasks are flagged correctly.");
        }
        std::size_t total_rows = 0;
        for (const auto& r : derived.roadmaps) total_rows += r.rows.size();
        out << "  Found " << derived.roadmaps.size() << " roadmap(s), " << total_rows << " task rows\n";
        for (const auto& r : derived.roadmaps) out << "    '" << r.name << "': " << r.rows.size() << " rows\n";

        const msproject::WriterContext ctx{dates.excel_date_fmt(), sink};
        out << "Step 3: Resolving dependencies...\n";
        std::vector<std::string> all_warnings = derived.warnings;
        for (auto& w : msproject::fit_rows_to_template(derived.roadmaps)) all_warnings.push_back(std::move(w));
        for (auto& w : msproject::resolve_dependencies(derived.roadmaps)) all_warnings.push_back(std::move(w));

        if (update) {
            out << "Step 4: Updating existing template...\n";
            if (!std::filesystem::exists(*args.update, ec)) {
                throw ExitRequest(1, "ERROR: Existing template not found: " + *args.update);
            }
            msproject::UpdateInput input;
            input.roadmaps = std::move(derived.roadmaps);
            input.template_path = *args.update;
            input.all_task_uids = std::move(all_task_uids);
            const auto [stats, update_warnings] = msproject::update_excel(std::move(input), {ctx, {}});
            for (const auto& w : update_warnings) all_warnings.push_back(w);
            print_warnings(out, all_warnings);
            out << "\nDone.\n"
                << "  Updated:             " << stats.updated << "\n"
                << "  New (green):         " << stats.new_ << "\n"
                << "  Removed/red (unflagged): " << stats.removed << "\n"
                << "  Deleted/red (gone):  " << stats.deleted << "\n"
                << "  Inactive (yellow):   " << stats.inactive << "\n"
                << "  Skipped (no UID):    " << stats.skipped << "\n"
                << "\nOpen '" << *args.update << "' in Velvane to generate.\n";
            return;
        }
        out << "Step 4: Writing Excel template...\n";
        msproject::write_excel(derived.roadmaps, *args.output_file, ctx);

        print_warnings(out, all_warnings);
        out << "\nDone.\n"
            << "  Roadmaps:     " << derived.roadmaps.size() << "\n"
            << "  Total rows:   " << total_rows << "\n"
            << "  Warnings:     " << all_warnings.size() << "\n"
            << "\nOpen '" << *args.output_file << "' in Velvane to generate.\n";
    } catch (const msproject::ImportError& e) {
        if (printed.ends_with(std::string(e.what()) + "\n")) throw ExitRequest(1, "");
        throw;
    }
}

}  // namespace velvane::cli
