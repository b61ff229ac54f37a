/*
 * Builds the table that lets a caller walk the preferences without knowing their types. Each row
 * holds a name and two functions, so the differing wrapper types fit one list and no value is
 * copied into it. Building the table reads nothing from the store; calling a row's Text does,
 * through the wrapper's Value() and its cache, so it shows the value at the time of the call.
 */
#include "core/prefs/prefs.h"

#include <vector>

namespace tidewind {

std::span<const Prefs::Entry> Prefs::Entries() {
// One argument gives all three parts of a row: the # operator turns it into the display name, and
// the two lambdas refer to the Prefs member. They capture nothing, which is what lets them convert
// to the plain function pointers in Entry.
#define TIDEWIND_PREF_ENTRY(name)                                                                           \
    Entry {                                                                                                 \
#name, []() -> const std::string& { return Prefs::name.Key(); },                                    \
                                                                      [] { return Prefs::name.ToString(); } \
    }
    // Made on the first call and reused after that. The list is kept by hand in the order of the
    // declarations in Prefs; a preference added there compiles without a row here but is missing
    // from the dump.
    static const std::vector<Entry> entries = {
        TIDEWIND_PREF_ENTRY(SheetConverterType),
        TIDEWIND_PREF_ENTRY(SelectedSheetGroupName),
        TIDEWIND_PREF_ENTRY(Language),
        TIDEWIND_PREF_ENTRY(DataContainerPaths),
        TIDEWIND_PREF_ENTRY(Level),
        TIDEWIND_PREF_ENTRY(Life),
        TIDEWIND_PREF_ENTRY(NextLifeTimestamp),
        TIDEWIND_PREF_ENTRY(UnlimitedLifeTimestamp),
        TIDEWIND_PREF_ENTRY(FreeLifeRefill),
        TIDEWIND_PREF_ENTRY(DisableCapacity),
        TIDEWIND_PREF_ENTRY(NoAds),
        TIDEWIND_PREF_ENTRY(PlayerProfile),
        TIDEWIND_PREF_ENTRY(NextPurchaseOfferIdx),
        TIDEWIND_PREF_ENTRY(PiggyBankPopupLevel),
        TIDEWIND_PREF_ENTRY(PiggyBankBreakCount),
        TIDEWIND_PREF_ENTRY(PiggyBankEarlyPopup),
        TIDEWIND_PREF_ENTRY(GarageSaleProgress),
        TIDEWIND_PREF_ENTRY(LondonTripProgress),
        TIDEWIND_PREF_ENTRY(CoinRushActive),
        TIDEWIND_PREF_ENTRY(CoinRushProgress),
        TIDEWIND_PREF_ENTRY(CoinRushWinCount),
        TIDEWIND_PREF_ENTRY(Sound),
        TIDEWIND_PREF_ENTRY(Music),
        TIDEWIND_PREF_ENTRY(Haptic),
        TIDEWIND_PREF_ENTRY(Notification),
        TIDEWIND_PREF_ENTRY(ColorBlind),
        TIDEWIND_PREF_ENTRY(PayerUser),
        TIDEWIND_PREF_ENTRY(TotalShopOpen),
        TIDEWIND_PREF_ENTRY(WinStreak),
        TIDEWIND_PREF_ENTRY(MaxWinStreak),
        TIDEWIND_PREF_ENTRY(GreenLevel),
        TIDEWIND_PREF_ENTRY(InstallTimestamp),
        TIDEWIND_PREF_ENTRY(WatchedInterstitialCount),
        TIDEWIND_PREF_ENTRY(LastDailyRewardTimestamp),
        TIDEWIND_PREF_ENTRY(WeeklyMissionsBlockCount),
        TIDEWIND_PREF_ENTRY(WeeklyMissionsLoginTimestamp),
        TIDEWIND_PREF_ENTRY(WeeklyMissionsProgress),
        TIDEWIND_PREF_ENTRY(BattlePassPremium),
        TIDEWIND_PREF_ENTRY(BattlePassTutorial),
        TIDEWIND_PREF_ENTRY(BattlePassLevel),
        TIDEWIND_PREF_ENTRY(TotalPurchaseSpending),
        TIDEWIND_PREF_ENTRY(TotalPurchaseCount),
        TIDEWIND_PREF_ENTRY(RateUsCompleted),
        TIDEWIND_PREF_ENTRY(ShopRewardedClaimTimestamp),
        TIDEWIND_PREF_ENTRY(SelectedLevelSheetId),
        TIDEWIND_PREF_ENTRY(SupportSendTimestamp),
        TIDEWIND_PREF_ENTRY(EmailAddress),
        TIDEWIND_PREF_ENTRY(LavaQuestGame),
        TIDEWIND_PREF_ENTRY(ReturnHome),
        TIDEWIND_PREF_ENTRY(LavaQuestFailCooldownUtc),
        TIDEWIND_PREF_ENTRY(StreakTowerSave),
    };
#undef TIDEWIND_PREF_ENTRY
    // The span points into the static vector, so callers may keep it after this call returns.
    return entries;
}

}  // namespace tidewind
