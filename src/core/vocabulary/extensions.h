#pragma once
// The game's words for its enumerations: analytics names, placements, localisation keys, economy
// items, live-op classes and product ids. Analytics names and product ids leave the device, so the
// tables are fixed.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/colors/color_type.h"
#include "core/items/item.h"
#include "core/vocabulary/game_enums.h"

namespace tidewind {

// The economy quantity key of an item: "economy_item_quantity_{number}".
std::string EconomyQuantityKey(Item item);

struct WeeklyMissionArgs {
    MissionType Type = MissionType::Login;
    int Quantity = 0;
};

class Extensions {
public:
    static constexpr int MinColor = 1;
    static constexpr int MaxColor = 13;
    static constexpr int ColorCount = 13;

    // The localisation service's look-ups; until it sets them the key itself is returned.
    static std::function<std::string(const std::string& key)> LocalizeGet;
    static std::function<std::string(const std::string& key, const std::string& value)> LocalizeFormat;

    static const std::map<BoosterType, Item>& BoosterItemByBoosterType();

    static std::string ToAnalyticsName(BoosterType type);
    static std::string ToAnalyticsName(FeatureType type);
    static std::string ToAnalyticsName(Item item);
    static std::string ToAnalyticsName(LiveOps liveOps);
    static bool HasTracking(LiveOps liveOps);
    static std::string ToInGamePurchasePlacement(BoosterType type);
    // Raises std::out_of_range for a booster without an item (None, Hammer, Select).
    static Item ToEconomyItem(BoosterType type);
    static bool IsBooster(Item item);
    static Item ToItem(LiveOps liveOps);
    // The class name of the live-op; raises "Unknown LiveOps Class Type: {0}" for None.
    static std::string ToClassType(LiveOps liveOps);
    // Raises "Unknown LiveOps Product Id: {0}" for a live-op that is not sold.
    static std::string ToProductId(LiveOps liveOps);

    static std::string ToLocalizedName(BoosterType type);
    static std::string ToLocalizedDesc(BoosterType type);
    static std::string ToLocalizedName(LiveOps liveOps);
    static std::string ToLocalizedName(AreaType area);
    static std::string ToDescription(const WeeklyMissionArgs& mission);

    static ColorType ShiftColor(ColorType colorType, int shift);
    static BaseColor WrapBaseColor(BaseColor base, int shift);
    // Short remaining time, at most two units: "1d 5h", "12m 5s", "0s".
    static std::string ToReadableString(std::chrono::nanoseconds span);

private:
    static std::string Localize(const std::string& key);
};

}  // namespace tidewind
