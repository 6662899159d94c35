#pragma once

#include "ooxml/presentation.h"

#include <string>

namespace velvane::test {

// Saves the deck under `name` in a fresh folder, expects the package validator to find
// nothing wrong and LibreOffice to render it with one page per slide (where LibreOffice
// runs: elsewhere the test is reported as skipped after the validation).
void expect_valid_deck_that_renders(const ooxml::Presentation& deck, const std::string& name);

}  // namespace velvane::test
