#pragma once

// One row of a roadmap data sheet as the importer makes it.

#include "msproject/msp_task.h"

#include <optional>
#include <string>
#include <vector>

namespace velvane::msproject {

// The dependency text of a row (column M). It tells three states apart: never set (a
// fresh row, which the data-sheet writer writes as an empty cell and the updaters read
// as nothing), set to nothing, and set to a text ("3FS,7SS", possibly empty).
class DepStr {
public:
    enum class State { unset, none, text };

    DepStr() = default;  // never set
    static DepStr none() { DepStr d; d.state_ = State::none; return d; }
    static DepStr of(std::string text) { DepStr d; d.state_ = State::text; d.text_ = std::move(text); return d; }

    State state() const { return state_; }
    bool is_set() const { return state_ != State::unset; }
    bool has_text() const { return state_ == State::text; }
    // The text; "" unless one was set.
    const std::string& text() const { return text_; }
    // What the updaters read: the text when one was set, else nothing.
    std::optional<std::string> value() const {
        return state_ == State::text ? std::optional<std::string>(text_) : std::nullopt;
    }
    bool operator==(const DepStr&) const = default;

private:
    State state_ = State::unset;
    std::string text_;
};

struct RoadmapRow {
    std::string task_name;             // an inactive task's name begins with "_INACTIVE_ "
    std::optional<Date> start;
    std::optional<Date> finish;
    double pct_complete = 0.0;         // 0 to 100
    std::optional<Date> bl_start;
    std::optional<Date> bl_finish;
    std::string swimlane;              // "Parent;Child" for a child lane
    std::string duration;              // "5 days"
    std::string flag;                  // "MS", "SD" or ""
    std::string notes;
    bool critical = false;
    bool active = true;
    std::string uid;
    std::vector<PredecessorLink> pred_uids;
    DepStr dep_str;                    // attached after construction
    std::vector<UnreadDate> unread_dates;  // the task's dates the plan gave as text that is no date
    bool operator==(const RoadmapRow&) const = default;
};

}  // namespace velvane::msproject
