#include "core/prefs/item_prefs.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>

namespace tidewind::Extensions {
namespace {
int LegacyInt(std::string_view key) {
    return engine::PlayerPrefs::HasKey(key) ? engine::PlayerPrefs::GetInt(key) : 0;
}
}  // namespace

PrefInt GetPrefs(Item item, int defaultValue) {
    if (item == Item::Gold) {
        // Wide sum: two large legacy balances must not wrap into a negative one.
        long long sum = static_cast<long long>(LegacyInt("Coins")) + LegacyInt("Gold");
        if (sum >= 1) defaultValue = static_cast<int>(std::min<long long>(sum, INT_MAX));
    } else if (std::string legacy = ToString(item); engine::PlayerPrefs::HasKey(legacy)) {
        defaultValue = engine::PlayerPrefs::GetInt(legacy, defaultValue);
    }
    // No balance is below nothing: a negative stored one (a newer or tampered store) reads as 0, said once.
    return PrefInt(fmt::format("economy_item_quantity_{}", static_cast<int>(item)), std::max(defaultValue, 0),
                   0);
}

}  // namespace tidewind::Extensions
