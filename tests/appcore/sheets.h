// Workbooks held in memory for the tests of the window's rules.
#pragma once

#include "appcore/sheet_list.h"
#include "support/fake_sheet.h"

#include <deque>

namespace velvane::test {

// Sheets in workbook order; `source()` reads them as a workbook would.
struct FakeWorkbook {
    std::deque<FakeSheet> sheets;
    // Indexes of the sheets read through the source.
    mutable std::vector<std::size_t> read;

    FakeSheet& add(const std::string& title) { return sheets.emplace_back(title); }

    appcore::SheetSource source() const {
        appcore::SheetSource source;
        for (const auto& sheet : sheets) source.titles.push_back(sheet.name());
        source.sheet = [this](std::size_t index) -> const ooxml::WorksheetReader& {
            read.push_back(index);
            return sheets.at(index);
        };
        return source;
    }
};

}  // namespace velvane::test
