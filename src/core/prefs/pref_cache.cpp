/*
 * Keeps one clearing callback per value cache, added when that cache is first used, so one reset
 * empties them all.
 */
#include "core/prefs/pref_cache.h"

#include <vector>

namespace tidewind {
namespace {
std::vector<std::function<void()>>& Clears() {
    static std::vector<std::function<void()>> clears;
    return clears;
}
}  // namespace

void PrefCaches::Register(std::function<void()> clear) {
    Clears().push_back(std::move(clear));
}

void PrefCaches::ResetCaches() {
    for (auto& clear : Clears()) clear();
}

}  // namespace tidewind
