#pragma once

#include "ooxml/presentation.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velvane::render {

// The bars and milestone diamonds drawn on one page, under their data-sheet row number
// written as decimal text ("12"), in the order they were drawn.
class TaskShapes {
public:
    using Entry = std::pair<std::string, ooxml::Shape>;

    // Records the shape drawn for a row; a row recorded again keeps its place in the
    // order and takes the new shape.
    void set(std::string row_key, ooxml::Shape shape) {
        const auto [it, added] = index_.try_emplace(row_key, entries_.size());
        if (added) {
            entries_.emplace_back(std::move(row_key), shape);
        } else {
            entries_[it->second].second = shape;
        }
    }
    void set(int row, ooxml::Shape shape) { set(std::to_string(row), shape); }

    // The shape under exactly that text, or nullptr: "05" does not find row 5.
    const ooxml::Shape* find(std::string_view row_key) const {
        const auto it = index_.find(std::string(row_key));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace velvane::render
