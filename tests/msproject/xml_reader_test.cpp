/*
 * Runs the plan reader over fixture files and over plans written on the spot, and compares the
 * parsed tasks, the lines sent to the sink and the errors thrown. Most calls hand in a day-first
 * date pattern, so that results do not hang on the machine's own setting; the last test leaves it
 * out on purpose. Generated plans are made large enough to be read in pieces, which brings out
 * namespace, memory and damage cases that a small file would not reach. Small one-task plans pin
 * down how element text and dates are read.
 */
#include "msproject/errors.h"
#include "msproject/xml_reader.h"
#include "ooxml/error.h"
#include "platform/short_date.h"
#include "support/environment.h"
#include "support/error_text.h"
#include "support/parser_memory_budget.h"
#include "support/paths.h"
#include "support/short_date_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

namespace velvane::msproject {
namespace xml_reader_test {

using namespace std::chrono;

// Built on the first call and kept for the whole run, so the returned reference stays valid for
// every test.
const tmpl::LocaleDates& day_first() {
    static const tmpl::LocaleDates dates = tmpl::LocaleDates::from_pattern("%d/%m/%Y");
    return dates;
}

// The outcome of one parse: the plan, and the sink's lines in the order they came.
struct Read {
    ParsedPlan plan;
    std::vector<std::string> lines;
};

// Parses a fixture with the day-first pattern. A failure is not caught here, so tests of errors
// call parse_xml themselves.
Read read(const std::string& fixture) {
    Read r;
    r.plan = parse_xml(test::fixture("msproject/" + fixture),
                       [&](std::string_view line) { r.lines.emplace_back(line); }, day_first());
    return r;
}

TEST(MspdiReader, TaskFieldsAsMicrosoftProjectWritesThem) {
    const Read r = read("task_fields.xml");
    EXPECT_EQ(r.lines, std::vector<std::string>{"  Parsed 3 tasks from XML"});
    // The root element can still be read after the parse, next to the tasks taken from it.
    EXPECT_STREQ(r.plan.root().name(), "Project");
    // An assertion and not an expectation, because the lines below index into the list and would
    // read past its end if it were shorter.
    ASSERT_EQ(r.plan.tasks.size(), 3u) << "the project summary task (UID 0) is left out";

    const MSPTask& t = r.plan.tasks[0];
    EXPECT_EQ(t.uid, "12");
    EXPECT_EQ(t.name, "Design review");
    EXPECT_EQ(t.start, 2024y / March / 15);
    EXPECT_EQ(t.finish, 2024y / March / 21);
    EXPECT_EQ(t.bl_start, 2024y / March / 11) << "the first baseline numbered 0";
    EXPECT_EQ(t.bl_finish, 2024y / March / 18);
    EXPECT_EQ(t.pct_complete, 50);
    EXPECT_EQ(t.duration, "5 days");
    EXPECT_FALSE(t.milestone);
    EXPECT_TRUE(t.critical);
    EXPECT_TRUE(t.active);
    EXPECT_EQ(t.notes, "First line\nsecond line");
    EXPECT_EQ(t.outline_lvl, 2);
    // Links to UID 0 and without a predecessor are dropped; types 0..3 and others.
    const std::vector<PredecessorLink> links = {{"7", "SF"}, {"8", "FS"}, {"9", "FS"}, {"10", "FF"}, {"11", "SS"}};
    EXPECT_EQ(t.predecessors, links);
    const std::map<std::string, std::string> attrs = {
        {"188743731", "Task"}, {"188743734", ""}, {"188743737", "later"}};
    EXPECT_EQ(t.ext_attrs, attrs) << "no FieldID dropped, no Value empty, a repeated id keeps the later value";

    const MSPTask& blank = r.plan.tasks[1];
    EXPECT_EQ(blank.uid, "") << "a task without UID stays in the list";
    EXPECT_EQ(blank.name, "");
    EXPECT_EQ(blank.start, std::nullopt);
    // The pattern matters here: 15 can only be a day, so a month-first reading would find no date.
    EXPECT_EQ(blank.finish, 2024y / April / 15) << "a day/month/year date goes to the locale reader";
    EXPECT_EQ(blank.pct_complete, 0);
    EXPECT_EQ(blank.outline_lvl, 0);
    EXPECT_EQ(blank.duration, "0 days");
    EXPECT_TRUE(blank.milestone);
    EXPECT_FALSE(blank.active);
    EXPECT_EQ(blank.bl_start, std::nullopt) << "only baseline 1";
    EXPECT_EQ(blank.bl_finish, std::nullopt);

    const MSPTask& other = r.plan.tasks[2];
    EXPECT_EQ(other.uid, "13");
    EXPECT_FALSE(other.milestone) << "Milestone true is not 1";
    EXPECT_TRUE(other.active) << "Active other than 0";
    EXPECT_EQ(other.finish, std::nullopt) << "month 13 reads as no date";
    EXPECT_EQ(other.duration, "3 days");
}

// A prefix is only a way of writing the namespace, so both files must give equal tasks. The checks
// after that run on one of them and hold for the other through this equality.
TEST(MspdiReader, PrefixedNamespaceReadsLikeTheDefaultNamespace) {
    const Read prefixed = read("prefixed.xml");
    const Read plain = read("default_ns.xml");
    EXPECT_EQ(prefixed.plan.tasks, plain.plan.tasks);
    ASSERT_EQ(plain.plan.tasks.size(), 2u) << "a Task of another namespace is not read";
    EXPECT_EQ(plain.plan.tasks[0].uid, "1") << "a UID of another namespace is not read";
    EXPECT_EQ(plain.plan.tasks[0].ext_attrs.at("188743731"), "Roadmap;Task");
    EXPECT_EQ(plain.plan.tasks[1].predecessors, (std::vector<PredecessorLink>{{"1", "FS"}}));
}

TEST(MspdiReader, EmptyTaskListGivesNoTasks) {
    const Read r = read("empty_tasks.xml");
    EXPECT_TRUE(r.plan.tasks.empty());
    EXPECT_EQ(r.lines, std::vector<std::string>{"  Parsed 0 tasks from XML"});
}

TEST(MspdiReader, FilesThatCannotBeReadFailWithTheirMessages) {
    struct Case {
        std::string fixture;
        std::string text_begins;
    };
    // Two kinds of failure. Texts starting with "ERROR" concern the file as a whole and are also
    // sent to the sink; the others name the file, the task's UID and the field whose value is
    // wrong. The malformed case is matched only up to where the parser's own wording begins.
    const std::vector<Case> cases = {
        {"no_namespace.xml", "ERROR: No Tasks element found in XML."},
        {"malformed.xml", "ERROR: Could not parse XML file: malformed.xml: "},
        {"doctype.xml", "ERROR: Could not parse XML file: doctype.xml: document type declarations are not allowed"},
        {"bad_percent.xml", "bad_percent.xml: task UID 5: PercentComplete is not a whole number: '50.5'"},
        {"bad_outline.xml", "bad_outline.xml: task UID 6: OutlineLevel is not a whole number: 'two'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        const std::string text = test::error_text<ImportError>([&] {
            parse_xml(test::fixture("msproject/" + c.fixture), [&](std::string_view l) { lines.emplace_back(l); },
                      day_first());
        });
        EXPECT_TRUE(text.starts_with(c.text_begins)) << c.fixture << ": " << text;
        if (c.text_begins.starts_with("ERROR")) {
            EXPECT_EQ(lines, std::vector<std::string>{text}) << c.fixture << ": the line goes to the sink too";
        }
    }
    // A missing file is reported as ooxml::Error and not as the ImportError used for bad contents.
    // The empty braces pass no sink, which the reader accepts.
    EXPECT_THROW(parse_xml(test::fixture("msproject/absent.xml"), {}, day_first()), ooxml::Error);

    // A folder is no file to read, and is called a folder.
    test::TempDir dir;
    std::filesystem::create_directory(dir / "plans.xml");
    EXPECT_EQ(test::error_text<ooxml::Error>([&] { parse_xml(dir / "plans.xml", {}, day_first()); }),
              "plans.xml: is a folder, not a file");
}

TEST(MspdiReader, RefusesAPlanAboveTheSizeCap) {
    test::TempDir dir;
    const auto big = dir / "huge.xml";
    { std::ofstream(big) << "<Project/>"; }
    // Growing the file fills it with zero bytes without the test writing them. One byte over the
    // cap is the smallest size that must be refused, and the message shows that the size is judged
    // before the contents, which are no longer well-formed either.
    std::filesystem::resize_file(big, kMaxPlanBytes + 1);
    const std::string text = test::error_text<ImportError>([&] { parse_xml(big, {}, day_first()); });
    EXPECT_EQ(text, "ERROR: Could not parse XML file: huge.xml: the file is larger than 1024 MB");
}

TEST(MspdiReader, DurationsInEightHourDays) {
    // In these cases 30 minutes or more add one hour and fewer add none: PT8H90M0S counts as 9
    // hours, 9 / 8 = 1.125, so "1.1 days", while PT0H29M0S is "0 days". One decimal is kept, and a
    // tie goes to the even digit: 2 hours are 0.25 and give 0.2, 6 hours are 0.75 and give 0.8. A
    // text that does not start with P gives an empty result, and P alone gives "0 days".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"PT8H0M0S", "1 day"},    {"PT40H0M0S", "5 days"},   {"PT12H0M0S", "1.5 days"},
        {"PT4H30M0S", "0.6 days"}, {"PT2H0M0S", "0.2 days"},  {"PT6H0M0S", "0.8 days"},
        {"PT8H90M0S", "1.1 days"}, {"PT0H29M0S", "0 days"},   {"PT0H30M0S", "0.1 days"},
        {"P", "0 days"},          {"", ""},                  {"8h", ""},
        {"P2DT4H0M0S", "2 days"} /* no T after the days */, {"PT0H0M0S", "0 days"},  {"PT16H0M0.5S", "2 days"},
        {"PT20H0M0S", "2.5 days"},  {"PT1H0M0S", "0.1 days"} /* 0.125 */, {"PT3H0M0S", "0.4 days"} /* 0.375 */,
        {"PT5H0M0S", "0.6 days"} /* 0.625 */, {"PT7H0M0S", "0.9 days"} /* 0.875 */,
        // Elapsed durations and trailing text: only the leading groups count.
        {"PT8H0M0Sx", "1 day"},   {"PXYZ", "0 days"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_duration(text), expected) << text;
}

TEST(MspdiReader, PlanShapedAsMicrosoftProjectWritesIt) {
    const Read r = read("big_plan.xml");
    ASSERT_EQ(r.plan.tasks.size(), 2000u);
    std::size_t with_baseline = 0, with_links = 0, tagged = 0, inactive = 0, milestones = 0;
    for (const auto& t : r.plan.tasks) {
        EXPECT_FALSE(t.uid.empty());
        EXPECT_TRUE(t.start && t.finish) << t.uid;
        // Each of these adds 0 or 1 per task: a bool counts as one when true, and a map holds a
        // key at most once.
        with_baseline += t.bl_start.has_value();
        with_links += !t.predecessors.empty();
        tagged += t.ext_attrs.count("188743731");
        inactive += !t.active;
        milestones += t.milestone;
    }
    EXPECT_EQ(with_baseline, 2000u);
    // Lower bounds only, so the fixture may change a little without breaking the test; the
    // baseline count above is exact because every task must have one.
    EXPECT_GT(with_links, 500u);
    EXPECT_GT(tagged, 1500u);
    EXPECT_GT(inactive, 10u);
    EXPECT_GT(milestones, 100u);
    EXPECT_EQ(r.plan.tasks.front().name, "Programme stream 1");
    EXPECT_EQ(r.plan.tasks.front().outline_lvl, 1);
}

// `count` tasks in the Project namespace on the prefix "msp", each long enough that the
// tasks span many of the pieces the reader parses apart.
std::string long_tasks(int count) {
    std::string xml;
    // Numbering starts at 1, so the first task's predecessor is UID 0, which the reader drops. The
    // remainder by 101 keeps the percentage within 0 to 100.
    for (int i = 1; i <= count; ++i) {
        const std::string uid = std::to_string(i);
        xml += "<msp:Task><msp:UID>" + uid + "</msp:UID><msp:Name>Task " + uid +
               "</msp:Name><msp:Start>2024-03-15T08:00:00</msp:Start><msp:PercentComplete>" + std::to_string(i % 101) +
               "</msp:PercentComplete><msp:Notes>" + std::string(400, 'n') +
               "</msp:Notes><msp:PredecessorLink><msp:PredecessorUID>" + std::to_string(i - 1) +
               "</msp:PredecessorUID><msp:Type>3</msp:Type></msp:PredecessorLink></msp:Task>";
    }
    return xml;
}

// A plan of `count` such tasks whose namespaces are declared on the root only; `before`
// stands before its Tasks element.
std::string long_plan(int count, const std::string& before = {}) {
    // The namespaces stand on the root alone, so a task parsed apart from it must still be given
    // the root's declarations, or its msp prefix would mean nothing.
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<msp:Project xmlns:msp="http://schemas.microsoft.com/project" xmlns:o="urn:other">)" +
           before + "<msp:Tasks>" + long_tasks(count) + "</msp:Tasks></msp:Project>";
}

TEST(MspdiReader, ALargePlanReadsAPieceAtATimeWithTheRootsNamespaces) {
    test::TempDir dir;
    // The task inside is a proper msp one and only its parent is foreign. If the reader took the
    // first element named Tasks whatever its namespace, UID 77 would turn up in the result.
    const std::string foreign = "<o:Tasks><msp:Task><msp:UID>77</msp:UID></msp:Task></o:Tasks>";
    struct Case {
        std::string name;
        std::string xml;
    };
    const std::vector<Case> cases = {
        {"plan.xml", long_plan(3000)},
        // The first Tasks element is of another namespace: the Project's own comes after it.
        {"foreign_first.xml", long_plan(3000, foreign)},
        {"foreign_large_first.xml", long_plan(3000, "<o:Tasks>" + long_tasks(2000) + "</o:Tasks>")},
    };
    for (const auto& c : cases) {
        { std::ofstream(dir / c.name, std::ios::binary) << c.xml; }
        // Guards the test itself: a smaller plan might be parsed in one go and prove nothing. The
        // notes alone come to 3000 * 400 = 1,200,000 bytes.
        ASSERT_GT(c.xml.size(), 1'000'000u);
        std::vector<std::string> lines;
        const ParsedPlan plan =
            parse_xml(dir / c.name, [&](std::string_view l) { lines.emplace_back(l); }, day_first());
        ASSERT_EQ(plan.tasks.size(), 3000u) << c.name;
        EXPECT_EQ(lines, std::vector<std::string>{"  Parsed 3000 tasks from XML"}) << c.name;
        // The first, an inner and the last task, so that a loss or a shift at the edges of the
        // pieces shows. Index 1234 holds UID 1235, whose percentage is 1235 % 101 = 23.
        for (int i : {0, 1234, 2999}) {
            const MSPTask& t = plan.tasks[static_cast<std::size_t>(i)];
            EXPECT_EQ(t.uid, std::to_string(i + 1)) << c.name;
            EXPECT_EQ(t.name, "Task " + std::to_string(i + 1)) << c.name;
            EXPECT_EQ(t.start, 2024y / March / 15) << c.name;
            EXPECT_EQ(t.pct_complete, (i + 1) % 101) << c.name;
            EXPECT_EQ(t.notes.size(), 400u) << c.name;
            // The task at index i has UID i + 1 and links to UID i. For the first that is UID 0,
            // so its list is empty.
            const std::vector<PredecessorLink> links =
                i == 0 ? std::vector<PredecessorLink>{} : std::vector<PredecessorLink>{{std::to_string(i), "SS"}};
            EXPECT_EQ(t.predecessors, links) << c.name;
        }
        EXPECT_STREQ(plan.root().name(), "msp:Project") << c.name;
    }
}

// Memory running out while the plan is parsed is told as that, not as a file that is not
// well-formed: while the plan's outline is parsed, and while a piece of its tasks is.
TEST(MspdiReader, RunningOutOfMemoryIsNoFaultOfTheFile) {
    test::TempDir dir;
    { std::ofstream(dir / "plan.xml", std::ios::binary) << long_plan(3000); }
    // 1024 bytes run out while the outline is parsed; 262,144 are enough for that but not for a
    // piece of the tasks.
    for (const std::size_t budget : {std::size_t{1} << 10, std::size_t{256} << 10}) {
        std::vector<std::string> lines;
        // Stays as it is if nothing is thrown, so the comparison below fails with a readable text.
        std::string failure = "(no error)";
        {
            // The limit ends with the inner block, before the results are compared. Any other
            // exception type is not caught and fails the test, which is the point: the failure
            // must not come out as an ImportError about the file.
            const test::ParserMemoryBudget memory(budget);
            try {
                parse_xml(dir / "plan.xml", [&](std::string_view l) { lines.emplace_back(l); }, day_first());
            } catch (const ooxml::OutOfMemoryError& e) {
                failure = e.what();
            }
        }
        EXPECT_EQ(failure, "plan.xml: there is not enough memory to read the part") << budget;
        // Unlike a malformed file, running out of memory sends no line to the sink.
        EXPECT_EQ(lines, std::vector<std::string>{}) << budget;
    }
}

TEST(MspdiReader, AFileDamagedAfterAFaultyTaskIsRefusedAsDamaged) {
    test::TempDir dir;
    std::string xml = long_plan(3000);
    const std::string bad = "<msp:PercentComplete>7</msp:PercentComplete>";
    // The first match is task 7, near the start of the plan. Were the text absent, find would
    // return npos and replace would throw, so the test cannot quietly go on with an unchanged
    // plan.
    xml.replace(xml.find(bad), bad.size(), "<msp:PercentComplete>seven</msp:PercentComplete>");
    // The closing tags of the last task, the list and the project take 11 + 12 + 14 = 37
    // characters, so 40 also cuts three from the closing tag of its PredecessorLink.
    xml.resize(xml.size() - 40);  // cut inside the last task
    { std::ofstream(dir / "cut.xml", std::ios::binary) << xml; }
    // The bad percentage comes first in the file, yet the damage at the end has to be reported. An
    // error in a task can therefore not be final until the rest of the file has proved
    // well-formed.
    const std::string text = test::error_text<ImportError>([&] { parse_xml(dir / "cut.xml", {}, day_first()); });
    EXPECT_TRUE(text.starts_with("ERROR: Could not parse XML file: cut.xml: malformed XML")) << text;
}

// A plan of one task whose elements are given as written in the file, its dates read in
// `dates`, else in the user's setting.
ParsedPlan read_one_task(const test::TempDir& dir, const std::string& task_xml,
                         std::optional<tmpl::LocaleDates> dates = day_first()) {
    // The name is fixed, so a second call with the same directory overwrites the first plan.
    const auto file = dir / "one.xml";
    {
        // The stream is a temporary that is closed at the end of this statement, so the whole text
        // is on disk before the parse.
        std::ofstream(file, std::ios::binary)
            << R"(<?xml version="1.0" encoding="UTF-8"?><Project xmlns="http://schemas.microsoft.com/project"><Tasks><Task>)"
            << task_xml << "</Task></Tasks></Project>";
    }
    return dates ? parse_xml(file, {}, *dates) : parse_xml(file, {});
}

TEST(MspdiReader, AnElementsTextIsAllItsTextAndCdata) {
    struct Case {
        std::string name_xml;
        std::string name;
        const char* what;
    };
    // Text is joined across comments, processing instructions and CDATA sections, and stops at the
    // first child element. Blanks between the pieces count; only those around the joined whole are
    // trimmed, which is why "Ship" and "now" in two sections keep their space.
    const std::vector<Case> cases = {
        {"<![CDATA[Ship ]]]]><![CDATA[> now]]>", "Ship ]]> now", "two CDATA sections, the only way to hold ]]>"},
        {"Design<!-- checked -->review", "Designreview", "a comment inside"},
        {"Design <?note x?>review", "Design review", "a processing instruction inside"},
        {"AT&amp;T <![CDATA[<core>]]> build", "AT&T <core> build", "text, CDATA, text"},
        {"  <!-- lead -->  Kick-off  ", "Kick-off", "blanks around the whole are trimmed"},
        {"<![CDATA[Ship]]> <![CDATA[now]]>", "Ship now", "the blank between two CDATA sections"},
        {"Ship<!-- a -->\t<!-- b -->now", "Ship\tnow", "white space alone between two comments"},
        {"m<sub>x</sub>n", "m", "the text before the first child element, no more"},
        {"<!-- a --><sub>x</sub>n", "", "no text before the first child element"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        // UID and Notes are split by a comment in every case, to show that the joining is not
        // special to Name.
        const ParsedPlan plan = read_one_task(
            dir, "<UID>4<!-- c -->2</UID><Name>" + c.name_xml + "</Name><Notes>first<!-- c --> second</Notes>");
        ASSERT_EQ(plan.tasks.size(), 1u) << c.what;
        EXPECT_EQ(plan.tasks[0].name, c.name) << c.what;
        EXPECT_EQ(plan.tasks[0].uid, "42") << c.what;
        EXPECT_EQ(plan.tasks[0].notes, "first second") << c.what;
    }

    // A plan in UTF-16, which is parsed whole rather than a piece at a time, alike.
    test::TempDir dir;
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-16"?><Project xmlns="http://schemas.microsoft.com/project">)"
                            "<Tasks><Task><UID>1</UID><Name><![CDATA[Ship]]> <![CDATA[now]]><sub/>later</Name></Task>"
                            "</Tasks></Project>";
    // The byte order mark of little-endian UTF-16. The text is plain ASCII, so each character
    // becomes its own byte followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (const char c : xml) utf16 += {c, '\0'};
    { std::ofstream(dir / "utf16.xml", std::ios::binary) << utf16; }
    const ParsedPlan plan = parse_xml(dir / "utf16.xml", {}, day_first());
    ASSERT_EQ(plan.tasks.size(), 1u);
    // The whole-file way must follow the same rules: the space between the sections stays, and
    // "later", standing after a child element, is left out.
    EXPECT_EQ(plan.tasks[0].name, "Ship now");
}

TEST(MspdiReader, DateTextsThatAreNoDatesAreKeptForTheWarning) {
    struct Case {
        std::string start;
        std::optional<Date> read;
        std::vector<UnreadDate> unread;
        const char* what;
    };
    // A text that cannot be read leaves the date empty and is recorded word for word with the name
    // of its field. An empty element records nothing. The Finish added below is valid, so any
    // unread entry has to come from Start.
    const std::vector<Case> cases = {
        {"2024-03-15T08:00:00", 2024y / March / 15, {}, "a plan date"},
        {"15/03/2024", 2024y / March / 15, {}, "a date in the user's pattern"},
        {"", std::nullopt, {}, "no text is no date, nothing to tell"},
        {"2024-02-30T08:00:00", std::nullopt, {{"start", "2024-02-30T08:00:00"}}, "a day the month lacks"},
        {"2024-13-01", std::nullopt, {{"start", "2024-13-01"}}, "month 13"},
        {"garbage", std::nullopt, {{"start", "garbage"}}, "no date at all"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const ParsedPlan plan = read_one_task(dir, "<UID>3</UID><Name>Build</Name><Start>" + c.start +
                                                       "</Start><Finish>2024-04-01T17:00:00</Finish>");
        ASSERT_EQ(plan.tasks.size(), 1u) << c.what;
        EXPECT_EQ(plan.tasks[0].start, c.read) << c.what;
        EXPECT_EQ(plan.tasks[0].unread_dates, c.unread) << c.what;
    }
    test::TempDir dir;
    const ParsedPlan plan = read_one_task(
        dir, "<UID>3</UID><Finish>soon</Finish><Baseline><Number>0</Number><Start>x</Start><Finish>y</Finish></Baseline>");
    // Each date is recorded under its own label, so a baseline's start and finish cannot be
    // mistaken for the task's own.
    EXPECT_EQ(plan.tasks[0].unread_dates,
              (std::vector<UnreadDate>{{"finish", "soon"}, {"baseline start", "x"}, {"baseline finish", "y"}}));
}

#ifndef _WIN32
// The user's short-date setting is read once in the life of the process: a plan read
// later still reads its dates in the pattern read first, though the setting has changed.
TEST(MspdiReader, TheShortDateSettingIsReadOncePerProcess) {
    if (!test::ShortDateSetting::buildable()) GTEST_SKIP() << "no locale sources to build en_GB from";
    test::ShortDateSetting setting;
    ASSERT_TRUE(setting.built());
    test::TempDir dir;
    // Passing nullopt makes the helper leave the pattern out, so the reader uses the user's
    // setting. The date is valid both as 5 April and as 4 May, so a changed pattern would change
    // the result and not merely lose it.
    const auto read_start = [&] {
        return read_one_task(dir, "<UID>1</UID><Start>05/04/24</Start>", std::nullopt).tasks.at(0).start;
    };
    // The first read has to come before the switch to day-first, since it settles the pattern at
    // the latest.
    setting.to_none();
    const std::optional<Date> first = read_start();
    setting.to_day_first();
    // Asks the platform afresh, past the pattern the reader has kept. Without this proof that the
    // setting really changed, two equal dates would show nothing.
    const std::optional<std::string> picture = platform::read_short_date_picture();
    const bool setting_changed = picture && picture->starts_with("dd/MM/");
    const std::optional<Date> later = read_start();
    ASSERT_TRUE(setting_changed) << "the day-first setting is in force: " << picture.value_or("none");
    // The two reads are compared with each other and not with a fixed date, so the check still
    // holds if something earlier in the process has already settled the pattern.
    EXPECT_EQ(later, first);
    EXPECT_TRUE(first) << "05/04/24 reads as a date";
}
#endif

}  // namespace xml_reader_test
}  // namespace velvane::msproject
