/*
 * Holds the fixed strings that callers pass as a placement, for example to
 * PendingWinRewards::Grant, which copies one into EconomyTransaction::Placement. The constants are
 * static, so the struct is used without an instance, and the pointers refer to literals that stay
 * valid for the whole run. What leaves the code is the string and not the C++ name: renaming a
 * constant changes nothing that is recorded, while editing its text creates a different placement.
 */
#pragma once

namespace tidewind {

// Where a balance change, an advertisement or a purchase happens. These names reach analytics.
struct Placements {
    static constexpr const char* NotSpecified = "not-specified";
    static constexpr const char* RefillLives = "refill_lives";
    static constexpr const char* LevelWin = "level_win";
    static constexpr const char* LevelWinContinue = "level_win_continue";
    static constexpr const char* LevelLoseContinue = "level_lose_continue";
    static constexpr const char* LevelExit = "level_exit";
    static constexpr const char* PiggyBankPurchase = "piggy_bank_purchase";
    // The text does not follow the name: "revive_2" belongs here and "revive_1" to NeedSpace
    // below.
    static constexpr const char* Revive = "revive_2";
    static constexpr const char* CoinRush = "coin_rush_complete";
    static constexpr const char* Shop = "shop";
    static constexpr const char* Offer = "offer";
    // One letter apart from DailyRewards, in name and in text, but a separate placement.
    static constexpr const char* DailyReward = "daily_reward";
    static constexpr const char* DailyRewards = "daily_rewards";
    static constexpr const char* NotificationReward = "notification_reward";
    static constexpr const char* ChooseOneOffer = "choose_one_offer";
    static constexpr const char* GarageSale = "garage_sale";
    static constexpr const char* LondonTrip = "london_trip";
    static constexpr const char* NoAdsOffer = "no_ads_offer";
    static constexpr const char* InGame = "in_game";
    static constexpr const char* Home = "home";
    static constexpr const char* Menu = "menu";
    static constexpr const char* WeeklyMissions = "weekly_missions";
    static constexpr const char* LevelWinMultiplier = "level_win_multiplier";
    static constexpr const char* BattlePass = "battle_pass";
    static constexpr const char* NeedSpace = "revive_1";
    static constexpr const char* ShopFreeCoins = "shop_free_coins";
    static constexpr const char* CollectionBar = "collection_bar";
    static constexpr const char* BoosterBuy = "booster_buy";
    static constexpr const char* LavaQuestWin = "lava_quest_win";
    static constexpr const char* StreakTower = "streak_tower";
};

}  // namespace tidewind
