// Parsing the import's action, plan source and input mode words into their types.

#include "msproject/import_kinds.h"

#include <array>
#include <utility>

namespace velvane::msproject {
namespace {

template <class Kind, std::size_t N>
std::optional<Kind> parse_word(const std::array<std::pair<Kind, std::string_view>, N>& words, std::string_view text) {
    for (const auto& [kind, word] : words) {
        if (word == text) return kind;
    }
    return std::nullopt;
}

template <class Kind, std::size_t N>
std::string_view word_of(const std::array<std::pair<Kind, std::string_view>, N>& words, Kind kind) {
    for (const auto& [k, word] : words) {
        if (k == kind) return word;
    }
    return words.front().second;
}

constexpr std::array<std::pair<ImportMode, std::string_view>, 2> kModes{{
    {ImportMode::Create, "create"},
    {ImportMode::Update, "update"},
}};

constexpr std::array<std::pair<PlanSource, std::string_view>, 3> kSources{{
    {PlanSource::Xml, "xml"},
    {PlanSource::Mpp, "mpp"},
    {PlanSource::Active, "active"},
}};

constexpr std::array<std::pair<InputMode, std::string_view>, 4> kInputModes{{
    {InputMode::Tagged, "tagged"},
    {InputMode::Selection, "selection"},
    {InputMode::SelUpdate, "sel_update"},
    {InputMode::SelAdd, "sel_add"},
}};

}  // namespace

std::optional<ImportMode> parse_import_mode(std::string_view text) { return parse_word(kModes, text); }
std::string_view to_string(ImportMode mode) { return word_of(kModes, mode); }

std::optional<PlanSource> parse_plan_source(std::string_view text) { return parse_word(kSources, text); }
std::string_view to_string(PlanSource source) { return word_of(kSources, source); }

std::optional<InputMode> parse_input_mode(std::string_view text) { return parse_word(kInputModes, text); }
std::string_view to_string(InputMode mode) { return word_of(kInputModes, mode); }

}  // namespace velvane::msproject
