// The command line of velvane-import: argument parsing and the import steps.

#include "command_line.h"

#include "msproject/errors.h"
#include "msproject/import_plan.h"
#include "msproject/text_fields.h"
#include "msproject/xml_reader.h"
#include "ooxml/error.h"
#include "platform/utf8.h"
#include "template/errors.h"
#include "template/locale_date.h"

#include <filesystem>
#include <new>

namespace velvane::cli {

namespace {

constexpr std::string_view kProgram = "velvane-import";
constexpr std::string_view kDescription = "Convert MS Project XML export to Velvane Excel template.";

std::string choices() {
    std::string out = "{";
    // The brace already makes the length 1, so the comma is left out before the first name only.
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

// Ends the run on a usage error with status 2. The text is written here and the ExitRequest
// carries an empty message, so report_failure adds nothing to it.
[[noreturn]] void reject(std::ostream& err, const std::string& why) {
    err << usage() << kProgram << ": error: " << why << "\n";
    throw ExitRequest(2, "");
}

// Returns the value when it is exactly one of the known field names; case counts, so "text1" is
// rejected. The function can end without a return because reject does not come back.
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

// Reads the arguments in one pass from left to right. Unknown options are only collected on the
// way and reported at the end, so "--bogus -h" still prints the help and leaves with status 0. A
// bad field name or an option without its value stops the pass at once.
Arguments parse_arguments(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments a;
    std::vector<std::string> positional;
    std::vector<std::string> unrecognised;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument and a lone "-" count as positional, and so does everything after "--".
        // The empty test must come before the look at the first character.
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
        // Without "=" the position is npos and the whole argument is the option name. Only the
        // first "=" splits, so "--update=a=b.xlsx" gives the value "a=b.xlsx".
        const std::string option = arg.substr(0, eq);
        std::optional<std::string> value;
        if (option == "--flag-field" || option == "--swimlane-field" || option == "--name-field" ||
            option == "--update") {
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size() && (args[i + 1].empty() || args[i + 1][0] != '-')) {
                // Moving the index on keeps the value from being read again as a positional
                // argument.
                value = args[++i];
            } else {
                reject(err, "argument " + option + ": expected one argument");
            }
            // A repeated option overwrites the earlier value, so the last one counts.
            if (option == "--flag-field") a.flag_field = field_choice(err, option, *value);
            if (option == "--swimlane-field") a.swimlane_field = field_choice(err, option, *value);
            if (option == "--name-field") a.name_field = field_choice(err, option, *value);
            if (option == "--update") a.update = *value;
            continue;
        }
        unrecognised.push_back(arg);
    }
    // Checked before the unknown arguments are reported, so a line that has both faults names the
    // missing file.
    if (positional.empty()) reject(err, "the following arguments are required: xml_file");
    a.xml_file = positional[0];
    if (positional.size() > 1) a.output_file = positional[1];
    // Positional arguments from the third on join the unknown options, after them in the message.
    for (std::size_t i = 2; i < positional.size(); ++i) unrecognised.push_back(positional[i]);
    if (!unrecognised.empty()) {
        std::string listed;
        for (const auto& u : unrecognised) listed += (listed.empty() ? "" : " ") + u;
        reject(err, "unrecognized arguments: " + listed);
    }
    return a;
}

// Turns a caught failure into its output and the exit status: an ExitRequest brings its own
// status, everything else gives 1. The failure is rethrown here so that the handlers can sort it
// by type. It must hold an exception, since rethrowing a null pointer is undefined.
int report_failure(const std::exception_ptr& failure, std::ostream& out, std::ostream& err) {
    // A message for the user, on standard output, marked once.
    const auto tell = [&](std::string_view text) {
        // run_import's own messages and some of the layer's may already begin with the mark, so it
        // is added only where it is absent.
        out << (text.starts_with("ERROR") ? "" : "ERROR: ") << text << "\n";
        out.flush();
        return 1;
    };
    // Anything else, on standard error; nothing here needs memory of its own.
    const auto complain = [&](const char* text) {
        out.flush();
        err << kProgram << ": " << text << "\n";
        err.flush();
        return 1;
    };
    try {
        std::rethrow_exception(failure);
    } catch (const ExitRequest& exit) {
        // An empty message means that the text has already been written, as after the help, a
        // usage error or a failure the sink has printed.
        if (*exit.what()) out << exit.what() << "\n";
        out.flush();
        // The status passes through unchanged: 0 after the help, 2 after a usage error, 1 for the
        // failures run_import raises.
        return exit.status();
    } catch (const std::bad_alloc&) {
        return complain("out of memory");
    } catch (const ooxml::OutOfMemoryError&) {
        return complain("out of memory");
    } catch (const msproject::ImportError& e) {
        return tell(e.what());
    } catch (const ooxml::Error& e) {
        return tell(e.what());
    } catch (const tmpl::TemplateError& e) {
        return tell(e.what());
    } catch (const std::exception& e) {
        return complain(e.what());
    } catch (...) {
        return complain("the import stopped on an unknown failure");
    }
}

// Runs one import from checked arguments and reports its progress on `out`. The arguments come by
// value because defaults and the file ending are filled in here. Failures leave as exceptions,
// which report_failure can turn into a message and a status.
void run_import(Arguments args, std::ostream& out) {
    // The two fields after the flag field (parse_arguments lets only Text1..Text30 in).
    const msproject::OffsetFields offset =
        msproject::auto_offset(args.flag_field).value_or(msproject::OffsetFields{"Text2", "Text3"});
    // A field given on the command line wins over the offset. After these two lines both optionals
    // hold a value, which the dereferences below rely on.
    if (!args.swimlane_field) args.swimlane_field = offset.swimlane;
    if (!args.name_field) args.name_field = offset.name;

    std::error_code ec;
    // With the error code, a path that cannot be examined does not throw; it counts as not found.
    if (!std::filesystem::exists(platform::path_from_utf8(args.xml_file), ec)) {
        throw ExitRequest(1, "ERROR: XML file not found: " + args.xml_file);
    }
    // Fixes the kind of run for the rest of the function: args.update is dereferenced only when
    // this is true, and args.output_file only when it is false, where the next check makes sure it
    // is there.
    const bool update = args.update && !args.update->empty();
    // A create run needs a file to write: an empty path (or an empty --update, which
    // means create) counts as none.
    if (!update && (!args.output_file || args.output_file->empty())) {
        throw ExitRequest(1, "ERROR: output_file is required when not using --update");
    }
    // "Plan" becomes "Plan.xlsx". In an update run the name is completed as well, but it only
    // appears in the listing below.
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
        // Keeps the memory bounded: past 16384 bytes only the last 8192 stay. Trimming comes
        // before the append, so the newest line is always whole at the end, where the comparison
        // in the handler below looks.
        if (printed.size() > 16384) printed.erase(0, printed.size() - 8192);
        printed.append(line).push_back('\n');
    };
    try {
        const tmpl::LocaleDates& dates = tmpl::LocaleDates::of_process();

        out << "Step 1: Parsing XML...\n";
        // Parsing stands inside the try block so that an ImportError from it gets the same check
        // against the printed lines as one from import_plan.
        msproject::ParsedPlan plan = msproject::parse_xml(platform::path_from_utf8(args.xml_file), sink, dates);

        msproject::PlanImport request;
        request.mode = update ? msproject::ImportMode::Update : msproject::ImportMode::Create;
        request.flag = args.flag_field;
        request.swimlane_fld = *args.swimlane_field;
        request.name_fld = *args.name_field;
        // One path serves both kinds of run: the existing workbook for an update, the file to
        // write for a create.
        request.template_path = platform::path_from_utf8(update ? *args.update : *args.output_file);

        // Filled by the derived callback during import_plan and read after it for the summary of a
        // create run.
        std::size_t roadmap_count = 0;
        std::size_t total_rows = 0;
        // The callbacks hold references to locals of this function, so they must not be kept or
        // called after it ends.
        msproject::PlanImportSteps steps;
        steps.field_ids = [&](const msproject::PlanFieldIds& ids) {
            out << "  Flag field ID:     " << ids.flag << " (" << args.flag_field << ")\n"
                << "  Swimlane field ID: " << ids.swimlane << " (" << *args.swimlane_field << ")\n"
                << "  Name field ID:     " << ids.name << " (" << *args.name_field << ")\n";
        };
        steps.derived = [&](const msproject::Roadmaps& roadmaps, const std::vector<std::string>& warnings) {
            if (roadmaps.empty()) {
                // The tag warnings say why no task made a roadmap.
                if (!warnings.empty()) print_warnings(out, warnings);
                throw ExitRequest(1, "ERROR: No roadmap data found. Make sure tasks are flagged correctly.");
            }
            roadmap_count = roadmaps.size();
            for (const auto& r : roadmaps) total_rows += r.rows.size();
            out << "  Found " << roadmap_count << " roadmap(s), " << total_rows << " task rows\n";
            for (const auto& r : roadmaps) out << "    '" << r.name << "': " << r.rows.size() << " rows\n";
        };
        // Announces each stage. Writing and updating are both numbered 4 because they are
        // alternatives.
        steps.step = [&](msproject::PlanStep step) {
            switch (step) {
                case msproject::PlanStep::derivation: out << "Step 2: Running state machine...\n"; break;
                case msproject::PlanStep::dependencies: out << "Step 3: Resolving dependencies...\n"; break;
                case msproject::PlanStep::write: out << "Step 4: Writing Excel template...\n"; break;
                case msproject::PlanStep::update:
                    out << "Step 4: Updating existing template...\n";
                    // The workbook to update is looked for only when this step is announced,
                    // unlike the XML file, which is checked before anything else.
                    if (!std::filesystem::exists(platform::path_from_utf8(*args.update), ec)) {
                        throw ExitRequest(1, "ERROR: Existing template not found: " + *args.update);
                    }
                    break;
            }
        };
        // The plan is moved in and must not be used afterwards.
        const msproject::PlanImportResult result = msproject::import_plan(
            std::move(plan), request, msproject::system_outputs(), steps, {dates.excel_date_fmt(), sink});

        print_warnings(out, result.warnings);
        out << "\nDone.\n";
        // An update reports the row counts from the result; a create reports the totals that the
        // derived callback gathered.
        if (update) {
            const msproject::ImportStats& stats = result.stats;
            out << "  Updated:             " << stats.updated << "\n"
                << "  New (green):         " << stats.new_ << "\n"
                << "  Removed/red (unflagged): " << stats.removed << "\n"
                << "  Deleted/red (gone):  " << stats.deleted << "\n"
                << "  Inactive (yellow):   " << stats.inactive << "\n"
                << "  Skipped (no UID):    " << stats.skipped << "\n";
        } else {
            out << "  Roadmaps:     " << roadmap_count << "\n"
                << "  Total rows:   " << total_rows << "\n"
                << "  Warnings:     " << result.warnings.size() << "\n";
        }
        out << "\nOpen '" << (update ? *args.update : *args.output_file) << "' in Velvane to generate.\n";
    } catch (const msproject::ImportError& e) {
        // The sink ends each line with a newline, so the message is compared with one added. After
        // the lines "ERROR: a" and "b", a message "ERROR: a\nb" matches the end, and the run
        // leaves with status 1 and no further text.
        if (printed.ends_with(std::string(e.what()) + "\n")) throw ExitRequest(1, "");
        // A message that was not printed goes on with its type intact, so report_failure can print
        // it.
        throw;
    }
}

}  // namespace velvane::cli
