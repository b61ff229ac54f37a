#pragma once
// JSON the game reads from outside (remote items, the remote-configuration file) or from its
// resources. Nesting is capped: walking a value (dumping it, building a template from it) recurses
// once per level, and a hostile text of 10^5 brackets would overflow the stack.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tidewind::engine {

// Far deeper than any template, sheet or record the game ships (they stay under 12).
inline constexpr int kMaxJsonDepth = 64;

// True when no array or object in `text` nests deeper than `maxDepth`; one pass, no parse.
// Brackets inside strings do not count.
bool JsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

// Parses `text`; none when it is no JSON or nests too deep, with the reason in `why`.
template <class Json = nlohmann::json>
std::optional<Json> ParseJsonText(std::string_view text, std::string* why = nullptr) {
    // The parser takes a NUL byte for the end of the text, so "123\0garbage" would read as 123;
    // JSON holds none, raw, anywhere.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        if (why) *why = "a NUL byte at offset " + std::to_string(nul);
        return std::nullopt;
    }
    if (!JsonDepthWithin(text)) {
        if (why) *why = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    try {
        return Json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

}  // namespace tidewind::engine
