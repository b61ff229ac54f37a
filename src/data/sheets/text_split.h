#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewind {

// The parts of a text between separators, one after another, without copying them; empty parts
// are kept (as the sheet grammars expect).
class TextParts {
public:
    TextParts(std::string_view text, char separator) : _rest(text), _separator(separator) {}
    // The next part; none once every part is taken.
    std::optional<std::string_view> Next() {
        if (_done) return std::nullopt;
        size_t pos = _rest.find(_separator);
        std::string_view part = _rest.substr(0, pos);
        if (pos == std::string_view::npos)
            _done = true;
        else
            _rest.remove_prefix(pos + 1);
        return part;
    }

private:
    std::string_view _rest;
    char _separator;
    bool _done = false;
};

// Splits at every separator, keeping empty parts (as the sheet grammars expect).
inline std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> parts;
    TextParts each(text, separator);
    while (auto part = each.Next()) parts.emplace_back(*part);
    return parts;
}

// Sheet texts written on Windows carry "\r\n"; the grammars split at '\n' only.
inline std::string StripCarriageReturn(std::string s) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

}  // namespace tidewind
