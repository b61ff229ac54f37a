#include "engine/log/log_text.h"

#include <set>

namespace tidewind::engine {

std::string LogExcerpt(std::string_view text) {
    constexpr size_t kLimit = 80;
    std::string out;
    for (char c : text.substr(0, kLimit)) {
        auto u = static_cast<unsigned char>(c);
        out += u < 0x20 || u == 0x7f ? ' ' : c;
    }
    if (text.size() > kLimit) out += "...";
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
