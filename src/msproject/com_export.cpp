// Plans taken out of Microsoft Project by automation, through an XML export of ours.

#include "msproject/com_export.h"

#include "msproject/automation_values.h"
#include "msproject/diagnostics.h"
#include "msproject/errors.h"
#include "platform/private_files.h"
#include "platform/utf8.h"
#include "template/text.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace velvane::msproject {

namespace fs = std::filesystem;
using platform::MspApplication;
using platform::MspProject;
using platform::ProjectField;

namespace {

constexpr std::chrono::milliseconds kPause{500};
constexpr int kOpenPolls = 60;
constexpr int kDeleteTries = 3;
constexpr std::string_view kFormatId = "MSProject.XML";
constexpr std::string_view kFilePrefix = "vlv_msp_";
constexpr std::size_t kHeaderBytes = 50;
constexpr std::size_t kShownHeaderBytes = 20;

#ifdef _WIN32
constexpr std::string_view kLineBreak = "\r\n";
#else
constexpr std::string_view kLineBreak = "\n";
#endif

const std::string kExportAdvice = "Please export to XML from MS Project and use that instead.";
const std::string kTryXmlOption = "Try the XML File option instead.";


// The name without its extension (from the last "."), lower-cased.
std::string stem_lower(const std::string& name) {
    std::string lower = tmpl::to_lower(name);
    const std::size_t dot = lower.rfind('.');
    if (dot != std::string::npos) lower.erase(dot);
    return lower;
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// 1234567 -> "1,234,567".
std::string grouped(std::uintmax_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return digits;
}

// The bytes as a byte-string literal: b'...', printable ASCII as it is, tab, line feed
// and carriage return as \t, \n and \r, the quote and the backslash escaped, any other
// byte as \xhh.
std::string bytes_literal(std::string_view bytes) {
    std::string out = "b'";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\' || c == '\'') (out += '\\') += c;
        else if (b >= 0x20 && b < 0x7f) out += c;
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", b);
            out += hex;
        }
    }
    return out + "'";
}

// A probe's value as text, or "ERROR: " and why it failed.
template <class Probe>
std::string probe(Probe&& read) {
    try {
        return read();
    } catch (const std::exception& e) {
        return std::string("ERROR: ") + e.what();
    }
}

// Runs an automation step whose failure is ignored.
template <class Step>
void ignoring_failure(Step&& step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

// The temporary files of one call: a private folder made on first need, the export in
// it, and the diagnostics file beside the export. All of them go when the call ends,
// except the diagnostics (and so the folder) of a failed call whose message names the
// folder, for the user to look at.
class ExportFiles {
public:
    explicit ExportFiles(ExportHost& host) : host_(host) {}
    ExportFiles(const ExportFiles&) = delete;
    ExportFiles& operator=(const ExportFiles&) = delete;

    // The private folder, made on the first call. Throws std::exception when it
    // cannot be made.
    const fs::path& folder() {
        if (!folder_) {
            const fs::path root = export_root(host_);
            fs::create_directories(root);
            folder_ = host_.make_private_folder(root);
        }
        return *folder_;
    }

    // Makes the export's path; throws ImportError when there is no folder for it.
    const fs::path& make_export_path() {
        try {
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(host_.now().time_since_epoch()).count();
            export_ = folder() / (std::string(kFilePrefix) + std::to_string(seconds) + ".xml");
        } catch (const ImportError&) {
            throw;
        } catch (const std::exception& e) {
            throw ImportError("Could not create a temporary folder for the XML export: " + std::string(e.what()));
        }
        return export_;
    }
    const fs::path& export_path() const { return export_; }

    // The call fails with `message`: its diagnostics stay when the message names the
    // folder.
    void failing_with(std::string_view message) {
        if (folder_ && message.find(platform::utf8_of(*folder_)) != std::string_view::npos) keep_diagnostics_ = true;
    }

    // Deletes the export: up to three tries, each failed one followed by a pause; an
    // export that will not go is left without a message. Then drops the folder when
    // nothing else is in it.
    void clean_up() noexcept {
        if (!export_.empty()) {
            for (int attempt = 0; attempt < kDeleteTries; ++attempt) {
                try {
                    host_.remove_file(export_);
                    break;
                } catch (...) {
                    ignoring_failure([&] { host_.sleep(kPause); });
                }
            }
        }
        if (folder_ && !keep_diagnostics_) {
            std::error_code ec;
            fs::remove(*folder_ / kDiagnosticsFileName, ec);
            fs::remove(*folder_, ec);  // only an empty folder goes
        }
    }

private:
    ExportHost& host_;
    std::optional<fs::path> folder_;
    fs::path export_;
    bool keep_diagnostics_ = false;
};

// Runs one reader's course; a failure tells the files its message before it passes on.
template <class Course>
ParsedPlan failing_through(ExportFiles& files, Course&& course) {
    try {
        return course();
    } catch (const std::exception& e) {
        files.failing_with(e.what());
        throw;
    }
}

// Runs the call's clean-up however the call ends.
template <class Fn>
class Finally {
public:
    explicit Finally(Fn fn) : fn_(std::move(fn)) {}
    ~Finally() { fn_(); }
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;

private:
    Fn fn_;
};

// The diagnostics of the project about to be exported: written to the diagnostics file
// in the call's folder and to the sink. Returns the entries.
std::vector<std::pair<std::string, std::string>> write_diagnostics(MspProject& project, ExportFiles& files,
                                                                   ComExportContext& ctx) {
    std::vector<std::pair<std::string, std::string>> diag;
    diag.emplace_back("full_path", probe([&] { return value_text(project.get(ProjectField::FullName)); }));
    diag.emplace_back("read_only", probe([&] { return value_text(project.get(ProjectField::ReadOnly)); }));
    diag.emplace_back("dirty", probe([&] { return value_text(project.get(ProjectField::Dirty)); }));
    diag.emplace_back("temp_dir", probe([&] { return platform::utf8_of(files.folder()); }));

    try {
        std::string text = "Velvane MS Project Diagnostics";
        text += kLineBreak;
        text += std::string(40, '=');
        text += kLineBreak;
        for (const auto& [key, value] : diag) {
            text += key + ": " + value;
            text += kLineBreak;
        }
        const fs::path log = files.folder() / kDiagnosticsFileName;
        ctx.host.write_new_file(log, text);
        emit(ctx.diagnostics, "  Diagnostics written to: " + platform::utf8_of(log));
    } catch (const std::exception& e) {
        emit(ctx.diagnostics, std::string("  Could not write log: ") + e.what());
    }
    for (const auto& [key, value] : diag) emit(ctx.diagnostics, "  " + key + ": " + value);
    return diag;
}

void set_alerts(MspApplication& app, bool display) noexcept {
    ignoring_failure([&] { app.set_display_alerts(display); });
}

// Throws ImportError when the export is missing or does not begin like XML; writes the
// verified size.
void check_export(const fs::path& path, const DiagnosticSink& diagnostics) {
    std::error_code ec;
    if (!fs::exists(path, ec))
        throw ImportError("XML export failed \xE2\x80\x94 file was not created.\n" + kTryXmlOption);
    std::ifstream in(path, std::ios::binary);
    std::string head(kHeaderBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    if (in.bad() || (!in && !in.eof()))
        throw ImportError("Could not read the XML export " + platform::utf8_of(path) + ".\n" + kTryXmlOption);
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head.find("<?xml") == std::string::npos && head.find("<Project") == std::string::npos) {
        throw ImportError("Export produced non-XML file (header: " +
                          bytes_literal(std::string_view(head).substr(0, kShownHeaderBytes)) + ").\n" + kTryXmlOption);
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    emit(diagnostics, "  Export verified \xE2\x80\x94 " + grouped(ec ? 0 : size) + " bytes");
}

// The common course once the project to export is known: diagnostics, the export,
// putting back a project the export renamed, the check and the read.
ParsedPlan export_and_parse(MspApplication& app, MspProject& project, ExportFiles& files, bool make_export_path,
                            ComExportContext& ctx) {
    const auto diag = write_diagnostics(project, files, ctx);
    if (make_export_path) files.make_export_path();
    const fs::path& tmp_path = files.export_path();
    emit(ctx.diagnostics, "  Exporting to XML: " + platform::utf8_of(tmp_path));
    if (diag[2].second.rfind("ERROR", 0) == 0) emit(ctx.diagnostics, "  Server-connected project detected");

    const std::string orig_path = diag[0].second;
    std::string orig_name;
    ignoring_failure([&] { orig_name = value_text(project.get(ProjectField::Name)); });

    set_alerts(app, false);
    try {
        app.file_save_as(tmp_path, kFormatId);
    } catch (const std::exception& e) {
        set_alerts(app, true);
        throw ImportError(std::string("FileSaveAs failed: ") + e.what() +
                          "\n\nPlease export manually from MS Project:\n"
                          "  File \xE2\x86\x92 Save As \xE2\x86\x92 XML Format (*.xml)\n"
                          "Then use the XML File option in Velvane.");
    }
    set_alerts(app, true);

    // Saving as XML may leave the project under the export's name; open the .mpp again.
    try {
        const std::unique_ptr<MspProject> now = app.active_project();
        if (!now) throw platform::AutomationError("no project is active");
        const std::string now_path = value_text(now->get(ProjectField::FullName));
        if (now_path != orig_path && ends_with(tmpl::to_lower(orig_path), ".mpp")) {
            emit(ctx.diagnostics, "  Restoring original project: " + orig_name);
            app.set_display_alerts(false);
            try {
                app.file_open(platform::path_from_utf8(orig_path));
            } catch (...) {
                set_alerts(app, true);
                throw;
            }
            app.set_display_alerts(true);
        }
    } catch (const std::exception& e) {
        emit(ctx.diagnostics, std::string("  Restore warning: ") + e.what());
    }

    check_export(tmp_path, ctx.diagnostics);
    emit(ctx.diagnostics, "  Parsing XML...");
    ParsedPlan plan = ctx.dates ? parse_xml(tmp_path, ctx.diagnostics, *ctx.dates) : parse_xml(tmp_path, ctx.diagnostics);
    emit(ctx.diagnostics, "  Tasks parsed: " + std::to_string(plan.tasks.size()));
    return plan;
}

}  // namespace

std::optional<fs::path> ExportHost::environment(std::string_view name) const {
    return platform::environment_path(name);
}

std::chrono::system_clock::time_point ExportHost::now() const { return std::chrono::system_clock::now(); }

void ExportHost::sleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

fs::path ExportHost::make_private_folder(const fs::path& parent) {
    return platform::make_private_folder(parent, kFilePrefix);
}

void ExportHost::write_new_file(const fs::path& path, std::string_view bytes) {
    platform::write_new_file(path, bytes);
}

void ExportHost::remove_file(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) throw fs::filesystem_error("cannot delete the XML export", path, ec);
}

fs::path export_root(const ExportHost& host) {
    const std::optional<fs::path> temp = host.environment("TEMP");
    if (temp && !temp->empty()) return *temp;
    const std::optional<fs::path> local = host.environment("LOCALAPPDATA");
    if (local && !local->empty()) return *local / "Temp";
    return fs::path("C:\\Temp");
}

ParsedPlan parse_mpp(const fs::path& mpp_file, ComExportContext& ctx) {
    if (!ctx.automation.available()) throw ImportError(automation_unavailable_text("Cannot read .mpp files directly."));
    const platform::AutomationThreadScope thread(ctx.automation);
    const fs::path mpp_path = fs::absolute(mpp_file);
    ExportFiles files(ctx.host);
    files.make_export_path();

    std::unique_ptr<MspApplication> app;
    std::unique_ptr<MspProject> project;
    bool already_running = false;
    bool file_was_open = false;
    bool opened = false;
    const Finally clean_up([&]() noexcept {
        project.reset();
        if (app && !file_was_open && opened) ignoring_failure([&] { app->file_close_without_saving(); });
        if (app && !already_running) ignoring_failure([&] { app->quit(); });
        app.reset();
        files.clean_up();
    });

    try {
        app = ctx.automation.attach_running();
        already_running = true;
        // Is the file open already? Names compare without letter case and extension.
        file_was_open = read_or(ctx.diagnostics, "the projects open in MS Project", false, [&] {
            const std::string wanted = stem_lower(platform::utf8_of(mpp_path.filename()));
            const auto projects = app->projects();
            const long count = projects->count();
            for (long i = 1; i <= count; ++i) {
                const auto open_project = projects->item(i);
                if (open_project && stem_lower(value_text(open_project->get(ProjectField::Name))) == wanted)
                    return true;
            }
            return false;
        });
    } catch (const std::exception&) {
        app.reset();
        already_running = false;
        app = ctx.automation.start_new();
        app->set_visible(false);
    }

    emit(ctx.diagnostics, "  Opening MPP: " + platform::utf8_of(mpp_path));
    if (!file_was_open) {
        app->file_open(mpp_path);
        opened = true;
    }
    for (int poll = 0; poll < kOpenPolls && !project; ++poll) {
        ctx.host.sleep(kPause);
        project = read_or(ctx.diagnostics, "the active project", std::unique_ptr<MspProject>(),
                          [&] { return app->active_project(); });
    }
    if (!project)
        throw ImportError("Could not open the MPP file after 30 seconds. Check the file is a valid .mpp file.");
    emit(ctx.diagnostics, "  Opened: " + value_text(project->get(ProjectField::Name)));

    // The diagnostics are written on the export's course: only its failure can leave them.
    return failing_through(files, [&] { return export_and_parse(*app, *project, files, false, ctx); });
}

std::string automation_unavailable_text(std::string_view what) {
    return std::string(platform::kAutomationNeedsWindowsText) + " " + std::string(what) + "\n" + kExportAdvice;
}

namespace {

// Attaches to the running Microsoft Project; the caller has checked that automation is
// available and holds an AutomationThreadScope. Throws ImportError when Microsoft
// Project is not running (after clearing the wrapper cache).
std::unique_ptr<MspApplication> attach_running_project(ComExportContext& ctx) {
    try {
        std::unique_ptr<MspApplication> app = ctx.automation.attach_running();
        emit(ctx.diagnostics, "  Using late-bound COM dispatch");
        return app;
    } catch (const std::exception&) {
        clear_msp_gen_cache(ctx.wrapper_cache, ctx.diagnostics);
        throw ImportError(
            "MS Project does not appear to be running.\nPlease open your project in MS Project and try again.");
    }
}

}  // namespace

ParsedPlan parse_active_project(ComExportContext& ctx) {
    if (!ctx.automation.available()) throw ImportError(automation_unavailable_text("Cannot connect to MS Project."));
    const platform::AutomationThreadScope thread(ctx.automation);
    ExportFiles files(ctx.host);

    std::unique_ptr<MspApplication> app;
    std::unique_ptr<MspProject> project;
    const Finally clean_up([&]() noexcept {
        project.reset();
        app.reset();
        files.clean_up();
    });

    app = attach_running_project(ctx);

    project = read_or(ctx.diagnostics, "the active project", std::unique_ptr<MspProject>(),
                      [&] { return app->active_project(); });
    if (!project)
        throw ImportError(std::string(kNoActiveProjectText));
    const std::string name = read_or(ctx.diagnostics, "the active project's name", std::string("Unknown"),
                                     [&] { return value_text(project->get(ProjectField::Name)); });
    emit(ctx.diagnostics, "  Reading active project: " + name);

    return failing_through(files, [&] { return export_and_parse(*app, *project, files, true, ctx); });
}

}  // namespace velvane::msproject
