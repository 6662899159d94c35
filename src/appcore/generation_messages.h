// What the window tells the user when a generation ends.
#pragma once

#include "msproject/import_kinds.h"

#include <string>
#include <string_view>
#include <vector>

namespace velvane::appcore {

// Status-line colours.
inline constexpr std::string_view kStatusGray = "gray50";
inline constexpr std::string_view kStatusSuccess = "#0f6e56";
inline constexpr std::string_view kStatusFailure = "#a32d2d";

inline constexpr std::string_view kStartingText = "Starting\xE2\x80\xA6";
inline constexpr std::string_view kErrorStatusText = "Error \xE2\x80\x94 see details.";
// Shown when a generation is asked for while one is still under way.
inline constexpr std::string_view kBusyText =
    "A roadmap is already being generated \xE2\x80\x94 wait for it to finish.";

inline constexpr std::string_view kDoneTitle = "Velvane \xE2\x80\x94 Complete";
inline constexpr std::string_view kWeeklyWarningTitle = "Weekly View Warning";

// What an MS Project import that asked for a roadmap afterwards left for the next
// completed generation to report: its warnings, the template's file name, and whether
// it created or updated the template.
struct PendingImport {
    std::vector<std::string> warnings;
    std::string template_name;
    msproject::ImportMode mode = msproject::ImportMode::Create;
    bool operator==(const PendingImport&) const = default;
};

// The status line of a generation asked for with a view word that is neither "monthly"
// nor "weekly": the word, and the two views there are.
std::string unknown_view_text(std::string_view word);

// "Saved: " and the deck's file name.
std::string saved_status_text(std::string_view deck_file_name);

// The completion question: the template line when an import created or updated one,
// the deck's name, the import's warnings as they are and the run's warnings each after
// "• ", then "Open in PowerPoint now?". Every warning is listed.
std::string done_message(std::string_view deck_file_name, const std::vector<std::string>& warnings,
                         const PendingImport& pending);

// A message box: its title and its text.
struct MessageText {
    std::string title;
    std::string text;
    bool operator==(const MessageText&) const = default;
};

// The error box for a failure text: a text with one of the markers 🔒, ⚠ or 🚫 as it
// stands under "Velvane"; one naming a permission failure the fixed "File In Use" text;
// any other as it stands under "Error".
MessageText error_box(std::string_view message);

}  // namespace velvane::appcore
