/*
 * Declares one plain struct per remote record, ties each to an item name and offers FromRemoteJson
 * to fill it. A caller makes a record, which already holds its defaults, fetches the item under
 * RemoteConfigName<T>::Value and passes the text in; what the text does not validly set stays as
 * it was. Struct, name and the FromRemoteJson specialisation in the source file belong together
 * and must be changed together. The JSON field names are written out in that source file, so
 * renaming a member does not rename its remote field.
 */
#pragma once
// Feature switches and tuning values the remote-configuration service can change per player. The
// defaults are the members' initial values and apply when the service holds no item for a record.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/vocabulary/enum_names.h"

namespace tidewind {

struct BlockGroupConfig {
    bool Combine = true;
};

struct BlockPhysicsConfig {
    // The numbers are part of the remote format, since an item may give the type as a number.
    // Renumbering would change what existing items mean, and a gap would let the range check
    // accept a number that has no enumerator.
    enum class PhysicsType : int {
        None = 0,
        Free = 1,
        FreeAdaptive = 2,
        FreePlus = 3,
        SandLoop = 4,
        SandLoopLite = 5,
        FlatCubes = 6,
        NoTraffic = 7,
    };
    // Stays in force when the item gives neither a number in 0..7 nor a known name.
    PhysicsType Type = PhysicsType::FreeAdaptive;
    bool Sphere = false;
};

struct BlockTransferConfig {
    bool FirstAvailable = false;
};
// Has no fields, yet keeps its name and specialisation so that it can be read like the other
// records.
struct BoosterConfig {};
struct CapacityConfig {
    bool ShowInGame = true;
};
struct CoinConfig {
    bool ShowInGame = false;
};
struct CollectionBarConfig {
    bool Active = true;
};
struct ColorBlindConfig {
    bool Active = false;
};
struct ConveyorSystemConfig {
    bool AdaptiveSize = true;
    bool LoanSystem = false;
    bool MergeSystem = true;
};
struct DailyRewardsConfig {
    bool Active = false;
};
struct DataContainerConfig {
    // Replaced whole by a remote list of at most 100 texts, never merged with it.
    std::vector<std::string> Paths = {"Data Containers/Ombrix Shop", "Data Containers/Blocker Models v2"};
};
struct EGPConfig {
    bool UseBooster = true;
};
struct GiveUpConfig {
    bool ShowInLose = true;
};
struct HomeAnimationConfig {
    bool Active = true;
};
struct IceBreakConfig {
    bool BreakFail = false;
};
struct InterstitialAdsConfig {
    bool ShowOnLevelWinContinue = true;
    bool ShowOnLevelLoseContinue = false;
    bool ShowOnLevelExit = false;
    bool ShowForPayerUser = true;
    // Remote values are taken in 0..1,000,000.
    int StartLevelToShowAds = 19;
    // In seconds: 21600 is six hours. Remote may set from 0 up to ten years.
    float AdStartDelaySinceInstall = 21600;
    // A remote list may hold up to 100 numbers in 0..1,000,000. Neither ascending order nor the
    // absence of duplicates is checked, so code that reads the list cannot count on them.
    std::vector<int> NoAdsOfferAfterInterstitialCounts = {1, 3, 10};
    bool ShowAdBreak = false;
};
struct LavaQuestConfig {
    bool Active = true;
};
struct LevelAnimationConfig {
    bool Enter = false;
    bool Exit = false;
};
struct LevelFunnelConfig {
    // A remote name longer than 256 bytes is refused and this one stays.
    std::string Name = "20260501 - v2.10.0 - LevelFunnelv7 Optimized 100-400";
};
struct LoseConfig {
    bool FailOnFull = false;
};
struct MainMenuOffsetConfig {
    // Remote cannot make it negative: the accepted range starts at 0.
    int MainMenuOffset = 0;
};
// The three float members are bounded when they come from remote: both speed multipliers to
// 0.1..10, the duration multiplier to 0.05..10. SpeedMultiplier is static, one value shared by the
// whole program, so making or replacing a PaceConfig does not reset it.
struct PaceConfig {
    float ConveyorSpeedMultiplier = 1.1f;
    float BlockAnimationDurationMultiplier = 0.5f;
    float HoldSpeedMultiplier = 1.0f;
    bool FasterWhenConveyorFull = false;
    bool SlowerWhenConveyorEmpty = true;
    bool HoldToSpeed = false;
    bool SlowerWhenGiveUp = false;
    // Set by the debug console, read by the conveyor; never remote.
    static inline float SpeedMultiplier = 1.0f;
};
struct RefillLivesConfig {
    bool FirstRefillFree = false;
};
struct RewardedAdsConfig {
    bool Revive = false;
    bool Booster = false;
    int ReviveStartLevel = 0;
    int BoosterStartLevel = 0;
};
struct SheetConfig {
    // No value means that remote named no sheet; test for that before reading it.
    std::optional<std::string> CustomSheetName;
};
struct SoundConfig {
    bool Stack = false;
    bool Stackv2 = false;
};
struct StreakTowerConfig {
    bool Active = false;
};

// The spellings for the enum, used when an item gives the type as text, such as "FlatCubes". A new
// enumerator needs an entry here besides its number.
TIDEWIND_ENUM_NAMES(BlockPhysicsConfig::PhysicsType, {BlockPhysicsConfig::PhysicsType::None, "None"},
                    {BlockPhysicsConfig::PhysicsType::Free, "Free"},
                    {BlockPhysicsConfig::PhysicsType::FreeAdaptive, "FreeAdaptive"},
                    {BlockPhysicsConfig::PhysicsType::FreePlus, "FreePlus"},
                    {BlockPhysicsConfig::PhysicsType::SandLoop, "SandLoop"},
                    {BlockPhysicsConfig::PhysicsType::SandLoopLite, "SandLoopLite"},
                    {BlockPhysicsConfig::PhysicsType::FlatCubes, "FlatCubes"},
                    {BlockPhysicsConfig::PhysicsType::NoTraffic, "NoTraffic"})

// The record's name, which is also the remote item's name.
template <class T>
struct RemoteConfigName;

// The general template has no definition, so using a record without a specialisation fails to
// compile. The text is a separate literal: renaming the struct leaves the remote item's name as it
// was. Value points to a string literal, which lives for the whole run, so the field reader can
// keep the bare pointer.
template <>
struct RemoteConfigName<BlockGroupConfig> {
    static constexpr const char* Value = "BlockGroupConfig";
};
template <>
struct RemoteConfigName<BlockPhysicsConfig> {
    static constexpr const char* Value = "BlockPhysicsConfig";
};
template <>
struct RemoteConfigName<BlockTransferConfig> {
    static constexpr const char* Value = "BlockTransferConfig";
};
template <>
struct RemoteConfigName<BoosterConfig> {
    static constexpr const char* Value = "BoosterConfig";
};
template <>
struct RemoteConfigName<CapacityConfig> {
    static constexpr const char* Value = "CapacityConfig";
};
template <>
struct RemoteConfigName<CoinConfig> {
    static constexpr const char* Value = "CoinConfig";
};
template <>
struct RemoteConfigName<CollectionBarConfig> {
    static constexpr const char* Value = "CollectionBarConfig";
};
template <>
struct RemoteConfigName<ColorBlindConfig> {
    static constexpr const char* Value = "ColorBlindConfig";
};
template <>
struct RemoteConfigName<ConveyorSystemConfig> {
    static constexpr const char* Value = "ConveyorSystemConfig";
};
template <>
struct RemoteConfigName<DailyRewardsConfig> {
    static constexpr const char* Value = "DailyRewardsConfig";
};
template <>
struct RemoteConfigName<DataContainerConfig> {
    static constexpr const char* Value = "DataContainerConfig";
};
template <>
struct RemoteConfigName<EGPConfig> {
    static constexpr const char* Value = "EGPConfig";
};
template <>
struct RemoteConfigName<GiveUpConfig> {
    static constexpr const char* Value = "GiveUpConfig";
};
template <>
struct RemoteConfigName<HomeAnimationConfig> {
    static constexpr const char* Value = "HomeAnimationConfig";
};
template <>
struct RemoteConfigName<IceBreakConfig> {
    static constexpr const char* Value = "IceBreakConfig";
};
template <>
struct RemoteConfigName<InterstitialAdsConfig> {
    static constexpr const char* Value = "InterstitialAdsConfig";
};
template <>
struct RemoteConfigName<LavaQuestConfig> {
    static constexpr const char* Value = "LavaQuestConfig";
};
template <>
struct RemoteConfigName<LevelAnimationConfig> {
    static constexpr const char* Value = "LevelAnimationConfig";
};
template <>
struct RemoteConfigName<LevelFunnelConfig> {
    static constexpr const char* Value = "LevelFunnelConfig";
};
template <>
struct RemoteConfigName<LoseConfig> {
    static constexpr const char* Value = "LoseConfig";
};
template <>
struct RemoteConfigName<MainMenuOffsetConfig> {
    static constexpr const char* Value = "MainMenuOffsetConfig";
};
template <>
struct RemoteConfigName<PaceConfig> {
    static constexpr const char* Value = "PaceConfig";
};
template <>
struct RemoteConfigName<RefillLivesConfig> {
    static constexpr const char* Value = "RefillLivesConfig";
};
template <>
struct RemoteConfigName<RewardedAdsConfig> {
    static constexpr const char* Value = "RewardedAdsConfig";
};
// For example, GetDataClassNew<SheetConfig>() on the provider asks for the item "SheetConfig".
// With no such item it returns the defaults; otherwise it passes the text to FromRemoteJson and
// returns the record whatever the result.
template <>
struct RemoteConfigName<SheetConfig> {
    static constexpr const char* Value = "SheetConfig";
};
template <>
struct RemoteConfigName<SoundConfig> {
    static constexpr const char* Value = "SoundConfig";
};
template <>
struct RemoteConfigName<StreakTowerConfig> {
    static constexpr const char* Value = "StreakTowerConfig";
};

// Fills a record from a remote item's JSON text. Fields the text does not hold, or holds with the
// wrong type, keep their defaults; text that is no JSON object leaves the record as it is and
// returns false.
template <class T>
bool FromRemoteJson(const std::string& text, T& record);

}  // namespace tidewind
