#pragma once
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine/prefs/enum_text.h"

namespace tidewind {

// Member names of an enumeration, in declaration order (the engine's enum text). Extra entries
// after the declared names act as aliases (parsed, never printed).
#define TIDEWIND_ENUM_NAMES(E, ...)                                                \
    template <>                                                                    \
    struct engine::EnumText<E> {                                                   \
        static constexpr std::pair<E, std::string_view> Members[] = {__VA_ARGS__}; \
    };

using engine::NamedEnum;

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

inline std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

inline std::string ToLowerInvariant(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Decimal integer with blanks around it and an optional sign, the whole text consumed.
inline std::optional<int> ParseInvariantInt(std::string_view s) {
    s = TrimBlanks(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// The declared name of a member; the number in decimal for a value without one.
template <NamedEnum E>
std::string EnumName(E value) {
    return engine::EnumToString(value);
}

// A member by name (case ignored unless asked) or by its decimal number.
template <NamedEnum E>
std::optional<E> ParseEnum(std::string_view text, bool ignoreCase = true) {
    return engine::EnumParse<E>(TrimBlanks(text), ignoreCase);
}

// As ParseEnum, raising when the text names no member; for sheet texts, whose errors fail the row.
template <NamedEnum E>
E ParseEnumOrThrow(std::string_view text, const char* what) {
    if (auto v = ParseEnum<E>(text)) return *v;
    throw std::invalid_argument(std::string("Unknown ") + what + ": '" + std::string(text) + "'");
}

}  // namespace tidewind
