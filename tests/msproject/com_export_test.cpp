/*
 * Runs the .mpp reader and the active-project reader against a scripted MS Project and checks the
 * commands they send, the lines they report, the texts they fail with and the files they leave
 * behind. An ExportRun joins the parts: a temporary folder, the fake application, a TestHost for
 * the machine, and a context whose callback gathers the reported lines. A test scripts the fake
 * and the host first, then calls a reader with the run's ctx, then reads back what both recorded.
 * Files are really written and deleted inside the temporary folder, while time is simulated, so a
 * wait of half a minute costs nothing. The export root is tested with a bare TestHost, and the
 * last test uses the platform's own automation instead of the fake.
 */
#include "msproject/com_export.h"

#include "msproject/errors.h"
#include "support/error_text.h"
#include "support/fake_msproject.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace velvane::msproject {
namespace com_export_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::FakeMsProject;

// The machine as the tests see it: a scripted environment, a clock that moves only when
// the reader pauses, and deletes or log writes that can be made to fail.
class TestHost : public ExportHost {
public:
    // A name that is missing here reads as unset, while one mapped to an empty path is handed on
    // as empty; the tests of the export root depend on the difference.
    std::map<std::string, fs::path> env;
    // The requested pauses in order, from which the tests work out how often the reader polled or
    // retried.
    std::vector<std::chrono::milliseconds> pauses;
    // A fixed whole second, so a file name made from the time can be written out in a test, as in
    // vlv_msp_1700000000.xml.
    std::chrono::system_clock::time_point clock{std::chrono::seconds{1700000000}};
    bool undeletable = false;
    bool log_unwritable = false;
    int delete_attempts = 0;
    std::map<fs::path, std::string> written;  // every file written, by path
    unsigned folder_mode = 0;                  // the private folder's permissions when made

    std::optional<fs::path> environment(std::string_view name) const override {
        const auto it = env.find(std::string(name));
        if (it == env.end()) return std::nullopt;
        return it->second;
    }
    std::chrono::system_clock::time_point now() const override { return clock; }
    // Moves the clock instead of blocking: 60 pauses of 500 ms leave it exactly 30 seconds on.
    void sleep(std::chrono::milliseconds duration) override {
        pauses.push_back(duration);
        clock += duration;
    }
    // Lets the real host make the folder and reads its mode at once, because after a successful
    // run the folder is gone before a test could look.
    fs::path make_private_folder(const fs::path& parent) override {
        const fs::path folder = ExportHost::make_private_folder(parent);
#ifndef _WIN32  // a folder's mode is a POSIX one
        struct stat st {};
        // The mask drops the file-type bits, so the value compares directly with 0700. If stat
        // fails, folder_mode stays 0 and that comparison fails.
        if (::stat(folder.c_str(), &st) == 0) folder_mode = st.st_mode & 0777;
#endif
        return folder;
    }
    void write_new_file(const fs::path& path, std::string_view bytes) override {
        // Throws before the real write, so no file appears on disk and the private folder holds
        // nothing extra to clean up.
        if (log_unwritable)
            throw fs::filesystem_error("cannot create file", path, std::make_error_code(std::errc::permission_denied));
        ExportHost::write_new_file(path, bytes);
        // Reached only when the real write did not throw, so an entry here means the file was on
        // disk. The bytes are copied because the tests read them after the file is deleted.
        written[path] = std::string(bytes);
    }
    void remove_file(const fs::path& path) override {
        // Counted before the scripted failure, so refused attempts count too.
        ++delete_attempts;
        if (undeletable)
            throw fs::filesystem_error("cannot delete", path, std::make_error_code(std::errc::device_or_resource_busy));
        ExportHost::remove_file(path);
    }
};

// Compares whole lines, indentation included; a test that knows only the start of a line searches
// for it itself.
bool has_line(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One reader run against the fake, with TEMP pointing into a fresh folder.
struct ExportRun {
    test::TempDir temp;
    FakeMsProject fake;
    TestHost host;
    std::vector<std::string> lines;
    // Built from fake and host, which must therefore be declared above it. The callback captures
    // this, so a run has to be used where it was made: a copy would still report into the first
    // run's lines.
    ComExportContext ctx{fake, host, [this](std::string_view line) { lines.emplace_back(line); }};
    // Just a path, with no file made here. It lies beside the TEMP folder and not in it, so it
    // cannot show up in left_folders().
    fs::path mpp = temp / "plans" / "plan.mpp";

    // The folder has to exist even in runs that fail early, because left_folders() iterates over
    // it and would throw if it were missing.
    ExportRun() { host.env["TEMP"] = temp / "tmp"; fs::create_directories(temp / "tmp"); }

    // The folders the reader left under TEMP.
    std::vector<fs::path> left_folders() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(temp / "tmp")) out.push_back(entry.path());
        return out;
    }
    // Reduces the fake's calls to a form that can be compared between runs: "attach" is dropped,
    // and "FileOpen <path>" becomes "FileOpen", as the path changes with the temporary folder.
    // Tests that care about the path look in fake.calls.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const std::string& call : fake.calls)
            if (call != "attach") out.push_back(call.rfind("FileOpen ", 0) == 0 ? "FileOpen" : call);
        return out;
    }
};

// What one save looks like from outside. The alerts=False on the save is the state at that moment,
// so the list shows that alerts were off while saving and were switched on again afterwards.
const std::vector<std::string> kExportCommands = {"DisplayAlerts=False", "FileSaveAs MSProject.XML alerts=False",
                                                  "DisplayAlerts=True"};

// Takes the first list by value, so calls can be nested and the shared kExportCommands stays
// unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Compares the whole command sequence for each starting state. FileClose may appear only where the
// run itself sent FileOpen, and Quit only where it sent start.
TEST(ParseMpp, ClosesOnlyWhatItOpenedAndQuitsOnlyWhatItStarted) {
    struct Case {
        const char* name;
        // Sets up the fake on a fresh run, before the reader is called.
        std::function<void(ExportRun&)> script;
        std::vector<std::string> before;  // commands before the export
        std::vector<std::string> after;   // commands after it
        bool running_after;
        bool visible_after;
    };
    const std::vector<Case> cases = {
        {"not running: a hidden instance is started, the file opened, closed and the instance quit",
         [](ExportRun&) {}, {"start", "Visible=False", "FileOpen"}, {"FileClose", "Quit"}, false, false},
        {"running with the file open under another letter case and extension: nothing opened, closed or quit",
         [](ExportRun& r) {
             r.fake.running = true;
             // The project lies in another folder than r.mpp and differs in case and extension, so
             // it can be recognised only by its name without the extension.
             r.fake.open_project("PLAN.MPX", (r.temp / "elsewhere" / "PLAN.MPX").string());
         },
         {}, {}, true, true},
        {"running without the file: opened there and closed again; the instance stays as it was",
         [](ExportRun& r) {
             r.fake.running = true;
             r.fake.open_project("Other.mpp", "C:\\Other.mpp");
         },
         {"FileOpen"}, {"FileClose"}, true, true},
        {"running, but the open projects cannot be listed: the file is opened as if it were not open",
         [](ExportRun& r) {
             r.fake.running = true;
             // The name matches the plan exactly, so with a working list nothing would be opened.
             // The failing count hides the match, and the reader has to fall back to opening the
             // file and closing it again.
             r.fake.open_project("plan.mpp", "C:\\plan.mpp");
             r.fake.failing.insert("Projects.Count");
         },
         {"FileOpen"}, {"FileClose"}, true, true},
    };
    for (const Case& c : cases) {
        ExportRun r;
        c.script(r);
        const ParsedPlan plan = parse_mpp(r.mpp, r.ctx);
        // The fixture holds three tasks, so this number shows that the export was read through to
        // its end.
        EXPECT_EQ(plan.tasks.size(), 3u) << c.name;
        EXPECT_EQ(r.commands(), concat(concat(c.before, kExportCommands), c.after)) << c.name;
        EXPECT_EQ(r.fake.running, c.running_after) << c.name;
        EXPECT_EQ(r.fake.visible, c.visible_after) << c.name;
        EXPECT_TRUE(r.fake.display_alerts) << c.name;
        // Thread set-up and release must pair up, once each per call.
        EXPECT_EQ(r.fake.threads_initialised, 1) << c.name;
        EXPECT_EQ(r.fake.threads_released, 1) << c.name;
        // Has to be checked as well as the next line: an empty path does not exist either, so
        // without it a run that exported nothing would pass as one that deleted its export.
        EXPECT_FALSE(r.fake.last_export.empty()) << c.name;
        EXPECT_FALSE(fs::exists(r.fake.last_export)) << c.name << ": the export is deleted";
        // commands() cuts the path off, so the cases that open the file check it here against the
        // raw calls.
        if (!c.before.empty() && c.before.back() == "FileOpen") {
            EXPECT_TRUE(has_line(r.fake.calls, "FileOpen " + r.mpp.string())) << c.name;
        }
    }
}

TEST(ParseMpp, ReportsEachStepWithTheDiagnosticsInItsOwnFolder) {
    ExportRun r;
    r.fake.running = true;
    // The project that is already open is marked dirty, so "dirty: False" below shows that the
    // fields come from the plan just opened and not from this one.
    r.fake.open_project("Other.mpp", "C:\\Other.mpp").values[platform::ProjectField::Dirty] = true;
    parse_mpp(r.mpp, r.ctx);

    // By now both paths are gone from disk and serve as text only. The folder's full name is not
    // known beforehand, so it is taken from the fake and just its prefix is checked.
    const fs::path exported = r.fake.last_export;
    const fs::path folder = exported.parent_path();
    EXPECT_EQ(folder.parent_path(), r.temp / "tmp");
    EXPECT_EQ(folder.filename().string().rfind("vlv_msp_", 0), 0u) << folder;
    EXPECT_EQ(exported.filename(), "vlv_msp_1700000000.xml") << "named after the time in whole seconds";
#ifndef _WIN32
    EXPECT_EQ(r.host.folder_mode, 0700u);
#endif

    const fs::path log = folder / "vlv_msp_diag.txt";
    const std::string mpp = r.mpp.string();
    const std::vector<std::string> expected = {
        "  Opening MPP: " + mpp,
        "  Opened: plan.mpp",
        "  Diagnostics written to: " + log.string(),
        "  full_path: " + mpp,
        "  read_only: False",
        "  dirty: False",
        "  temp_dir: " + folder.string(),
        "  Exporting to XML: " + exported.string(),
        "  Export verified \xE2\x80\x94 " + [] {
            // Puts the comma before the last three digits, so 12345 becomes "12,345". This holds
            // for sizes of four to six digits; a fixture outside that range would need other
            // grouping here.
            std::string n = std::to_string(test::mspdi_fixture_bytes().size());
            return n.insert(n.size() - 3, ",");
        }() + " bytes",
        "  Parsing XML...",
        "  Parsed 3 tasks from XML",
        "  Tasks parsed: 3",
    };
    // Compares the full list, so an extra, missing or reordered line fails the test.
    EXPECT_EQ(r.lines, expected);
    // Lines end as the system's text files do.
#ifdef _WIN32
    const std::string eol = "\r\n";
#else
    const std::string eol = "\n";
#endif
    // Read from the host's record because the file has been deleted. at() throws if the reader did
    // not write the log through write_new_file.
    EXPECT_EQ(r.host.written.at(log), "Velvane MS Project Diagnostics" + eol + std::string(40, '=') + eol +
                                          "full_path: " + mpp + eol + "read_only: False" + eol + "dirty: False" + eol +
                                          "temp_dir: " + folder.string() + eol);
    EXPECT_TRUE(r.left_folders().empty()) << "the folder goes with the export and the diagnostics";
}

// The folder may stay behind only if the user is told where it is. Whichever way a case goes, the
// export itself must be deleted.
TEST(ComExport, AFailedExportLeavesItsFolderOnlyWhenTheMessageNamesIt) {
    struct Case {
        const char* what;
        FakeMsProject::Export kind;
        std::string failing;  // a step that fails, or ""
        bool named;           // the message names the folder, which stays with the diagnostics
    };
    const std::vector<Case> cases = {
        {"not XML", FakeMsProject::Export::Junk, "", false},
        {"no export", FakeMsProject::Export::Nothing, "", false},
        {"the save refused", FakeMsProject::Export::Fixture, "FileSaveAs", false},
        {"an export that cannot be read", FakeMsProject::Export::Unreadable, "", true},
    };
    for (const Case& c : cases) {
        // Both entry points go through the same cases, so their clean-up has to agree.
        for (const bool active : {false, true}) {
            ExportRun r;
            r.fake.export_kind = c.kind;
            if (!c.failing.empty()) r.fake.failing.insert(c.failing);
            if (active) {
                r.fake.running = true;
                // The active-project reader starts nothing itself, so it needs a running instance
                // with a project in it.
                r.fake.open_project("Plan", "C:\\Plans\\Plan.mpp");
            }
            const std::string message =
                test::error_text<ImportError>([&] { active ? parse_active_project(r.ctx) : parse_mpp(r.mpp, r.ctx); });
            const fs::path folder = r.fake.last_export.parent_path();
            // Relies on last_export being set even when the save is refused or writes nothing: an
            // empty folder string would be found in every message and the cases with named=false
            // would fail.
            EXPECT_EQ(message.find(folder.string()) != std::string::npos, c.named) << c.what << ": " << message;
            EXPECT_FALSE(fs::exists(r.fake.last_export)) << c.what;
            if (c.named) {
                EXPECT_EQ(r.left_folders(), std::vector<fs::path>{folder}) << c.what;
                // Looks at the first entry of the folder; the export has already been ruled out
                // above.
                EXPECT_EQ(fs::directory_iterator(folder)->path().filename(), "vlv_msp_diag.txt") << c.what;
            } else {
                EXPECT_TRUE(r.left_folders().empty()) << c.what << (active ? " (running project)" : " (.mpp)");
            }
        }
    }
}

TEST(ParseMpp, AFailedFileOpenLeavesTheUsersProjectOpen) {
    ExportRun r;
    r.fake.running = true;
    r.fake.open_project("Other.mpp", "C:\\Other.mpp");
    // With the open refused, the user's own project is still the one in front. FileClose names no
    // file, so sending it now would hit that project.
    r.fake.failing.insert("FileOpen");
    // The automation error reaches the caller with its own type and text, unlike a refused
    // FileSaveAs, which is turned into an ImportError with advice.
    EXPECT_EQ(test::error_text<platform::AutomationError>([&] { parse_mpp(r.mpp, r.ctx); }),
              "scripted failure: FileOpen");
    EXPECT_EQ(r.commands(), std::vector<std::string>{"FileOpen"}) << "nothing closed, nothing quit";
    ASSERT_EQ(r.fake.projects.size(), 1u);
    EXPECT_EQ(r.fake.projects[0].name(), "Other.mpp");
    EXPECT_TRUE(r.fake.running);
    EXPECT_EQ(r.fake.threads_released, 1);
    EXPECT_TRUE(r.left_folders().empty()) << "the empty private folder is removed";
}

TEST(ParseMpp, GivesUpAfterSixtyPollsHalfASecondApart) {
    ExportRun r;
    // FileOpen itself succeeds here, but the project never shows up as the active one.
    r.fake.open = FakeMsProject::Open::NeverActive;
    EXPECT_EQ(test::error_text<ImportError>([&] { parse_mpp(r.mpp, r.ctx); }),
              "Could not open the MPP file after 30 seconds. Check the file is a valid .mpp file.");
    EXPECT_EQ(r.fake.active_reads, 60);
    EXPECT_EQ(r.host.pauses, std::vector<std::chrono::milliseconds>(60, 500ms));
    // 60 pauses of 500 ms make 30 seconds, from 1700000000 to 1700000030, which is the time the
    // message gives. A change to the poll count or the pause must keep that text true.
    EXPECT_EQ(r.host.clock, std::chrono::system_clock::time_point{std::chrono::seconds{1700000030}});
    // FileOpen did not fail, so FileClose is still owed although the project was never seen.
    EXPECT_EQ(r.commands(), (std::vector<std::string>{"start", "Visible=False", "FileOpen", "FileClose", "Quit"}))
        << "the clean-up still closes and quits";
    EXPECT_FALSE(r.fake.running);
}

TEST(ParseMpp, PollsUntilTheProjectIsActiveAndCountsAFailedReadAsNotYet) {
    ExportRun r;
    // Three reads find nothing and the fourth finds the project. Four pauses for four polls mean
    // that the successful poll has its pause too.
    r.fake.active_hidden_reads = 3;
    parse_mpp(r.mpp, r.ctx);
    EXPECT_EQ(r.fake.active_reads, 4 + 1) << "four polls, then the look after the export";
    EXPECT_EQ(r.host.pauses.size(), 4u);

    ExportRun failing;
    // Each read now throws. The run has to end in the ordinary timeout, not in the automation
    // error of the first read.
    failing.fake.failing.insert("ActiveProject");
    EXPECT_NE(test::error_text<ImportError>([&] { parse_mpp(failing.mpp, failing.ctx); }).find("after 30 seconds"),
              std::string::npos);
    EXPECT_EQ(failing.host.pauses.size(), 60u);
}

TEST(ParseMpp, AFailedSaveReportsItAndTurnsAlertsBackOn) {
    ExportRun r;
    r.fake.failing.insert("FileSaveAs");
    EXPECT_EQ(test::error_text<ImportError>([&] { parse_mpp(r.mpp, r.ctx); }),
              "FileSaveAs failed: scripted failure: FileSaveAs\n\n"
              "Please export manually from MS Project:\n"
              "  File \xE2\x86\x92 Save As \xE2\x86\x92 XML Format (*.xml)\n"
              "Then use the XML File option in Velvane.");
    EXPECT_TRUE(r.fake.display_alerts);
    // DisplayAlerts=True comes straight after the refused save and before the closing, so the
    // failure does not skip it.
    EXPECT_EQ(r.commands(), (std::vector<std::string>{"start", "Visible=False", "FileOpen", "DisplayAlerts=False",
                                                      "FileSaveAs MSProject.XML alerts=False", "DisplayAlerts=True",
                                                      "FileClose", "Quit"}));
}

TEST(ParseMpp, ReopensTheMppWhenTheExportRenamedTheProject) {
    {
        ExportRun r;
        // Once the export is done, the fake gives this as the project's full path. It differs from
        // the .mpp, and that is what makes the reader open the .mpp again.
        r.fake.full_name_after_export = "C:\\Temp\\vlv_msp_1.xml";
        parse_mpp(r.mpp, r.ctx);
        EXPECT_TRUE(has_line(r.lines, "  Restoring original project: plan.mpp"));
        // The second FileOpen has its own pair of alert switches, since those around the save are
        // already closed by then.
        EXPECT_EQ(r.commands(), (std::vector<std::string>{"start", "Visible=False", "FileOpen", "DisplayAlerts=False",
                                                          "FileSaveAs MSProject.XML alerts=False",
                                                          "DisplayAlerts=True", "DisplayAlerts=False", "FileOpen",
                                                          "DisplayAlerts=True", "FileClose", "Quit"}));
        EXPECT_EQ(std::count(r.fake.calls.begin(), r.fake.calls.end(), "FileOpen " + r.mpp.string()), 2);
    }
    {
        // The reopening fails: a warning, the export goes on, and alerts are on again.
        ExportRun r;
        // The plan is already open, so the reader sends no FileOpen at the start and the scripted
        // failure strikes only the reopening.
        r.fake.running = true;
        r.fake.open_project("plan.mpp", r.mpp.string());
        r.fake.full_name_after_export = "C:\\Temp\\vlv_msp_1.xml";
        r.fake.failing.insert("FileOpen");
        EXPECT_EQ(parse_mpp(r.mpp, r.ctx).tasks.size(), 3u);
        EXPECT_TRUE(has_line(r.lines, "  Restore warning: scripted failure: FileOpen"));
        EXPECT_TRUE(r.fake.display_alerts);
    }
    {
        // A path before the export that is no .mpp (here an error text) is never reopened.
        ExportRun r;
        r.fake.running = true;
        // The failed read puts an error text where the path would be. That text does not end in
        // .mpp, so there is nothing to reopen even though the path after the export differs.
        r.fake.open_project("plan.mpp", r.mpp.string()).failing.insert(platform::ProjectField::FullName);
        r.fake.full_name_after_export = "C:\\Temp\\vlv_msp_1.xml";
        parse_mpp(r.mpp, r.ctx);
        EXPECT_TRUE(has_line(r.lines, "  full_path: ERROR: scripted failure reading FullName"));
        EXPECT_EQ(r.commands(), kExportCommands);
    }
}

TEST(ParseMpp, ChecksTheExportBeforeReadingIt) {
    {
        ExportRun r;
        r.fake.export_kind = FakeMsProject::Export::Junk;
        // The header is quoted in escaped form, so control and high bytes reach the user as
        // readable text.
        EXPECT_EQ(test::error_text<ImportError>([&] { parse_mpp(r.mpp, r.ctx); }),
                  "Export produced non-XML file (header: b'PK\\x03\\x04\\x00\\x01junk\\tbytes\\r\\n\\xff\\'').\n"
                  "Try the XML File option instead.");
        EXPECT_FALSE(fs::exists(r.fake.last_export)) << "the junk is deleted";
        EXPECT_EQ(r.commands().back(), "Quit");
    }
    {
        ExportRun r;
        r.fake.export_kind = FakeMsProject::Export::Nothing;
        EXPECT_EQ(test::error_text<ImportError>([&] { parse_mpp(r.mpp, r.ctx); }),
                  "XML export failed \xE2\x80\x94 file was not created.\nTry the XML File option instead.");
    }
    {
        // "<Project" within the first 50 bytes is enough without a declaration.
        ExportRun r;
        const std::string bytes = test::mspdi_fixture_bytes();
        // Cuts off everything before the root element, so "<Project" stands at offset 0.
        r.fake.fixture_bytes = bytes.substr(bytes.find("<Project"));
        EXPECT_EQ(parse_mpp(r.mpp, r.ctx).tasks.size(), 3u);
    }
    {
        // Well-formed XML that is no plan fails as the XML reader fails, after the clean-up.
        ExportRun r;
        // The declaration gets this past the header check, so the failure comes from the parser.
        r.fake.fixture_bytes = "<?xml version='1.0'?><Other/>";
        EXPECT_EQ(test::error_text<ImportError>([&] { parse_mpp(r.mpp, r.ctx); }),
                  "ERROR: No Tasks element found in XML.");
        EXPECT_FALSE(fs::exists(r.fake.last_export));
        EXPECT_FALSE(r.fake.running);
    }
}

TEST(ParseMpp, AnExportThatWillNotGoIsTriedThreeTimesThenLeft) {
    ExportRun r;
    r.host.undeletable = true;
    EXPECT_EQ(parse_mpp(r.mpp, r.ctx).tasks.size(), 3u);
    // Every failed attempt is followed by a pause, the third included. With the one poll for the
    // active project that makes 1 + 3 = 4 pauses.
    EXPECT_EQ(r.host.delete_attempts, 3);
    EXPECT_EQ(r.host.pauses, std::vector<std::chrono::milliseconds>(4, 500ms)) << "one poll, then three pauses";
    EXPECT_TRUE(fs::exists(r.fake.last_export));
}

TEST(ParseMpp, ALogThatCannotBeWrittenCostsOneLine) {
    ExportRun r;
    r.host.log_unwritable = true;
    EXPECT_EQ(parse_mpp(r.mpp, r.ctx).tasks.size(), 3u);
    // Searches by prefix, since the rest of the line is the error's own text.
    const auto bad = std::find_if(r.lines.begin(), r.lines.end(),
                                  [](const std::string& l) { return l.rfind("  Could not write log: ", 0) == 0; });
    ASSERT_NE(bad, r.lines.end());
    EXPECT_NE(bad->find("Permission denied"), std::string::npos) << *bad;
    // The success line must be missing, or the user would be sent to a file that does not exist.
    EXPECT_FALSE(has_line(r.lines, "  Diagnostics written to: " +
                                       (r.fake.last_export.parent_path() / "vlv_msp_diag.txt").string()));
    EXPECT_TRUE(r.left_folders().empty()) << "nothing of the run is left";
}

TEST(ParseMpp, FailuresOfAlertsCloseAndQuitCostNothing) {
    ExportRun r;
    // A failing command is still recorded, so the sequence keeps its full length. As alerts could
    // not be switched off, the save runs with alerts=True.
    r.fake.failing = {"DisplayAlerts", "FileClose", "Quit"};
    EXPECT_EQ(parse_mpp(r.mpp, r.ctx).tasks.size(), 3u);
    EXPECT_EQ(r.commands(), (std::vector<std::string>{"start", "Visible=False", "FileOpen", "DisplayAlerts=False",
                                                      "FileSaveAs MSProject.XML alerts=True", "DisplayAlerts=True",
                                                      "FileClose", "Quit"}));
    EXPECT_FALSE(fs::exists(r.fake.last_export));

    // A new instance that cannot be hidden fails the call, and is still quit.
    ExportRun hidden;
    hidden.fake.failing = {"Visible"};
    EXPECT_EQ(test::error_text<platform::AutomationError>([&] { parse_mpp(hidden.mpp, hidden.ctx); }),
              "scripted failure: Visible");
    // No FileClose, because the run stopped before a file was opened; Quit is due as soon as the
    // instance has been started.
    EXPECT_EQ(hidden.commands(), (std::vector<std::string>{"start", "Visible=False", "Quit"}));
}

TEST(ParseMpp, AFolderForTheExportIsNeededBeforeAnythingStarts) {
    ExportRun r;
    // TEMP points at a path that the next line turns into a plain file, so no folder can be made
    // beneath it.
    r.host.env["TEMP"] = r.temp / "file";
    std::ofstream(r.temp / "file") << "not a folder";
    const std::string text = test::error_text<ImportError>([&] { parse_mpp(r.mpp, r.ctx); });
    EXPECT_EQ(text.rfind("Could not create a temporary folder for the XML export: ", 0), 0u) << text;
    // Not even "attach" was recorded: the folder comes first, so a failure here leaves no instance
    // to clean up.
    EXPECT_TRUE(r.fake.calls.empty());
}

TEST(ExportRoot, AnEmptyValueCountsAsUnset) {
    struct Case {
        std::map<std::string, fs::path> env;
        fs::path expected;
    };
    // TEMP wins and is used as it stands, LOCALAPPDATA gets "Temp" appended, and the fixed path
    // comes last. An empty value passes on to the next choice just as a missing one does.
    const std::vector<Case> cases = {
        {{{"TEMP", "/t"}, {"LOCALAPPDATA", "/l"}}, "/t"},
        {{{"TEMP", ""}, {"LOCALAPPDATA", "/l"}}, fs::path("/l") / "Temp"},
        {{{"LOCALAPPDATA", "/l"}}, fs::path("/l") / "Temp"},
        {{{"TEMP", ""}, {"LOCALAPPDATA", ""}}, "C:\\Temp"},
        {{}, "C:\\Temp"},
    };
    for (const Case& c : cases) {
        TestHost host;
        host.env = c.env;
        EXPECT_EQ(export_root(host), c.expected) << c.expected;
    }
}

TEST(ParseMpp, EmptyTempFallsBackToLocalAppDataWhichIsMadeWhenMissing) {
    ExportRun r;
    r.host.env["TEMP"] = "";
    // This folder is not created here, so the reader has to make both it and the "Temp" inside it.
    r.host.env["LOCALAPPDATA"] = r.temp / "local";
    parse_mpp(r.mpp, r.ctx);
    // The first parent is the private folder, the second the root it was made in.
    EXPECT_EQ(r.fake.last_export.parent_path().parent_path(), r.temp / "local" / "Temp");
}

// A TEMP folder and a plan named beyond ASCII (and beyond any one code page): the export
// goes into a private folder under that TEMP, and the folder goes with it.
TEST(ParseMpp, ATempFolderNamedBeyondAsciiHoldsTheExportAndIsLeftEmpty) {
    ExportRun r;
    // Written with escapes, so the name does not depend on the encoding of this source file.
    const fs::path unicode(u8"\u00DCberblick \u00DCn\u00EFc\u00F8d\u00E9 \u8DEF\u7EBF\u56FE");
    r.host.env["TEMP"] = r.temp.path() / unicode;
    fs::create_directories(r.temp.path() / unicode);
    // The plan shares the TEMP folder but no file is made for it; one would make the is_empty
    // check at the end fail.
    r.mpp = r.temp.path() / unicode / fs::path(u8"Plan f\u00FCr 2026.mpp");
    const ParsedPlan plan = parse_mpp(r.mpp, r.ctx);
    EXPECT_EQ(plan.tasks.size(), 3u);
    EXPECT_EQ(r.fake.last_export.parent_path().parent_path(), r.temp.path() / unicode);
    EXPECT_TRUE(has_line(r.fake.calls, "FileOpen " + r.mpp.string()));
    EXPECT_TRUE(has_line(r.lines, "  temp_dir: " + r.fake.last_export.parent_path().string()));
    EXPECT_TRUE(fs::is_empty(r.temp.path() / unicode)) << "the private folder goes with the export and the diagnostics";
}

TEST(ParseActiveProject, ExportsTheActiveProjectAndNeverOpensClosesOrQuits) {
    ExportRun r;
    r.fake.running = true;
    // Taken by reference, so the failure scripted next lands on the fake's own project.
    auto& project = r.fake.open_project("Plan", "C:\\Plans\\Plan.mpp");
    // One unreadable field costs only its own value: the error text stands in its line and the
    // export goes on.
    project.failing.insert(platform::ProjectField::Dirty);
    EXPECT_EQ(parse_active_project(r.ctx).tasks.size(), 3u);
    EXPECT_EQ(r.commands(), kExportCommands);
    EXPECT_EQ(r.lines[0], "  Using late-bound COM dispatch");
    EXPECT_EQ(r.lines[1], "  Reading active project: Plan");
    EXPECT_TRUE(has_line(r.lines, "  dirty: ERROR: scripted failure reading Dirty"));
    EXPECT_TRUE(has_line(r.lines, "  Server-connected project detected"));
    EXPECT_TRUE(r.fake.running);
    EXPECT_FALSE(fs::exists(r.fake.last_export));
    EXPECT_EQ(r.fake.threads_released, 1);
}

TEST(ParseActiveProject, NamesAProjectWithoutANameUnknown) {
    ExportRun r;
    r.fake.running = true;
    // Only the name fails. The reader reports that, goes on with "Unknown" and still exports.
    r.fake.open_project("Plan", "C:\\Plans\\Plan.mpp").failing.insert(platform::ProjectField::Name);
    parse_active_project(r.ctx);
    EXPECT_TRUE(has_line(r.lines, "  Could not read the active project's name: scripted failure reading Name"));
    EXPECT_TRUE(has_line(r.lines, "  Reading active project: Unknown"));
}

TEST(ParseActiveProject, FailsWhenNotRunningOrWithoutAnActiveProject) {
    {
        ExportRun r;
        test::TempDir cache;
        fs::create_directory(cache / "a7107640-94df-1068-855e-00dd01075445x0x4x0");
        // Points the reader at a folder belonging to this test, so the clearing happens there.
        r.ctx.wrapper_cache = [&] { return std::optional<fs::path>(cache.path()); };
        EXPECT_EQ(test::error_text<ImportError>([&] { parse_active_project(r.ctx); }),
                  "MS Project does not appear to be running.\n"
                  "Please open your project in MS Project and try again.");
        EXPECT_FALSE(fs::exists(cache / "a7107640-94df-1068-855e-00dd01075445x0x4x0")) << "the wrapper cache is cleared";
        // The failure to connect must still release the thread.
        EXPECT_EQ(r.fake.threads_released, 1);
    }
    {
        ExportRun r;
        // Running but with no project open, which has to give a different text from not running at
        // all.
        r.fake.running = true;
        EXPECT_EQ(test::error_text<ImportError>([&] { parse_active_project(r.ctx); }),
                  "No active project found in MS Project.\nPlease open a project and make sure it is in focus.");
        // The missing project is noticed before a private folder is made or a save is sent.
        EXPECT_TRUE(r.left_folders().empty()) << "no export and no folder";
        EXPECT_TRUE(r.fake.last_export.empty());
    }
}

TEST(ComExport, TheStandInFailsAtOnceWithTheReadersTexts) {
    const auto automation = platform::make_msproject_automation();
    if (automation->available()) GTEST_SKIP() << "automation is available here";
    TestHost host;
    ComExportContext ctx{*automation, host, {}};
    EXPECT_EQ(test::error_text<ImportError>([&] { parse_mpp("plan.mpp", ctx); }),
              "Microsoft Project automation needs Windows with Microsoft Project installed. "
              "Cannot read .mpp files directly.\n"
              "Please export to XML from MS Project and use that instead.");
    // Differs from the text above only in the middle sentence, which speaks of connecting instead
    // of reading a file.
    EXPECT_EQ(test::error_text<ImportError>([&] { parse_active_project(ctx); }),
              "Microsoft Project automation needs Windows with Microsoft Project installed. "
              "Cannot connect to MS Project.\n"
              "Please export to XML from MS Project and use that instead.");
}

}  // namespace com_export_test
}  // namespace velvane::msproject
