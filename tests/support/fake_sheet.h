#pragma once

#include "ooxml/workbook.h"

#include <map>
#include <string>
#include <utility>

namespace velvane::test {

// A worksheet held in memory, for tests of code that reads sheets row by row.
class FakeSheet : public ooxml::WorksheetReader {
public:
    explicit FakeSheet(std::string name = "Plan") : name_(std::move(name)) {}

    FakeSheet& set(int row, int column, ooxml::CellValue value) {
        cells_[{row, column}] = std::move(value);
        touch(row, column);
        return *this;
    }
    FakeSheet& set_fill(int row, int column, ooxml::CellFill fill) {
        fills_[{row, column}] = std::move(fill);
        touch(row, column);
        return *this;
    }
    // Counts a row as used, as a cell with formatting only does.
    FakeSheet& touch(int row, int column = 1) {
        if (row > last_row_) last_row_ = row;
        if (column > last_column_) last_column_ = column;
        return *this;
    }

    const std::string& name() const override { return name_; }
    ooxml::CellValue value(int row, int column) const override {
        const auto it = cells_.find({row, column});
        return it == cells_.end() ? ooxml::CellValue{} : it->second;
    }
    int last_row() const override { return last_row_; }
    int last_column() const override { return last_column_; }
    ooxml::CellFill fill(int row, int column) const override {
        const auto it = fills_.find({row, column});
        return it == fills_.end() ? ooxml::CellFill{} : it->second;
    }

private:
    std::string name_;
    std::map<std::pair<int, int>, ooxml::CellValue> cells_;
    std::map<std::pair<int, int>, ooxml::CellFill> fills_;
    int last_row_ = 0;
    int last_column_ = 0;
};

}  // namespace velvane::test
