/*
 * Declares the persisted preferences as shared constants, each joining a key, a default and the
 * way its value is stored. The wrappers are const yet can be set, because the value lives in the
 * cache and the store, not in the object. Value() reads the store on first use and the cache
 * afterwards, while Set() writes both. Keys must be unique: the store is shared by all wrapper
 * kinds, and wrappers of one kind, such as the timestamps, also share a cache looked up by key.
 */
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "core/prefs/pref.h"
#include "core/prefs/pref_records.h"
#include "core/prefs/pref_value.h"
#include "engine/datetime/date_time_offset.h"
#include "platform/device/system_language.h"

namespace tidewind {

using PrefTimestamp = PrefValue<engine::DateTimeOffset>;

// The player's persisted state. Each key equals its entry's name; building the entries does not
// touch the store.
class Prefs {
    // The timestamps share this one serializer; wrappers keep just the pointer, so it has to
    // outlive them.
    static const DateTimeOffsetSerializer* Stamp() { return &DateTimeOffsetSerializer::Instance(); }
    // The default that marks a moment not yet recorded; as the minimum value it sorts before real
    // times.
    static constexpr engine::DateTimeOffset Never = engine::DateTimeOffset::MinValue();

public:
    // Far beyond any level count, and small enough that level arithmetic never overflows.
    static constexpr int MaxLevel = 1'000'000;

    static inline const PrefEnum<SheetConverterKind> SheetConverterType{"SheetConverterType",
                                                                        SheetConverterKind::Google};
    static inline const PrefString SelectedSheetGroupName{"SelectedSheetGroupName", "Default"};
    static inline const PrefEnum<platform::SystemLanguage> Language{"Language",
                                                                    platform::SystemLanguage::Afrikaans};
    static inline const PrefString DataContainerPaths{"DataContainerPaths"};
    // The arguments are default, minimum and maximum: a stored -3 reads as 0, and a set of 2000000
    // is held to 1000000.
    static inline const PrefInt Level{"Level", 0, 0, MaxLevel};
    // Starts at 5 and cannot go below 0; the upper end is INT_MAX, so a cap on lives is up to the
    // caller. GetPrefs(Item::Life, ...) also reads this key for its default until the item's own
    // quantity key is written.
    static inline const PrefInt Life{"Life", 5, 0};
    static inline const PrefTimestamp NextLifeTimestamp{"NextLifeTimestamp", Stamp(), Never};
    static inline const PrefTimestamp UnlimitedLifeTimestamp{"UnlimitedLifeTimestamp", Stamp(), Never};
    static inline const PrefBool FreeLifeRefill{"FreeLifeRefill", false};
    static inline const PrefBool DisableCapacity{"DisableCapacity", false};
    // Stored as 1 or 0 under the key that GetPrefs(Item::NoAds, ...) takes its default from, so a
    // stored true gives that item a default quantity of 1.
    static inline const PrefBool NoAds{"NoAds", false};
    // The type is written with its namespace because the member of the same name hides it inside
    // this class. Default is copied during static initialization, which works because
    // pref_records.h, included above, defines that inline variable first.
    static inline const PrefValue<tidewind::PlayerProfile> PlayerProfile{
        "PlayerProfile", &JsonSerializer<tidewind::PlayerProfile>::Instance(), tidewind::PlayerProfile::Default};
    static inline const PrefInt NextPurchaseOfferIdx{"NextPurchaseOfferIdx", 0};
    static inline const PrefInt PiggyBankPopupLevel{"PiggyBankPopupLevel", 0};
    static inline const PrefInt PiggyBankBreakCount{"PiggyBankBreakCount", 0};
    static inline const PrefInt PiggyBankEarlyPopup{"PiggyBankEarlyPopup", 0};
    static inline const PrefInt GarageSaleProgress{"GarageSaleProgress", 0};
    static inline const PrefInt LondonTripProgress{"LondonTripProgress", 0};
    static inline const PrefBool CoinRushActive{"CoinRushActive", false};
    static inline const PrefInt CoinRushProgress{"CoinRushProgress", 0};
    static inline const PrefInt CoinRushWinCount{"CoinRushWinCount", 0};
    // While the key is absent the default is passed to the store as 1 and reads as true; a stored
    // number other than 1 reads as false.
    static inline const PrefBool Sound{"Sound", true};
    static inline const PrefBool Music{"Music", true};
    static inline const PrefBool Haptic{"Haptic", true};
    static inline const PrefBool Notification{"Notification", true};
    static inline const PrefBool ColorBlind{"ColorBlind", false};
    static inline const PrefBool PayerUser{"PayerUser", false};
    static inline const PrefInt TotalShopOpen{"TotalShopOpen", 0};
    // The second 0 is the minimum, so a stored -2 reads as 0. Counters declared with a single 0
    // accept the full int range, negatives included.
    static inline const PrefInt WinStreak{"WinStreak", 0, 0};
    static inline const PrefInt MaxWinStreak{"MaxWinStreak", 0, 0};
    static inline const PrefBool GreenLevel{"GreenLevel", false};
    static inline const PrefTimestamp InstallTimestamp{"InstallTimestamp", Stamp(), Never};
    static inline const PrefInt WatchedInterstitialCount{"WatchedInterstitialCount", 0};
    static inline const PrefTimestamp LastDailyRewardTimestamp{"LastDailyRewardTimestamp", Stamp(), Never};
    static inline const PrefInt WeeklyMissionsBlockCount{"WeeklyMissionsBlockCount", 0};
    static inline const PrefTimestamp WeeklyMissionsLoginTimestamp{"WeeklyMissionsLoginTimestamp", Stamp(),
                                                                   Never};
    // The whole record sits under one key, and Value() returns a copy. To change a counter, take
    // the copy, edit it and pass it to Set(); editing the copy alone saves nothing.
    static inline const PrefValue<tidewind::WeeklyMissionsProgress> WeeklyMissionsProgress{
        "WeeklyMissionsProgress", &JsonSerializer<tidewind::WeeklyMissionsProgress>::Instance(), {}};
    static inline const PrefBool BattlePassPremium{"BattlePassPremium", false};
    static inline const PrefBool BattlePassTutorial{"BattlePassTutorial", false};
    static inline const PrefInt BattlePassLevel{"BattlePassLevel", 0};
    static inline const PrefFloat TotalPurchaseSpending{"TotalPurchaseSpending", 0};
    static inline const PrefInt TotalPurchaseCount{"TotalPurchaseCount", 0};
    static inline const PrefBool RateUsCompleted{"RateUsCompleted", false};
    static inline const PrefTimestamp ShopRewardedClaimTimestamp{"ShopRewardedClaimTimestamp", Stamp(),
                                                                 Never};
    static inline const PrefString SelectedLevelSheetId{"SelectedLevelSheetId"};
    static inline const PrefTimestamp SupportSendTimestamp{"SupportSendTimestamp", Stamp(), Never};
    static inline const PrefString EmailAddress{"EmailAddress"};
    static inline const PrefValue<tidewind::LavaQuestGame> LavaQuestGame{
        "LavaQuestGame", &JsonSerializer<tidewind::LavaQuestGame>::Instance(), {}};
    static inline const PrefBool ReturnHome{"ReturnHome", false};
    static inline const PrefTimestamp LavaQuestFailCooldownUtc{"LavaQuestFailCooldownUtc", Stamp(), Never};
    static inline const PrefValue<tidewind::StreakTowerSave> StreakTowerSave{
        "StreakTowerSave", &JsonSerializer<tidewind::StreakTowerSave>::Instance(), {}};

    // One entry per key in declaration order, with the entry's display text (for the support
    // screen's dump).
    struct Entry {
        // A view of a string literal, so it stays valid for the whole run.
        std::string_view Name;
        const std::string& (*Key)();
        // Goes through the wrapper's ToString(), so a first call may read the store and fill the
        // cache.
        std::string (*Text)();
    };
    static std::span<const Entry> Entries();
};

}  // namespace tidewind
