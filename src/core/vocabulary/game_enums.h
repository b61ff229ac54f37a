/*
 * Declares the numbered enumerations and, through TIDEWIND_ENUM_NAMES, the name tables that
 * EnumName and ParseEnum work from. A new member therefore needs two edits, the enumerator and its
 * table entry. The names matter beyond printing: Extensions lower-cases them into localisation
 * keys and returns LiveOps names as class names, so changing a table text changes those look-ups
 * too. Aliases come after the declared names and serve parsing only; FeatureType is the one
 * enumeration here that has them.
 */
#pragma once
// Enumerations shared by the sheets, the gameplay and the meta game. Member numbers are persisted
// (and are sheet row ids), so they never change.
#include "core/vocabulary/enum_names.h"

namespace tidewind {

// The lower-cased name forms the localisation keys: Shuffle gives booster_shuffle_name and
// booster_shuffle_desc.
enum class BoosterType : int { None = 0, Hammer = 1, Shuffle = 2, Select = 3, Capacity = 4, Undo = 5 };

// Several spellings lead to one member: "IceCon" and "ConnectedIce" both parse as Connected, but
// EnumName gives "Connected" back, so a text that is parsed and printed again can change its
// spelling.
enum class FeatureType : int {
    None = 0,
    Hidden = 1,
    Rock = 2,
    Crate = 3,
    Ice = 4,
    Lock = 5,
    Key = 6,
    // The numbers jump from 6 to 20 here, so the values must not be treated as contiguous or used
    // as a dense array index.
    Portal = 20,
    HiddenTruck = 21,
    HiddenCube = 22,
    // A separate member from Lock: it is Lock whose analytics name is "lock_key", while LockKey
    // reports unknown_feature.
    LockKey = 23,
    Tag = 24,
    Connected = 25,
    Carpet = 26,
    Tunnel = 27,
};

// Extensions::ToClassType accepts 1 to 21 and, DeepLink excepted, returns the member name as the
// class name. A member numbered 22 would raise there until the bound, now DailyGoldGift, is moved.
enum class LiveOps : int {
    None = 0,
    StarterBundleOffer = 1,
    ChooseOne = 2,
    ParisOffer = 3,
    GarageSale = 4,
    PiggyBank = 5,
    LondonTrip = 6,
    CoinRush = 7,
    NoAdsOffer = 8,
    WeeklyMissions = 9,
    BattlePass = 10,
    CollectionBar = 11,
    LavaQuest = 12,
    DailyRewards = 13,
    HomeReturnOffer = 14,
    NotificationReward = 15,
    WelcomeBackOffer = 16,
    LavaQuestJoinOffer = 17,
    CollectItems = 18,
    DeepLink = 19,
    StreakTower = 20,
    DailyGoldGift = 21,
};

// The lower-cased name completes the localisation key with no separator between its words: NewYork
// gives area_name_newyork.
enum class AreaType : int {
    None = 0,
    NewYork = 1,
    Paris = 2,
    London = 3,
    Rome = 4,
    Amsterdam = 5,
    Tokyo = 6,
    Istanbul = 7,
    Dubai = 8,
    Barcelona = 9,
    SanFrancisco = 10,
    HongKong = 11,
    Prague = 12,
    Seoul = 13,
    Singapore = 14,
    Milano = 15,
    Madrid = 16,
    Athens = 17,
    Sydney = 18,
    Bangkok = 19,
};

// The weekly-mission kinds (the weekly-mission sheet's MissionType).
enum class MissionType : int {
    // Zero is a real mission here, while the other enumerations keep it for None; a default
    // WeeklyMissionArgs is therefore a Login mission with quantity 0.
    Login = 0,
    UseBoosters = 1,
    UseCapacity = 2,
    UseShuffle = 3,
    UseUndo = 4,
    Reveal = 5,
    Win = 6,
    WinHard = 7,
    WinSuperHard = 8,
    WinStreak = 9,
    Revive = 10,
    SpendGolds = 11,
    EarnGolds = 12,
    Multiplier = 13,
};

// Each table has to follow its enumeration and come before the first EnumName or ParseEnum on that
// type, because it specialises engine::EnumText. A member left out would print as its number:
// without its entry Undo would give "5", and its key would become booster_5_name.
TIDEWIND_ENUM_NAMES(BoosterType, {BoosterType::None, "None"}, {BoosterType::Hammer, "Hammer"},
                    {BoosterType::Shuffle, "Shuffle"}, {BoosterType::Select, "Select"},
                    {BoosterType::Capacity, "Capacity"}, {BoosterType::Undo, "Undo"})

TIDEWIND_ENUM_NAMES(FeatureType, {FeatureType::None, "None"}, {FeatureType::Hidden, "Hidden"},
                    {FeatureType::Rock, "Rock"}, {FeatureType::Crate, "Crate"}, {FeatureType::Ice, "Ice"},
                    {FeatureType::Lock, "Lock"}, {FeatureType::Key, "Key"}, {FeatureType::Portal, "Portal"},
                    {FeatureType::HiddenTruck, "HiddenTruck"}, {FeatureType::HiddenCube, "HiddenCube"},
                    {FeatureType::LockKey, "LockKey"}, {FeatureType::Tag, "Tag"},
                    {FeatureType::Connected, "Connected"}, {FeatureType::Carpet, "Carpet"},
                    {FeatureType::Tunnel, "Tunnel"},
                    // the short names the carrier sheets write
                    {FeatureType::None, "N"}, {FeatureType::Hidden, "H"}, {FeatureType::Rock, "Rk"},
                    {FeatureType::Crate, "Cr"}, {FeatureType::Ice, "I"}, {FeatureType::Lock, "L"},
                    {FeatureType::Key, "K"}, {FeatureType::Connected, "ConnectedIce"},
                    {FeatureType::Connected, "IceCon"})

TIDEWIND_ENUM_NAMES(LiveOps, {LiveOps::None, "None"}, {LiveOps::StarterBundleOffer, "StarterBundleOffer"},
                    {LiveOps::ChooseOne, "ChooseOne"}, {LiveOps::ParisOffer, "ParisOffer"},
                    {LiveOps::GarageSale, "GarageSale"}, {LiveOps::PiggyBank, "PiggyBank"},
                    {LiveOps::LondonTrip, "LondonTrip"}, {LiveOps::CoinRush, "CoinRush"},
                    {LiveOps::NoAdsOffer, "NoAdsOffer"}, {LiveOps::WeeklyMissions, "WeeklyMissions"},
                    {LiveOps::BattlePass, "BattlePass"}, {LiveOps::CollectionBar, "CollectionBar"},
                    {LiveOps::LavaQuest, "LavaQuest"}, {LiveOps::DailyRewards, "DailyRewards"},
                    {LiveOps::HomeReturnOffer, "HomeReturnOffer"},
                    {LiveOps::NotificationReward, "NotificationReward"},
                    {LiveOps::WelcomeBackOffer, "WelcomeBackOffer"},
                    {LiveOps::LavaQuestJoinOffer, "LavaQuestJoinOffer"},
                    {LiveOps::CollectItems, "CollectItems"}, {LiveOps::DeepLink, "DeepLink"},
                    {LiveOps::StreakTower, "StreakTower"}, {LiveOps::DailyGoldGift, "DailyGoldGift"})

TIDEWIND_ENUM_NAMES(AreaType, {AreaType::None, "None"}, {AreaType::NewYork, "NewYork"},
                    {AreaType::Paris, "Paris"}, {AreaType::London, "London"}, {AreaType::Rome, "Rome"},
                    {AreaType::Amsterdam, "Amsterdam"}, {AreaType::Tokyo, "Tokyo"},
                    {AreaType::Istanbul, "Istanbul"}, {AreaType::Dubai, "Dubai"},
                    {AreaType::Barcelona, "Barcelona"}, {AreaType::SanFrancisco, "SanFrancisco"},
                    {AreaType::HongKong, "HongKong"}, {AreaType::Prague, "Prague"},
                    {AreaType::Seoul, "Seoul"}, {AreaType::Singapore, "Singapore"},
                    {AreaType::Milano, "Milano"}, {AreaType::Madrid, "Madrid"}, {AreaType::Athens, "Athens"},
                    {AreaType::Sydney, "Sydney"}, {AreaType::Bangkok, "Bangkok"})

TIDEWIND_ENUM_NAMES(MissionType, {MissionType::Login, "Login"}, {MissionType::UseBoosters, "UseBoosters"},
                    {MissionType::UseCapacity, "UseCapacity"}, {MissionType::UseShuffle, "UseShuffle"},
                    {MissionType::UseUndo, "UseUndo"}, {MissionType::Reveal, "Reveal"},
                    {MissionType::Win, "Win"}, {MissionType::WinHard, "WinHard"},
                    {MissionType::WinSuperHard, "WinSuperHard"}, {MissionType::WinStreak, "WinStreak"},
                    {MissionType::Revive, "Revive"}, {MissionType::SpendGolds, "SpendGolds"},
                    {MissionType::EarnGolds, "EarnGolds"}, {MissionType::Multiplier, "Multiplier"})

}  // namespace tidewind
