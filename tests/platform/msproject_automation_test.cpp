#include "platform/msproject_automation.h"
#include "platform/private_files.h"

#include "support/environment.h"
#include "support/error_text.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace velvane::platform {
namespace msproject_automation_test {

namespace fs = std::filesystem;

#ifndef _WIN32  // Windows has the automation itself
// Both ways in, attaching and starting, must throw AutomationError with exactly the shared text,
// so a caller can show the reason as it stands.
TEST(MsProjectAutomation, TheStandInIsUnavailableAndFailsAtOnceWithItsReason) {
    const auto automation = make_msproject_automation();
    EXPECT_FALSE(automation->available());
    const std::string expected(kAutomationNeedsWindowsText);
    EXPECT_EQ(test::error_text<AutomationError>([&] { automation->attach_running(); }), expected) << "attach";
    EXPECT_EQ(test::error_text<AutomationError>([&] { automation->start_new(); }), expected) << "start";
    // Nothing to set up on the thread, and so nothing to release.
    EXPECT_FALSE(automation->initialise_thread());
    { AutomationThreadScope scope(*automation); }
}

#endif

TEST(MsProjectAutomation, FieldsGoByTheirObjectModelNames) {
    EXPECT_EQ(task_field_name(TaskField::UniqueID), "UniqueID");
    EXPECT_EQ(task_field_name(TaskField::BaselineFinish), "BaselineFinish");
    EXPECT_EQ(task_field_name(TaskField::PercentComplete), "PercentComplete");
    EXPECT_EQ(project_field_name(ProjectField::FullName), "FullName");
    EXPECT_EQ(project_field_name(ProjectField::Dirty), "Dirty");
}

TEST(PrivateFiles, EachFolderIsNewAndOnlyTheUserMayEnterIt) {
    test::TempDir dir;
    std::set<fs::path> made;
    for (int i = 0; i < 5; ++i) {
        const fs::path folder = make_private_folder(dir.path(), "vlv_msp_");
        EXPECT_EQ(folder.parent_path(), dir.path());
        // rfind with position 0 looks at the start alone, so this is a prefix test.
        EXPECT_EQ(folder.filename().string().rfind("vlv_msp_", 0), 0u) << folder;
        EXPECT_TRUE(fs::is_directory(folder));
#ifndef _WIN32
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: 0700 gives the owner full
        // access and others none.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
#endif
        made.insert(folder);
    }
    // The set drops duplicates, so five entries mean that five calls with the same prefix gave
    // five different folders.
    EXPECT_EQ(made.size(), 5u);
    // The parent has to exist already; it is not created on the way.
    EXPECT_THROW(make_private_folder(dir / "missing", "vlv_msp_"), fs::filesystem_error);
}

TEST(PrivateFiles, ANewFileNeverReplacesOrFollowsWhatIsThere) {
    test::TempDir dir;
    write_new_file(dir / "diag.txt", "line\n");
    EXPECT_EQ(test::file_text(dir / "diag.txt"), "line\n");
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat((dir / "diag.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif

    EXPECT_THROW(write_new_file(dir / "diag.txt", "again"), fs::filesystem_error) << "an existing file";
    EXPECT_EQ(test::file_text(dir / "diag.txt"), "line\n");

    // A link planted under the name is refused, and what it points at is left alone.
    if (!test::can_make_symlinks(dir.path())) GTEST_SKIP() << "no symbolic links on this system";
    { std::ofstream(dir / "victim.txt") << "keep"; }
    fs::create_symlink(dir / "victim.txt", dir / "link.txt");
    EXPECT_THROW(write_new_file(dir / "link.txt", "evil"), fs::filesystem_error) << "a link";
    EXPECT_EQ(test::file_text(dir / "victim.txt"), "keep");
    // The link's target does not exist, so a check that follows links would find the name free,
    // and writing through it would create nowhere.txt.
    fs::create_symlink(dir / "nowhere.txt", dir / "dangling.txt");
    EXPECT_THROW(write_new_file(dir / "dangling.txt", "evil"), fs::filesystem_error) << "a dangling link";
    EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
}

// Tells three states apart: a value, a variable set to empty, which gives an empty path, and an
// unset one, which gives nullopt.
TEST(PrivateFiles, EnvironmentValuesComeAsTheyAreAndUnsetIsNothing) {
    test::set_environment("VELVANE_TEST_FOLDER", "/tmp/some folder");
    EXPECT_EQ(environment_path("VELVANE_TEST_FOLDER"), fs::path("/tmp/some folder"));
    test::set_environment("VELVANE_TEST_FOLDER", "");
    EXPECT_EQ(environment_path("VELVANE_TEST_FOLDER"), fs::path());
    test::set_environment("VELVANE_TEST_FOLDER", nullptr);
    EXPECT_EQ(environment_path("VELVANE_TEST_FOLDER"), std::nullopt);
}

}  // namespace msproject_automation_test
}  // namespace velvane::platform
