#pragma once
#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tidewind::engine {

// Member names of an enumeration in declaration order, for enums that are stored or named in
// texts. Specialise with a `Members` array of {value, name}; an alias comes after its member
// (parsed, never printed).
template <class E>
struct EnumText;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumText<E>::Members;
};

// The first member name of a value, if any member has it.
template <NamedEnum E>
std::optional<std::string_view> EnumMemberName(E value) {
    for (const auto& [v, n] : EnumText<E>::Members)
        if (v == value) return n;
    return std::nullopt;
}

// The member name, or the number in decimal for a value without a member.
template <NamedEnum E>
std::string EnumToString(E value) {
    if (auto name = EnumMemberName(value)) return std::string(*name);
    return std::to_string(static_cast<long long>(value));
}

inline bool EnumNameEquals(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    if (!ignoreCase) return a == b;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A member by its exact name (or ignoring case); numbers are not names.
template <NamedEnum E>
std::optional<E> EnumFromName(std::string_view name, bool ignoreCase = false) {
    for (const auto& [v, n] : EnumText<E>::Members)
        if (EnumNameEquals(n, name, ignoreCase)) return v;
    return std::nullopt;
}

// A decimal number (optional sign, blanks around) or a member name; a number without a member
// keeps its value. Nothing for text that is neither.
template <NamedEnum E>
std::optional<E> EnumParse(std::string_view text, bool ignoreCase = false) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    using U = std::underlying_type_t<E>;
    std::string_view digits = !text.empty() && text.front() == '+' ? text.substr(1) : text;
    U number{};
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size())
        return static_cast<E>(number);
    return EnumFromName<E>(text, ignoreCase);
}

}  // namespace tidewind::engine
