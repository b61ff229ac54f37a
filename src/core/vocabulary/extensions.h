#pragma once
// The game's words for its enumerations: analytics names, placements, localisation keys, economy
// items, live-op classes and product ids. Analytics names and product ids leave the device, so the
// tables are fixed.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/colors/color_type.h"
#include "core/items/item.h"
#include "core/vocabulary/game_enums.h"
#include "engine/datetime/time_span.h"

namespace tidewind {

struct WeeklyMissionArgs {
    MissionType Type = MissionType::Login;
    int Quantity = 0;
};

// A namespace, like the other Extensions families, so each keeps its own files.
namespace Extensions {
inline constexpr int MinColor = 1;
inline constexpr int MaxColor = 13;
inline constexpr int ColorCount = 13;

// The localisation service's look-ups; until it sets them the key itself is returned.
inline std::function<std::string(const std::string& key)> LocalizeGet;
inline std::function<std::string(const std::string& key, const std::string& value)> LocalizeFormat;

const std::map<BoosterType, Item>& BoosterItemByBoosterType();

std::string ToAnalyticsName(BoosterType type);
std::string ToAnalyticsName(FeatureType type);
std::string ToAnalyticsName(Item item);
std::string ToAnalyticsName(LiveOps liveOps);
bool HasTracking(LiveOps liveOps);
std::string ToInGamePurchasePlacement(BoosterType type);
// Raises std::out_of_range for a booster without an item (None, Hammer, Select).
Item ToEconomyItem(BoosterType type);
bool IsBooster(Item item);
Item ToItem(LiveOps liveOps);
// The class name of the live-op; raises "Unknown LiveOps Class Type: {0}" for None.
std::string ToClassType(LiveOps liveOps);
// Raises "Unknown LiveOps Product Id: {0}" for a live-op that is not sold.
std::string ToProductId(LiveOps liveOps);

std::string ToLocalizedName(BoosterType type);
std::string ToLocalizedDesc(BoosterType type);
std::string ToLocalizedName(LiveOps liveOps);
std::string ToLocalizedName(AreaType area);
// A level feature's card: "feature_" + its lower-case name + "_name" or "_desc".
std::string ToLocalizedName(FeatureType feature);
std::string ToLocalizedDesc(FeatureType feature);
std::string ToDescription(const WeeklyMissionArgs& mission);

ColorType ShiftColor(ColorType colorType, int shift);
BaseColor WrapBaseColor(BaseColor base, int shift);
// Short remaining time, at most two units: "1d 5h", "12m 5s", "0s".
std::string ToReadableString(engine::TimeSpan span);

}  // namespace Extensions

}  // namespace tidewind
