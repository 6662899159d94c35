/*
 * Builds the texts shown to the user after a roadmap generation, for success and for failure.
 * `done_message` collects its parts in order and joins them with line breaks, using `count_line`
 * and `joined` for the warning blocks. `error_box` chooses a title and text by searching the
 * message for known marks. These functions only build strings and keep no state.
 */
#include "appcore/generation_messages.h"

namespace velvane::appcore {

namespace {

constexpr std::string_view kCheck = "\xE2\x9C\x93  ";
constexpr std::string_view kWarningSign = "\xE2\x9A\xA0\xEF\xB8\x8F  ";
constexpr std::string_view kBullet = "\xE2\x80\xA2 ";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string count_line(std::size_t count, std::string_view what) {
    // The leading break leaves a blank line above the block once the parts are joined. A count of
    // 1 gives "1 roadmap warning:", and 3 gives "3 roadmap warnings:".
    return "\n" + std::string(kWarningSign) + std::to_string(count) + " " + std::string(what) +
           (count == 1 ? "" : "s") + ":\n";
}

std::string joined(const std::vector<std::string>& lines, std::string_view prefix) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The break goes between lines only, so the result has none at the end and an empty list
        // gives an empty text.
        if (i > 0) text += '\n';
        text += prefix;
        text += lines[i];
    }
    return text;
}

}  // namespace

std::string unknown_view_text(std::string_view word) {
    return "\u274C  Unknown roadmap view \"" + std::string(word) + "\" \u2014 choose Monthly or Weekly.";
}

std::string saved_status_text(std::string_view deck_file_name) { return "Saved: " + std::string(deck_file_name); }

std::string done_message(std::string_view deck_file_name, const std::vector<std::string>& warnings,
                         const PendingImport& pending) {
    std::vector<std::string> parts;
    // An empty template name leaves out this line only; import warnings are tested separately
    // below.
    if (!pending.template_name.empty()) {
        const std::string action = pending.mode == msproject::ImportMode::Create ? "created" : "updated";
        parts.push_back(std::string(kCheck) + "Template " + action + ": " + pending.template_name);
    }
    parts.push_back(std::string(kCheck) + "Roadmap generated: " + std::string(deck_file_name));
    if (!pending.warnings.empty()) {
        parts.push_back(count_line(pending.warnings.size(), "MS Project warning") + joined(pending.warnings, ""));
    }
    if (!warnings.empty()) {
        parts.push_back(count_line(warnings.size(), "roadmap warning") + joined(warnings, kBullet));
    }
    parts.emplace_back("\nOpen in PowerPoint now?");
    return joined(parts, "");
}

MessageText error_box(std::string_view message) {
    // A message that already carries one of these signs is shown unchanged. This test comes first,
    // so such a message keeps its own text even if it also contains "Permission denied".
    if (contains(message, "\xF0\x9F\x94\x92") || contains(message, "\xE2\x9A\xA0") ||
        contains(message, "\xF0\x9F\x9A\xAB")) {
        return {"Velvane", std::string(message)};
    }
    if (contains(message, "PermissionError") || contains(message, "Permission denied")) {
        return {"File In Use",
                "\xF0\x9F\x94\x92  A file is currently open in another application.\n\n"
                "Please close any open Excel or PowerPoint files and try again."};
    }
    return {"Error", std::string(message)};
}

}  // namespace velvane::appcore
