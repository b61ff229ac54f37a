#pragma once
#include "core/items/item.h"
#include "core/prefs/pref.h"

namespace tidewind::Extensions {

// The persisted quantity of an item, "economy_item_quantity_{number}". Until that key is
// written, its default comes from the older keys where they hold a value: "Coins" + "Gold" for
// gold (when the sum is at least 1), the item's member name for the others.
PrefInt GetPrefs(Item item, int defaultValue);

}  // namespace tidewind::Extensions
