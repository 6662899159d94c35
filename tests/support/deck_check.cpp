/*
 * Checks a deck from the outside, by saving it, validating the package and comparing the page
 * count of its PDF with its slide count.
 */
#include "support/deck_check.h"

#include "support/libreoffice.h"
#include "support/linux_tools.h"
#include "support/ooxml_validator.h"
#include "support/paths.h"

#include <gtest/gtest.h>

namespace velvane::test {

void expect_valid_deck_that_renders(const ooxml::Presentation& deck, const std::string& name) {
    TempDir dir;
    const auto file = dir / name;
    deck.save(file);
    // A failure here does not stop the test, so rendering is still tried.
    EXPECT_EQ(describe(validate_deck(file)), "") << name;
    VELVANE_NEEDS_LINUX_TOOLS();
    const auto pdf = libreoffice_convert(file, "pdf", dir.path());
    EXPECT_EQ(pdf_page_count(pdf), static_cast<int>(deck.slide_count())) << name;
}

}  // namespace velvane::test
