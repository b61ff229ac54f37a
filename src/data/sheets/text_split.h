#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tidewind {

// Splits at every separator, keeping empty parts (as the sheet grammars expect).
inline std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(separator, start);
        parts.emplace_back(
            text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

// Sheet texts written on Windows carry "\r\n"; the grammars split at '\n' only.
inline std::string StripCarriageReturn(std::string s) {
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

}  // namespace tidewind
