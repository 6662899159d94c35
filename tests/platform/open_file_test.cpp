#include "platform/open_file.h"

#include "support/environment.h"
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace velvane::platform {
namespace open_file_test {

namespace fs = std::filesystem;

#ifndef _WIN32  // xdg-open; Windows asks the shell instead
// Puts PATH back when the test ends.
class PathOverride {
public:
    explicit PathOverride(const fs::path& dir) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        test::set_environment("PATH", dir.c_str());
    }
    ~PathOverride() { test::set_environment("PATH", old_.c_str()); }

private:
    std::string old_;
};

std::string error_text(const fs::path& file) {
    try {
        open_with_associated_program(file);
    } catch (const OpenFileError& e) {
        return e.what();
    }
    return "no error";
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A folder with a file to open and an empty bin folder that is the whole PATH.
class OpenWithProgram : public ::testing::Test {
protected:
    OpenWithProgram() : bin_(dir_ / "bin") {
        fs::create_directory(bin_);
        path_.emplace(bin_);
    }
    fs::path make_file(const std::string& name) {
        write_file(dir_ / name, "deck");
        return dir_ / name;
    }
    // Puts a stand-in xdg-open with this shell script on PATH.
    void install_opener(const std::string& script) {
        write_file(bin_ / "xdg-open", "#!/bin/sh\n" + script);
        fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
    }

    test::TempDir dir_;
    fs::path bin_;
    std::optional<PathOverride> path_;
};

TEST_F(OpenWithProgram, ClearErrorsWhenNothingCanOpenTheFile) {
    const fs::path deck = make_file("roadmap.pptx");
    EXPECT_EQ(error_text(deck), "Cannot open \"" + deck.string() +
                                    "\": the program xdg-open was not found. Install xdg-utils, or open the file "
                                    "yourself.");
    EXPECT_EQ(error_text(dir_ / "gone.pptx"), "Cannot open \"" + (dir_ / "gone.pptx").string() +
                                                  "\": the file does not exist.");

    // An opener that finds no program for the file says so through its status.
    install_opener("exit 3\n");
    EXPECT_EQ(error_text(deck),
              "Cannot open \"" + deck.string() + "\": no program to open files of this kind was found.");
}

TEST_F(OpenWithProgram, PassesThePathAsOneArgumentWithoutAShell) {
    const fs::path deck = make_file("Q3 plan; $(touch pwned) 'x' \"y\" & z.pptx");
    const fs::path record = dir_ / "arguments.txt";
    install_opener("printf '%s\\n' \"$#\" \"$1\" > '" + record.string() + "'\n");

    open_with_associated_program(deck);

    EXPECT_EQ(test::file_text(record), "1\n" + deck.string() + "\n");
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}
#endif

}  // namespace open_file_test
}  // namespace velvane::platform
