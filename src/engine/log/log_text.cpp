#include "engine/log/log_text.h"

#include <set>

#include "engine/ui/utf8.h"

namespace tidewind::engine {

std::string LogExcerpt(std::string_view text) {
    constexpr size_t kLimit = 80;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        size_t length;
        bool ok = DecodeUtf8At(text, i, cp, length);
        std::string_view piece = text.substr(i, length);
        // Anything a terminal or log reader takes as a line break or a control shows as a space;
        // broken bytes as U+FFFD, so the line stays valid UTF-8.
        if (!ok)
            piece = "\xEF\xBF\xBD";
        else if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 ||
                 (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069))
            piece = " ";
        // whole characters only
        if (out.size() + piece.size() > kLimit) break;
        out += piece;
        i += length;
    }
    if (i < text.size()) out += "...";
    return out;
}

namespace {
std::set<std::string, std::less<>>& Given() {
    static std::set<std::string, std::less<>> keys;
    return keys;
}
}  // namespace

bool LogOnce::First(std::string_view key) {
    auto& keys = Given();
    if (keys.find(key) != keys.end()) return false;
    keys.emplace(key);
    return true;
}

void LogOnce::Reset() {
    Given().clear();
}

}  // namespace tidewind::engine
