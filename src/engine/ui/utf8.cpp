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

}  // namespace tidewind::engine
