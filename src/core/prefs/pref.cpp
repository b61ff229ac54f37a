/*
 * Holds integers to their range on reading and adding, and turns numbers into text.
 */
#include "core/prefs/pref.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/log/log.h"

namespace tidewind {

int PrefInt::ReadStore() const {
    int stored = engine::PlayerPrefs::GetInt(Key(), Default());
    int value = Clamp(stored);
    // The corrected value is cached by Value() but not written back.
    if (value != stored)
        engine::Log::Warning("[Prefs] Stored {} {} is outside {}..{}; it reads as {}.", Key(), stored,
                             _minimum, _maximum, value);
    return value;
}

int PrefInt::Plus(int delta) const {
    // The sum is made in 64 bits, cut to int, then to the range: Level at 999999 plus 5 gives
    // 1000000. Nothing is stored.
    return Clamp(
        static_cast<int>(std::clamp<long long>(static_cast<long long>(Value()) + delta, INT_MIN, INT_MAX)));
}

std::string PrefInt::ToString() const {
    return std::to_string(Value());
}
// Shortest text that reads back as the same float.
std::string PrefFloat::ToString() const {
    return fmt::format("{}", Value());
}

}  // namespace tidewind
