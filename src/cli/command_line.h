#pragma once

// The command line of velvane-import: its arguments, their parsing, and the run.

#include <exception>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velvane::cli {

// Ends the program with a status: thrown by the steps, turned into the exit code by
// main only. The text, when not empty, is what the user is told.
class ExitRequest : public std::runtime_error {
public:
    ExitRequest(int status, const std::string& text) : std::runtime_error(text), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

struct Arguments {
    std::string xml_file;
    std::optional<std::string> output_file;
    std::string flag_field = "Text1";
    std::optional<std::string> swimlane_field;
    std::optional<std::string> name_field;
    std::optional<std::string> update;
};

// Parses the arguments after the program's name. "-h"/"--help" writes the help to `out`
// and throws ExitRequest(0); a command line that cannot be taken writes the usage and
// the reason to `err` and throws ExitRequest(2). Options take their value as
// "--opt value" or "--opt=value"; "--" ends the options.
Arguments parse_arguments(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Runs the import: progress, warnings and the summary go to `out`. The checks throw
// ExitRequest(1) with their "ERROR: " line (no roadmap found: after the tag warnings);
// a failure of reading or writing that the import layer has printed to `out` throws
// ExitRequest(1) with no text, any other its own error.
void run_import(Arguments args, std::ostream& out);

// Tells how parse_arguments or run_import failed and gives the program's status. An
// ExitRequest: its text, when not empty, on `out`, and its status. Running out of memory
// (std::bad_alloc or ooxml::OutOfMemoryError): "velvane-import: out of memory" on `err`, 1.
// A failure that carries a message for the user (reading or writing the plan or the
// template: msproject::ImportError, ooxml::Error, tmpl::TemplateError): the message on
// `out` after "ERROR: " (once), 1. Any other: "velvane-import: " and its description on
// `err`, 1. `out` is flushed before `err` is written.
int report_failure(const std::exception_ptr& failure, std::ostream& out, std::ostream& err);

}  // namespace velvane::cli
