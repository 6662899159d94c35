#pragma once

// One Microsoft Project task as the plan readers deliver it.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velvane::msproject {

using Date = std::chrono::year_month_day;

// A predecessor link as read from the plan: the predecessor's UID and the link type
// "FS", "SS", "FF" or "SF".
struct PredecessorLink {
    std::string uid;
    std::string type = "FS";
    bool operator==(const PredecessorLink&) const = default;
};

// A date the plan gives as a text that reads as no date, so left blank: which date it is
// ("start", "finish", "baseline start" or "baseline finish") and the text as written.
struct UnreadDate {
    std::string what;
    std::string text;
    bool operator==(const UnreadDate&) const = default;
};

// A task of the plan in plan order. The project summary task (UID 0) is never made into
// a record; summary tasks, milestones and inactive tasks are.
struct MSPTask {
    std::string uid;                      // the plan's unique ID, text as written
    std::string name;
    std::optional<Date> start;
    std::optional<Date> finish;
    std::optional<Date> bl_start;         // baseline 0
    std::optional<Date> bl_finish;
    int pct_complete = 0;
    std::string duration;                 // "0 days", "1 day", "1.5 days"; "" when unknown
    bool milestone = false;
    bool critical = false;
    bool active = true;
    std::string notes;
    std::vector<PredecessorLink> predecessors;      // in plan order; UID "" and "0" left out
    std::map<std::string, std::string> ext_attrs;   // custom field id (text) -> value
    int outline_lvl = 0;
    std::vector<UnreadDate> unread_dates;           // in the order start, finish, baseline start, baseline finish
    bool operator==(const MSPTask&) const = default;
};

}  // namespace velvane::msproject
