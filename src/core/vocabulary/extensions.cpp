/*
 * Turns enumeration values into the strings and items other systems use: fixed switch tables for
 * analytics names and product ids, and keys built from the lower-cased EnumName for localised
 * texts. Those keys go through Localize, which calls the LocalizeGet hook if one is set. The
 * booster map serves both directions, ToEconomyItem and IsBooster. The colour functions shift a
 * base colour around a ring, and ToReadableString shortens a time span for display.
 */
#include "core/vocabulary/extensions.h"

#include <fmt/format.h>

#include <stdexcept>

#include "core/items/item.h"
#include "engine/ui/utf8.h"

namespace tidewind {

namespace {
std::string Localize(const std::string& key) {
    return Extensions::LocalizeGet ? Extensions::LocalizeGet(key) : key;
}
}  // namespace

// Built on the first call and shared by reference afterwards. A booster added here gets its item
// from ToEconomyItem and is recognised by IsBooster at once.
const std::map<BoosterType, Item>& Extensions::BoosterItemByBoosterType() {
    static const std::map<BoosterType, Item> map = {
        {BoosterType::Shuffle, Item::ShuffleBooster},
        {BoosterType::Capacity, Item::CapacityBooster},
        {BoosterType::Undo, Item::UndoBooster},
    };
    return map;
}

// The suffixes follow neither the enum's values nor its order: Capacity is 4 but reports
// booster_1. The Item overload repeats the same three names, so both tables have to change
// together.
std::string Extensions::ToAnalyticsName(BoosterType type) {
    switch (type) {
        case BoosterType::Shuffle:
            return "booster_2";
        case BoosterType::Capacity:
            return "booster_1";
        case BoosterType::Undo:
            return "booster_3";
        default:
            return "unknown_booster";
    }
}

std::string Extensions::ToAnalyticsName(FeatureType type) {
    switch (type) {
        case FeatureType::Rock:
            return "barrier";
        case FeatureType::Ice:
            return "ice";
        case FeatureType::Lock:
            return "lock_key";
        case FeatureType::HiddenTruck:
            return "curtain";
        case FeatureType::HiddenCube:
            return "hidden_cube";
        case FeatureType::Tag:
            return "flag";
        case FeatureType::Connected:
            return "tape";
        case FeatureType::Carpet:
            return "carpet";
        case FeatureType::Tunnel:
            return "spawner";
        // None, Hidden, Crate, Key, Portal and LockKey end up here, as does a number outside the
        // enum.
        default:
            return "unknown_feature";
    }
}

std::string Extensions::ToAnalyticsName(Item item) {
    switch (item) {
        case Item::None:
            return "none";
        case Item::Gold:
            return "coins";
        case Item::Life:
            return "extra_life";
        case Item::NoAds:
            return "no_ads";
        case Item::PiggyBank:
            return "piggy_bank";
        case Item::ShuffleBooster:
            return "booster_2";
        case Item::UndoBooster:
            return "booster_3";
        case Item::CapacityBooster:
            return "booster_1";
        case Item::Boosters:
            return "boosters";
        case Item::Block:
            return "block";
        case Item::BattlePassKey:
            return "battle_pass_key";
        case Item::CollectionBarToken:
            return "collection_bar_token";
        case Item::IAP:
            return "iap";
        case Item::RV:
            return "rewarded_video";
        default:
            return "unknown_item";
    }
}

std::string Extensions::ToAnalyticsName(LiveOps liveOps) {
    switch (liveOps) {
        case LiveOps::WeeklyMissions:
            return "weekly_missions";
        case LiveOps::BattlePass:
            return "battle_pass";
        case LiveOps::CollectionBar:
            return "collection_bar";
        case LiveOps::LavaQuest:
            return "lava_quest";
        case LiveOps::DailyRewards:
            return "daily_rewards";
        case LiveOps::StreakTower:
            return "streak_tower";
        default:
            return "unknown_liveops";
    }
}

bool Extensions::HasTracking(LiveOps liveOps) {
    // Compares with the fallback text of ToAnalyticsName, so the two literals must stay identical;
    // otherwise an untracked event such as PiggyBank would count as tracked.
    return ToAnalyticsName(liveOps) != "unknown_liveops";
}

std::string Extensions::ToInGamePurchasePlacement(BoosterType type) {
    return "in_game_" + ToAnalyticsName(type) + "_purchase";
}

Item Extensions::ToEconomyItem(BoosterType type) {
    return BoosterItemByBoosterType().at(type);
}

bool Extensions::IsBooster(Item item) {
    // Searches the map's values, so Item::Boosters, which is not among them, gives false.
    for (const auto& [booster, boosterItem] : BoosterItemByBoosterType())
        if (boosterItem == item) return true;
    return false;
}

Item Extensions::ToItem(LiveOps liveOps) {
    switch (liveOps) {
        case LiveOps::BattlePass:
            return Item::BattlePassKey;
        case LiveOps::CollectionBar:
            return Item::CollectionBarToken;
        default:
            return Item::None;
    }
}

std::string Extensions::ToClassType(LiveOps liveOps) {
    // DeepLink's number 19 lies inside the range below, so it has to be caught first or it would
    // return plain "DeepLink".
    if (liveOps == LiveOps::DeepLink) return "LiveOpsDeepLink";
    int v = static_cast<int>(liveOps);
    // Accepts 1 to 21, so None and numbers outside the enum raise; a member added after
    // DailyGoldGift needs the upper bound moved.
    if (v < static_cast<int>(LiveOps::StarterBundleOffer) || v > static_cast<int>(LiveOps::DailyGoldGift))
        throw std::invalid_argument(fmt::format("Unknown LiveOps Class Type: {0}", EnumName(liveOps)));
    return EnumName(liveOps);  // every other class is named after its event
}

// The ids cannot be derived from the member names: CoinRush maps to an id ending in coinrush2.
std::string Extensions::ToProductId(LiveOps liveOps) {
    switch (liveOps) {
        case LiveOps::StarterBundleOffer:
            return "com.brolune.tidewind.starterbundle";
        case LiveOps::ParisOffer:
            return "com.brolune.tidewind.parisoffer";
        case LiveOps::PiggyBank:
            return "com.brolune.tidewind.piggybank";
        case LiveOps::CoinRush:
            return "com.brolune.tidewind.coinrush2";
        default:
            throw std::invalid_argument(fmt::format("Unknown LiveOps Product Id: {0}", EnumName(liveOps)));
    }
}

std::string Extensions::ToLocalizedName(BoosterType type) {
    return Localize("booster_" + ToLowerInvariant(EnumName(type)) + "_name");
}

std::string Extensions::ToLocalizedDesc(BoosterType type) {
    return Localize("booster_" + ToLowerInvariant(EnumName(type)) + "_desc");
}

std::string Extensions::ToLocalizedName(FeatureType feature) {
    return Localize("feature_" + ToLowerInvariant(EnumName(feature)) + "_name");
}

std::string Extensions::ToLocalizedDesc(FeatureType feature) {
    return Localize("feature_" + ToLowerInvariant(EnumName(feature)) + "_desc");
}

std::string Extensions::ToLocalizedName(LiveOps liveOps) {
    return Localize(fmt::format("liveops_{0}_name", ToLowerInvariant(EnumName(liveOps))));
}

std::string Extensions::ToLocalizedName(AreaType area) {
    return Localize(fmt::format("area_name_{0}", ToLowerInvariant(EnumName(area))));
}

std::string Extensions::ToDescription(const WeeklyMissionArgs& mission) {
    // WinStreak with quantity 3 asks for weeklymissions_winstreak with the value "3"; without the
    // hook the bare key comes back and the quantity is dropped.
    std::string key = "weeklymissions_" + ToLowerInvariant(EnumName(mission.Type));
    std::string value = std::to_string(mission.Quantity);
    return Extensions::LocalizeFormat ? Extensions::LocalizeFormat(key, value) : key;
}

BaseColor Extensions::WrapBaseColor(BaseColor base, int shift) {
    // Works zero-based in long long, so adding the shift cannot overflow int. Base 13 shifted by 1
    // gives 13 % 13 = 0 and returns 1.
    long long sum = static_cast<long long>(base) - 1 + shift;
    long long r = sum % Extensions::ColorCount;
    // The remainder keeps the dividend's sign: base 1 shifted by -1 gives -1, which becomes 12 and
    // returns 13.
    if (r < 0) r += Extensions::ColorCount;
    return static_cast<BaseColor>(r + 1);
}

ColorType Extensions::ShiftColor(ColorType colorType, int shift) {
    return ColorType(WrapBaseColor(colorType.Base, shift), colorType.Shade);
}

std::string Extensions::ToReadableString(engine::TimeSpan span) {
    // a negative span has no positive field and shows "0s"
    long long d = span.Days(), h = span.Hours(), m = span.Minutes(), s = span.Seconds();
    // screens show a countdown every frame: the keys are made once
    static const std::string kDay = "time_day_firstletter", kHour = "time_hour_firstletter",
                             kMinute = "time_minute_firstletter", kSecond = "time_second_firstletter";
    std::string text;
    auto append = [&](long long value, const std::string& key) {
        if (!text.empty()) text += ' ';
        text += std::to_string(value);
        text += Localize(key);
    };
    if (d > 0) append(d, kDay);
    if (h > 0) append(h, kHour);
    // Length decides whether another unit fits. With one-letter units "1d 5h" has five characters
    // and stops here, while "1d" without hours can still take minutes; the same test below lets
    // "12m" take seconds.
    if (engine::CharacterCount(text) < 5) {
        if (m > 0) append(m, kMinute);
        if (engine::CharacterCount(text) < 5) {
            if (s > 0) append(s, kSecond);
            // Reached only when no field is positive, since an empty text passes both length
            // tests.
            if (text.empty()) return "0" + Localize(kSecond);
        }
    }
    return text;
}

}  // namespace tidewind
