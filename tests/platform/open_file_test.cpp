#include "platform/open_file.h"

#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velvane::platform {
namespace {

namespace fs = std::filesystem;

// Puts PATH back when the test ends.
class PathOverride {
public:
    explicit PathOverride(const fs::path& dir) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        ::setenv("PATH", dir.c_str(), 1);
    }
    ~PathOverride() { ::setenv("PATH", old_.c_str(), 1); }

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

TEST(OpenWithProgram, ClearErrorsWhenNothingCanOpenTheFile) {
    test::TempDir dir;
    const fs::path deck = dir / "roadmap.pptx";
    write_file(deck, "deck");
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    PathOverride path(bin);

    EXPECT_EQ(error_text(deck), "Cannot open \"" + deck.string() +
                                    "\": the program xdg-open was not found. Install xdg-utils, or open the file "
                                    "yourself.");
    EXPECT_EQ(error_text(dir / "gone.pptx"), "Cannot open \"" + (dir / "gone.pptx").string() +
                                                 "\": the file does not exist.");

    // An opener that finds no program for the file says so through its status.
    write_file(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    EXPECT_EQ(error_text(deck),
              "Cannot open \"" + deck.string() + "\": no program to open files of this kind was found.");
}

TEST(OpenWithProgram, PassesThePathAsOneArgumentWithoutAShell) {
    test::TempDir dir;
    const fs::path deck = dir / "Q3 plan; $(touch pwned) 'x' \"y\" & z.pptx";
    write_file(deck, "deck");
    const fs::path bin = dir / "bin";
    fs::create_directory(bin);
    const fs::path record = dir / "arguments.txt";
    write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record.string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    PathOverride path(bin);

    open_with_associated_program(deck);

    std::ifstream in(record);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + deck.string() + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

}  // namespace
}  // namespace velvane::platform
