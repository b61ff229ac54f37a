/*
 * Walks, counts and decodes UTF-8 by telling continuation bytes (10xxxxxx) from the rest. Stepping
 * and counting check nothing more, so they also get through malformed text; only the decoder
 * validates a sequence.
 */
#include "engine/ui/utf8.h"

#include <algorithm>

namespace tidewind::engine {
namespace {

bool Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

size_t PreviousCharacter(std::string_view s, size_t at) {
    at = std::min(at, s.size());
    if (at == 0) return 0;
    --at;
    while (at > 0 && Continuation(s[at])) --at;
    return at;
}

size_t NextCharacter(std::string_view s, size_t at) {
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && Continuation(s[at])) ++at;
    return at;
}

size_t CharacterCount(std::string_view s) {
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !Continuation(c); }));
}

// `i` must be below s.size(), since the byte is read unchecked. On failure `cp` may hold a partial
// value. Bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
bool DecodeUtf8At(std::string_view s, size_t i, char32_t& cp, size_t& length) {
    auto b = static_cast<unsigned char>(s[i]);
    length = 1;
    if (b < 0x80) {
        cp = b;
        return true;
    }
    size_t n;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
        if (!Continuation(s[i + k])) return false;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // `min` catches overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence must
    // reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    length = n;
    return true;
}

}  // namespace tidewind::engine
