// velvane-import run as a program on fixture plans: exit codes, the order of the
// checks, what it prints, and the template it writes.
#include "ooxml/workbook.h"
#include "support/automation_server_run.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"
#include "support/process.h"
#include "template/date_checks.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velvane {
namespace import_command_test {

std::string plan(const std::string& name) { return test::fixture("msproject/" + name).string(); }

// The arguments are taken by value, so putting the program in front leaves the caller's list as it
// was; the tables below pass the same list twice.
test::ProcessResult run(std::vector<std::string> args) {
    args.insert(args.begin(), VELVANE_IMPORT_EXE);
    return test::run_process(args, std::chrono::seconds(120));
}

// Standard output alone, standard error dropped.
test::ProcessResult run_stdout_only(std::vector<std::string> args) {
    args.insert(args.begin(), VELVANE_IMPORT_EXE);
    return test::run_process(args, std::chrono::seconds(120), test::Capture::OutputOnly);
}

bool has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

// Counts matches that do not overlap: the search goes on behind each match, so "aa" is found twice
// in "aaaa". The text must not be empty, or the search would stay in one place for ever.
std::size_t count_of(const std::string& output, const std::string& text) {
    std::size_t n = 0;
    for (auto at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size())) ++n;
    return n;
}

// Status 2 is kept for a command line that cannot be understood; the failures in the next test end
// with 1.
TEST(ImportCommand, RejectedCommandLinesGiveUsageAndStatusTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The expected errors are only parts of the output, so the long list of choices is quoted just
    // as far as its start. The field names are matched by case, as text2 is refused, and an
    // option's value may follow after a space or an equals sign.
    const std::vector<Case> cases = {
        {{}, "velvane-import: error: the following arguments are required: xml_file"},
        {{plan("launch_plan.xml"), "out.xlsx", "--flag-field", "Text31"},
         "velvane-import: error: argument --flag-field: invalid choice: 'Text31' (choose from 'Text1', 'Text2'"},
        {{plan("launch_plan.xml"), "--name-field=text2"}, "argument --name-field: invalid choice: 'text2'"},
        {{plan("launch_plan.xml"), "--swimlane-field"}, "argument --swimlane-field: expected one argument"},
        {{plan("launch_plan.xml"), "--bogus", "x"}, "velvane-import: error: unrecognized arguments: --bogus"},
        {{plan("launch_plan.xml"), "a.xlsx", "b.xlsx"}, "unrecognized arguments: b.xlsx"},
    };
    for (const auto& c : cases) {
        const auto all = run(c.args);
        EXPECT_EQ(all.exit_code, 2) << c.error << "\n" << all.output;
        EXPECT_TRUE(has(all.output, "usage: velvane-import [-h] [--flag-field")) << all.output;
        EXPECT_TRUE(has(all.output, c.error)) << all.output;
        // A second run keeps standard output alone. Nothing may show up there, so a script that
        // reads the output never takes a usage text for a result.
        EXPECT_EQ(run_stdout_only(c.args).output, "") << "usage and error go to standard error";
    }
    // Help that was asked for is a result, not an error: it goes to standard output with status 0.
    const auto help = run_stdout_only({"-h"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(has(help.output, "Convert MS Project XML export to Velvane Excel template."));
    EXPECT_TRUE(has(help.output, "Text field for task display name override (default: flag-field + 2)"));
}

// Each check and each failure with a message for the user ends with its line on standard
// output.
TEST(ImportCommand, ChecksComeInOrderAndEndWithStatusOne) {
    test::NoAutomationServer no_server;  // on Windows an update looks for Excel over COM
    test::TempDir dir;
    // The folder used as a plan lives in a directory of its own, since the last check of this test
    // wants the first one empty.
    test::TempDir elsewhere;
    const auto folder = elsewhere / "plans";
    std::filesystem::create_directory(folder);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> in_order;  // texts that appear, in this order
        // Text that must not appear, which shows how far the run got. The default fits the checks
        // made before any parsing; rows that fail later name the step after their failure.
        std::string absent = "Step 1:";
    };
    const std::string missing = (dir / "missing.xml").string();
    const std::string absent_template = (dir / "absent.xlsx").string();
    // The first row breaks two rules at once, a missing plan and no output file, and only the
    // missing plan may be reported. An empty output name and an empty --update count as not given.
    // With Text5 as the flag field the other two default to the next fields, Text6 and Text7. A
    // missing template is noticed only at step 4, after the plan has been read and its
    // dependencies resolved.
    const std::vector<Case> cases = {
        {{missing}, {"ERROR: XML file not found: " + missing}, "output_file is required"},
        {{plan("launch_plan.xml")}, {"ERROR: output_file is required when not using --update"}},
        {{plan("launch_plan.xml"), "", "--update="}, {"ERROR: output_file is required when not using --update"}},
        {{plan("launch_plan.xml"), (dir / "none.xlsx").string(), "--flag-field", "Text5"},
         {"Velvane MS Project Importer", "  Flag field ID:     188743743 (Text5)", "  Swimlane field ID: 188743746 (Text6)",
          "  Name field ID:     188743747 (Text7)", "Step 2: Running state machine...",
          "ERROR: No roadmap data found. Make sure tasks are flagged correctly."},
         "Step 3:"},
        {{plan("launch_plan.xml"), "--update", absent_template},
         {"  Output file:   (none)", "Step 3: Resolving dependencies...", "Step 4: Updating existing template...",
          "ERROR: Existing template not found: " + absent_template},
         "Done."},
        {{plan("launch_plan.xml"), "kept.xlsx", "--update=" + plan("launch_plan.xml")},
         {"  Output file:   kept.xlsx", "Step 4: Updating existing template...",
          "ERROR: Could not open template: "},
         "Done."},
        {{plan("malformed.xml"), (dir / "m.xlsx").string()},
         {"Step 1: Parsing XML...", "ERROR: Could not parse XML file: malformed.xml: "},
         "Step 2:"},
        {{plan("no_namespace.xml"), (dir / "n.xlsx").string()}, {"ERROR: No Tasks element found in XML."}, "Step 2:"},
        // A folder is no plan, and is called a folder.
        {{folder.string(), (dir / "f.xlsx").string()},
         {"Step 1: Parsing XML...", "\nERROR: plans: is a folder, not a file\n"}, "Step 2:"},
        // Values the reader refuses fail as every other failure does.
        {{plan("bad_percent.xml"), (dir / "p.xlsx").string()},
         {"Step 1: Parsing XML...", "\nERROR: bad_percent.xml: task UID 5: PercentComplete is not a whole number: '50.5'\n"},
         "Step 2:"},
        {{plan("bad_outline.xml"), (dir / "o.xlsx").string()},
         {"\nERROR: bad_outline.xml: task UID 6: OutlineLevel is not a whole number: 'two'\n"}, "Step 2:"},
        // Tags the state machine cannot read: the warnings say why, before the error.
        {{plan("launch_plan.xml"), (dir / "t.xlsx").string(), "--flag-field", "Text3"},
         {"Step 2: Running state machine...\n\nWarnings (5):\n"
          "  Warning: Task 'Platform programme' (UID 1) has unknown token(s) 'platform launch 2025'",
          "  Warning: Task 'Release' (UID 14) has unknown token(s) 'release'",
          "\nERROR: No roadmap data found. Make sure tasks are flagged correctly.\n"},
         "Step 3:"},
    };
    for (const auto& c : cases) {
        // Only standard output is read, so an error line sent to standard error would count as
        // missing.
        const auto r = run_stdout_only(c.args);
        EXPECT_EQ(r.exit_code, 1) << r.output;
        std::size_t at = 0;
        for (const auto& text : c.in_order) {
            // The search starts behind the previous match, so a text that occurs only earlier in
            // the output counts as out of order.
            const auto found = r.output.find(text, at);
            EXPECT_NE(found, std::string::npos) << "missing or out of order: " << text << "\n" << r.output;
            // Move on only after a match: npos is the largest value of its type, so adding a
            // length of 3 to it would wrap round to 2 and upset the searches that follow.
            if (found != std::string::npos) at = found + text.size();
        }
        // The order of the texts says what happened; this says what did not, namely the step or
        // message after the failure.
        EXPECT_FALSE(has(r.output, c.absent)) << r.output;
        EXPECT_EQ(count_of(r.output, "ERROR:"), 1u) << "one error line, printed once\n" << r.output;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no check writes anything";
}

// A complete successful run: the printed summary, the workbook it describes, how the output name
// is completed, and a target that cannot be written.
TEST(ImportCommand, WritesTheTemplateAndItsSummary) {
    test::TempDir dir;
    // The output name is given without an extension, and the summary and the file both have to
    // carry the added .xlsx.
    const auto r = run({plan("launch_plan.xml"), (dir / "launch").string()});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const auto file = dir / "launch.xlsx";
    const std::string expected_tail = "\nNo warnings.\n\nDone.\n  Roadmaps:     1\n  Total rows:   11\n"
                                      "  Warnings:     0\n\nOpen '" + file.string() + "' in Velvane to generate.\n";
    // The end of the output is compared exactly, so any line printed after the closing hint fails
    // the test.
    EXPECT_TRUE(r.output.ends_with(expected_tail)) << r.output;
    EXPECT_TRUE(has(r.output, "\nVelvane MS Project Importer\n  XML file:      " + plan("launch_plan.xml") +
                                  "\n  Output file:   " + file.string() +
                                  "\n  Flag field:    Text1\n  Swimlane field:Text2\n  Name field:    Text3\n\nStep 1:"))
        << r.output;
    EXPECT_TRUE(has(r.output, "  Found 1 roadmap(s), 11 task rows\n    'Platform Launch 2025': 11 rows\n"));
    EXPECT_TRUE(test::validate_package(file).empty()) << test::describe(test::validate_package(file));
    const auto wb = ooxml::WorkbookReader::open(file);
    // The whole list is compared, so the Config sheet has to come first and no further sheet may
    // exist.
    EXPECT_EQ(wb.sheet_names(), (std::vector<std::string>{"Config", "Platform Launch 2025"}));
    const auto& ws = *wb.sheet("Platform Launch 2025");
    // Cells are addressed by row and column, both counted from 1. The expected value is built from
    // a string, so a cell of another type would not match.
    EXPECT_EQ(ws.value(5, 1), ooxml::CellValue(std::string("Discovery sign-off")));
    EXPECT_EQ(ws.value(5, 13), ooxml::CellValue(std::string("4FS")));
    EXPECT_EQ(ws.value(6, 8), ooxml::CellValue(std::string("Build;API")));

    // Upper-case ".XLSX" is not the extension: ".xlsx" is added. Text30 serves all three fields.
    const auto caps = run({plan("text30_plan.xml"), (dir / "caps.XLSX").string(), "--flag-field=Text30"});
    EXPECT_EQ(caps.exit_code, 0) << caps.output;
    EXPECT_TRUE(std::filesystem::exists(dir / "caps.XLSX.xlsx"));
    // The other fields normally sit one and two above the flag field. From Text30 that would be
    // Text31 and Text32, and Text31 is refused as a choice, so both stay at Text30.
    EXPECT_TRUE(has(caps.output, "  Flag field:    Text30\n  Swimlane field:Text30\n  Name field:    Text30\n"));
    EXPECT_TRUE(has(caps.output, "  Name field ID:     188744016 (Text30)"));

    // A template held by another program: the file-in-use lines, status 1, the old bytes kept.
    const auto held = dir / "held.xlsx";
    { std::ofstream(held) << "old"; }
    // Taking away the right to write makes the save fail without a second program. The owner may
    // still read, which the last check needs.
    std::filesystem::permissions(held, std::filesystem::perms::owner_read);
    const auto refused = run({plan("launch_plan.xml"), held.string()});
    EXPECT_EQ(refused.exit_code, 1);
    // The escaped bytes are the UTF-8 form of the long dash, and the message names the file
    // without its folder.
    EXPECT_TRUE(has(refused.output, "\nERROR: Cannot save \xE2\x80\x94 'held.xlsx' is currently open in Excel.\n"
                                    "  Please close the file and try again.\n"))
        << refused.output;
    EXPECT_EQ(count_of(refused.output, "ERROR:"), 1u) << refused.output;
    std::ifstream in(held);
    // The old content has to be whole: a save that emptied the file before failing would be caught
    // here.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

#ifdef _WIN32
// A name Windows cannot give a file is told as such, not as a workbook open in Excel: a
// character it refuses, or a name it keeps for a device (".xlsx" added or not).
TEST(ImportCommand, ANameWindowsCannotUseIsToldAsSuch) {
    struct Case {
        std::string output;  // as given
        std::string file;    // as written
        std::string why;
    };
    const std::string characters = "a file name cannot hold any of < > : \" / \\ | ? * or a control character";
    // The given and the written name differ where .xlsx is added, and the message has to use the
    // written one. A device name is recognised in lower case, with a blank behind it and in front
    // of the first dot: "lpt1 .xlsx" is reported as LPT1 and com9.backup.xlsx as COM9.
    const std::vector<Case> cases = {
        {"a?b.xlsx", "a?b.xlsx", characters},
        {"a*b", "a*b.xlsx", characters},
        {"a<b>.xlsx", "a<b>.xlsx", characters},
        {"a|b.xlsx", "a|b.xlsx", characters},
        {"a:b.xlsx", "a:b.xlsx", characters},
        {"CON", "CON.xlsx", "Windows keeps the name CON for a device"},
        {"NUL.xlsx", "NUL.xlsx", "Windows keeps the name NUL for a device"},
        {"lpt1 .xlsx", "lpt1 .xlsx", "Windows keeps the name LPT1 for a device"},
        {"com9.backup.xlsx", "com9.backup.xlsx", "Windows keeps the name COM9 for a device"},
    };
    test::TempDir dir;
    // Each row expects the folder to be empty, so the one run that does write a file comes after
    // the loop.
    for (const Case& c : cases) {
        // Joined as plain text on purpose: the path operator would read "a:" in a:b.xlsx as a
        // drive and throw the test folder away.
        const auto r = run({plan("launch_plan.xml"), dir.path().string() + "\\" + c.output});
        EXPECT_EQ(r.exit_code, 1) << c.output << "\n" << r.output;
        EXPECT_TRUE(has(r.output, "\nERROR: " + c.file + ": the name cannot be used: " + c.why + "\n"))
            << c.output << "\n" << r.output;
        EXPECT_FALSE(has(r.output, "open in Excel")) << c.output << "\n" << r.output;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.output << ": nothing written";
    }
    // A name beside them that Windows takes.
    EXPECT_EQ(run({plan("launch_plan.xml"), (dir / "CONSOLE.xlsx").string()}).exit_code, 0);
}
#endif

// Dates that the template cannot take are left out and reported, and the import still ends with
// status 0. A start or finish turns into a blank cell, while a baseline is dropped as a whole.
TEST(ImportCommand, WritesOnlyWhatTheGenerationCanDrawAndSaysWhatWasLeftOut) {
    test::TempDir dir;
    const auto file = dir / "old.xlsx";
    const auto r = run({plan("refused_rows_plan.xml"), file.string()});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // One dropped date can lead to another: once the baseline finish of 1850 is gone, that
    // baseline has only a start, so the start goes too. Both reasons stand in one warning, which
    // makes three warnings for three tasks.
    EXPECT_TRUE(has(r.output,
                    "\nWarnings (3):\n"
                    "  Warning: Task 'Half baseline' (UID 3): baseline has only a start \u2014 baseline left out\n"
                    "  Warning: Task 'Ancient start' (UID 4): start 1899-12-30 is a date the template cannot hold \u2014 "
                    "left blank; the row must be completed before a deck can be made\n"
                    "  Warning: Task 'Ancient baseline' (UID 5): baseline finish 1850-03-28 is a date the template cannot "
                    "hold \u2014 left blank; baseline has only a start \u2014 baseline left out\n"))
        << r.output;
    const auto wb = ooxml::WorkbookReader::open(file);
    const auto& ws = *wb.sheet("Programme");
    // The name is checked first, so the blank looked at next is known to belong to this task.
    EXPECT_EQ(ws.value(4, 1), ooxml::CellValue(std::string("Ancient start")));
    EXPECT_TRUE(ooxml::is_empty(ws.value(4, 3))) << "no serial 0 or below";
    // The only fault left for the generation is the start the plan could not give.
    EXPECT_EQ(tmpl::check_dates(ws),
              std::vector<std::string>{"Invalid blanks in Start Date or Finish Date\nSheet: \"Programme\"\nRows: row 4 (one blank)"});
}

#ifndef _WIN32
// Running out of memory is no message about the plan or the template: it goes to standard
// error as such, wherever it happens (reading the plan, parsing it, holding its note),
// and nothing is written. The program runs under a lowered address-space limit.
TEST(ImportCommand, RunningOutOfMemoryIsToldOnStandardError) {
#ifdef __SANITIZE_ADDRESS__
    // Skipping ends the test here, before the large plan is written.
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit leaves";
#endif
    test::TempDir dir;
    const auto plan_file = dir / "notes.xml";
    {
        // The stream lives in a block of its own, so the plan is flushed and closed before the
        // program reads it.
        std::ofstream out(plan_file, std::ios::binary);
        // A roadmap with one task, sound but for the size of its note. The task's tag comes after
        // the note, so a reader has to get through all of it to learn what the task is.
        out << R"(<?xml version="1.0" encoding="UTF-8"?><Project xmlns="http://schemas.microsoft.com/project"><Tasks>)"
               "<Task><UID>1</UID><Name>Programme</Name><ExtendedAttribute><FieldID>188743731</FieldID>"
               "<Value>Roadmap;Swimlane</Value></ExtendedAttribute></Task><Task><UID>2</UID><Name>Big</Name>"
               "<Start>2025-01-06T08:00:00</Start><Finish>2025-01-31T17:00:00</Finish><Notes>";
        // One mebibyte written 64 times makes a note of 65536 KiB without the test holding it all
        // in memory. The lowest limit below, 60000 KiB, is smaller than the note alone.
        const std::string mebibyte(1 << 20, 'n');
        for (int i = 0; i < 64; ++i) out << mebibyte;
        out << "</Notes><ExtendedAttribute><FieldID>188743731</FieldID><Value>Task</Value></ExtendedAttribute>"
               "</Task></Tasks></Project>";
    }
    const auto template_file = dir / "notes.xlsx";
    const auto errors = dir / "errors.txt";
    // In KiB: less than the plan's bytes; room for them, not for their parse; room for
    // the parse, not for the rest.
    for (const char* limit : {"60000", "130000", "190000"}) {
        // The word sh fills $0, so the limit is $1 and the error file $2. That path is saved
        // before the shift, which leaves just the program and its arguments in "$@". The limit set
        // in the shell carries over to the program, and exec puts the program in the shell's
        // place, so the exit code is its own. Should setting the limit fail, the program is not
        // started at all.
        const auto r = test::run_process({"/bin/sh", "-c", "ulimit -v \"$1\" && err=$2 && shift 2 && exec \"$@\" 2>\"$err\"",
                                          "sh", limit, errors.string(), VELVANE_IMPORT_EXE, plan_file.string(),
                                          template_file.string()},
                                         std::chrono::seconds(120), test::Capture::OutputOnly);
        EXPECT_EQ(r.exit_code, 1) << limit << "\n" << r.output;
        // Shows that the program itself started under the limit and got as far as reading the
        // plan.
        EXPECT_TRUE(has(r.output, "Step 1: Parsing XML...\n")) << limit << "\n" << r.output;
        EXPECT_FALSE(has(r.output, "ERROR")) << limit << "\n" << r.output;
        std::ifstream in(errors);
        // The redirection empties the error file for each run, so this compares the whole message
        // of this limit and nothing left from the one before.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "velvane-import: out of memory\n") << limit;
        // The template's name is the same for all limits, so a file left by one run would show up
        // here at once.
        EXPECT_FALSE(std::filesystem::exists(template_file)) << limit;
    }
}
#endif

// Every start or finish the import leaves blank is named, whether the plan gives a date
// that cannot be kept or none at all: the generation refuses the row until the user
// completes it. An update says the same.
TEST(ImportCommand, SaysWhichDatesItLeftBlank) {
    test::NoAutomationServer no_server;  // on Windows the update looks for Excel over COM
    test::TempDir dir;
    const auto plan_file = dir / "blanks.xml";
    // Builds one task whose dates are passed as ready XML, so a row can leave an element out,
    // leave it empty or fill it with nonsense. The tag goes into the field that the importer reads
    // as the flag field by default.
    const auto task = [](const std::string& uid, const std::string& name, const std::string& tag,
                         const std::string& dates) {
        return "<Task><UID>" + uid + "</UID><Name>" + name + "</Name>" + dates +
               "<ExtendedAttribute><FieldID>188743731</FieldID><Value>" + tag + "</Value></ExtendedAttribute></Task>";
    };
    const std::string sound = "<Start>2025-01-06T08:00:00</Start><Finish>2025-01-31T17:00:00</Finish>";
    {
        // The stream is a temporary, closed at the end of this one statement, so the plan is
        // complete before the importer runs. Seven of the ten tasks have a date that is out of
        // range, unreadable or absent; the sound one at the end must not be named.
        std::ofstream(plan_file, std::ios::binary)
            << R"(<?xml version="1.0" encoding="UTF-8"?><Project xmlns="http://schemas.microsoft.com/project"><Tasks>)"
            << task("1", "Programme", "Roadmap", sound) << task("2", "Lane", "Swimlane", sound)
            << task("3", "First day", "Task", "<Start>1900-01-01T08:00:00</Start><Finish>2025-01-31T17:00:00</Finish>")
            << task("4", "Leap", "Task", "<Start>2024-02-30T08:00:00</Start><Finish>2025-01-31T17:00:00</Finish>")
            << task("5", "Gate", "Milestone",
                    "<Start>2025-01-31T08:00:00</Start><Finish>garbage</Finish><Milestone>1</Milestone>")
            << task("6", "No start", "Task", "<Finish>2025-01-31T17:00:00</Finish>")
            << task("7", "Blank finish", "Task", "<Start>2025-01-06T08:00:00</Start><Finish> \n </Finish>")
            << task("8", "Empty start", "Task", "<Start/><Finish>2025-01-31T17:00:00</Finish>")
            << task("9", "Open gate", "Task", "<Start>2025-01-31T08:00:00</Start><Milestone>1</Milestone>")
            << task("10", "Sound", "Task", sound) << "</Tasks></Project>";
    }
    const std::string complete = "; the row must be completed before a deck can be made\n";
    // The wording depends on the cause. A value that was given but cannot be used is quoted or
    // shown as a date: 30 February 2024 looks like a date, yet that month had 29 days. An absent
    // element, an empty one and one holding only white space are all told as no date in the plan.
    const std::string warnings =
        "\nWarnings (7):\n"
        "  Warning: Task 'First day' (UID 3): start 1900-01-01 is a date the template cannot hold \u2014 left blank" +
        complete + "  Warning: Task 'Leap' (UID 4): start '2024-02-30T08:00:00' is not a date \u2014 left blank" + complete +
        "  Warning: Task 'Gate' (UID 5): finish 'garbage' is not a date \u2014 left blank" + complete +
        "  Warning: Task 'No start' (UID 6): no start in the plan \u2014 left blank" + complete +
        "  Warning: Task 'Blank finish' (UID 7): no finish in the plan \u2014 left blank" + complete +
        "  Warning: Task 'Empty start' (UID 8): no start in the plan \u2014 left blank" + complete +
        "  Warning: Task 'Open gate' (UID 9): no finish in the plan \u2014 left blank" + complete;
    // Here a task's row number equals its UID: the lane is in row 2 and First day, UID 3, in row
    // 3. The two milestones, rows 5 and 9, have both cells blank although their start is valid;
    // their warnings name only the finish.
    const std::vector<std::string> refused = {
        "Invalid blanks in Start Date or Finish Date\nSheet: \"Programme\"\nRows: row 3 (one blank), row 4 (one blank), "
        "row 5 (both blank), row 6 (one blank), row 7 (one blank), row 8 (one blank), row 9 (both blank)"};
    const auto file = dir / "blanks.xlsx";
    const auto r = run({plan_file.string(), file.string()});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(has(r.output, warnings)) << r.output;
    // Ties the two sides together: the seven rows that the generation refuses are the seven tasks
    // in the warnings.
    EXPECT_EQ(tmpl::check_dates(*ooxml::WorkbookReader::open(file).sheet("Programme")), refused)
        << "the rows the warnings name, and no other";

    // The update works on the workbook just written, with its blanks still in place, and has to
    // repeat each warning although nothing in the plan changed.
    const auto update = run({plan_file.string(), "--update", file.string()});
    ASSERT_EQ(update.exit_code, 0) << update.output;
    EXPECT_TRUE(has(update.output, warnings)) << update.output;
    // Read again from disk after the update: the blanks must be neither filled in nor increased.
    EXPECT_EQ(tmpl::check_dates(*ooxml::WorkbookReader::open(file).sheet("Programme")), refused);
}

}  // namespace import_command_test
}  // namespace velvane
