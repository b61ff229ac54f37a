#pragma once
#include <cstdint>

namespace tidewind::engine {
// Counts the preference stores put in place (PlayerPrefs::SetStore), so a cache of what a
// store held can tell that the store is another now.
uint64_t PreferenceStoreGeneration();
}  // namespace tidewind::engine
