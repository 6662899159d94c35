#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velvane::test {

// Checks a package the way an office program would look at it, as far as schemas and
// simple cross-part rules can: every XML part against the Transitional schemas (markup
// compatibility resolved first), its root element against its content type, every part
// having a content type, every internal relationship target existing, and every r:id
// resolving in its part's relationships. Returns the problems found; empty when valid.
std::vector<std::string> validate_package(const std::filesystem::path& file);

// validate_package plus what a deck needs: unique shape ids on every slide, slide ids
// from 256 and master and layout ids from 2147483648, every listed slide present.
std::vector<std::string> validate_deck(const std::filesystem::path& file);

// Joins problems for an assertion message.
std::string describe(const std::vector<std::string>& problems);

}  // namespace velvane::test
