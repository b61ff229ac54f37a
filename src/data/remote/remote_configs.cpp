#include "data/remote/remote_configs.h"

#include "engine/log/log.h"

namespace tidewind {

namespace {

using Json = nlohmann::json;

void Take(const Json& j, const char* name, bool& v) {
    if (auto it = j.find(name); it != j.end() && it->is_boolean()) v = it->get<bool>();
}
void Take(const Json& j, const char* name, int& v) {
    if (auto it = j.find(name); it != j.end() && it->is_number_integer()) v = it->get<int>();
}
void Take(const Json& j, const char* name, float& v) {
    if (auto it = j.find(name); it != j.end() && it->is_number()) v = it->get<float>();
}
void Take(const Json& j, const char* name, std::string& v) {
    if (auto it = j.find(name); it != j.end() && it->is_string()) v = it->get<std::string>();
}
void Take(const Json& j, const char* name, std::optional<std::string>& v) {
    if (auto it = j.find(name); it != j.end() && it->is_string()) v = it->get<std::string>();
}
template <class T>
void Take(const Json& j, const char* name, std::vector<T>& v) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_array()) return;
    std::vector<T> out;
    for (const auto& e : *it) {
        T value{};
        Json one = {{"v", e}};
        Take(one, "v", value);
        out.push_back(value);
    }
    v = std::move(out);
}
void Take(const Json& j, const char* name, BlockPhysicsConfig::PhysicsType& v) {
    auto it = j.find(name);
    if (it == j.end()) return;
    if (it->is_number_integer()) v = static_cast<BlockPhysicsConfig::PhysicsType>(it->get<int>());
    if (it->is_string())
        if (auto p = ParseEnum<BlockPhysicsConfig::PhysicsType>(it->get<std::string>())) v = *p;
}

std::optional<Json> ParseObject(const std::string& text, const char* name) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        engine::Log::Warning("[RemoteConfig] {} is not a JSON object, its defaults stay", name);
        return std::nullopt;
    }
    return j;
}

}  // namespace

template <>
bool FromRemoteJson<BlockGroupConfig>(const std::string& text, BlockGroupConfig& record) {
    auto j = ParseObject(text, "BlockGroupConfig");
    if (!j) return false;
    Take(*j, "Combine", record.Combine);
    return true;
}

template <>
bool FromRemoteJson<BlockPhysicsConfig>(const std::string& text, BlockPhysicsConfig& record) {
    auto j = ParseObject(text, "BlockPhysicsConfig");
    if (!j) return false;
    Take(*j, "Type", record.Type);
    Take(*j, "Sphere", record.Sphere);
    return true;
}

template <>
bool FromRemoteJson<BlockTransferConfig>(const std::string& text, BlockTransferConfig& record) {
    auto j = ParseObject(text, "BlockTransferConfig");
    if (!j) return false;
    Take(*j, "FirstAvailable", record.FirstAvailable);
    return true;
}

template <>
bool FromRemoteJson<BoosterConfig>(const std::string& text, BoosterConfig& record) {
    auto j = ParseObject(text, "BoosterConfig");
    if (!j) return false;
    (void)record;
    return true;
}

template <>
bool FromRemoteJson<CapacityConfig>(const std::string& text, CapacityConfig& record) {
    auto j = ParseObject(text, "CapacityConfig");
    if (!j) return false;
    Take(*j, "ShowInGame", record.ShowInGame);
    return true;
}

template <>
bool FromRemoteJson<CoinConfig>(const std::string& text, CoinConfig& record) {
    auto j = ParseObject(text, "CoinConfig");
    if (!j) return false;
    Take(*j, "ShowInGame", record.ShowInGame);
    return true;
}

template <>
bool FromRemoteJson<CollectionBarConfig>(const std::string& text, CollectionBarConfig& record) {
    auto j = ParseObject(text, "CollectionBarConfig");
    if (!j) return false;
    Take(*j, "Active", record.Active);
    return true;
}

template <>
bool FromRemoteJson<ColorBlindConfig>(const std::string& text, ColorBlindConfig& record) {
    auto j = ParseObject(text, "ColorBlindConfig");
    if (!j) return false;
    Take(*j, "Active", record.Active);
    return true;
}

template <>
bool FromRemoteJson<ConveyorSystemConfig>(const std::string& text, ConveyorSystemConfig& record) {
    auto j = ParseObject(text, "ConveyorSystemConfig");
    if (!j) return false;
    Take(*j, "AdaptiveSize", record.AdaptiveSize);
    Take(*j, "LoanSystem", record.LoanSystem);
    Take(*j, "MergeSystem", record.MergeSystem);
    return true;
}

template <>
bool FromRemoteJson<DailyRewardsConfig>(const std::string& text, DailyRewardsConfig& record) {
    auto j = ParseObject(text, "DailyRewardsConfig");
    if (!j) return false;
    Take(*j, "Active", record.Active);
    return true;
}

template <>
bool FromRemoteJson<DataContainerConfig>(const std::string& text, DataContainerConfig& record) {
    auto j = ParseObject(text, "DataContainerConfig");
    if (!j) return false;
    Take(*j, "Paths", record.Paths);
    return true;
}

template <>
bool FromRemoteJson<EGPConfig>(const std::string& text, EGPConfig& record) {
    auto j = ParseObject(text, "EGPConfig");
    if (!j) return false;
    Take(*j, "UseBooster", record.UseBooster);
    return true;
}

template <>
bool FromRemoteJson<GiveUpConfig>(const std::string& text, GiveUpConfig& record) {
    auto j = ParseObject(text, "GiveUpConfig");
    if (!j) return false;
    Take(*j, "ShowInLose", record.ShowInLose);
    return true;
}

template <>
bool FromRemoteJson<HomeAnimationConfig>(const std::string& text, HomeAnimationConfig& record) {
    auto j = ParseObject(text, "HomeAnimationConfig");
    if (!j) return false;
    Take(*j, "Active", record.Active);
    return true;
}

template <>
bool FromRemoteJson<IceBreakConfig>(const std::string& text, IceBreakConfig& record) {
    auto j = ParseObject(text, "IceBreakConfig");
    if (!j) return false;
    Take(*j, "BreakFail", record.BreakFail);
    return true;
}

template <>
bool FromRemoteJson<InterstitialAdsConfig>(const std::string& text, InterstitialAdsConfig& record) {
    auto j = ParseObject(text, "InterstitialAdsConfig");
    if (!j) return false;
    Take(*j, "ShowOnLevelWinContinue", record.ShowOnLevelWinContinue);
    Take(*j, "ShowOnLevelLoseContinue", record.ShowOnLevelLoseContinue);
    Take(*j, "ShowOnLevelExit", record.ShowOnLevelExit);
    Take(*j, "ShowForPayerUser", record.ShowForPayerUser);
    Take(*j, "StartLevelToShowAds", record.StartLevelToShowAds);
    Take(*j, "AdStartDelaySinceInstall", record.AdStartDelaySinceInstall);
    Take(*j, "NoAdsOfferAfterInterstitialCounts", record.NoAdsOfferAfterInterstitialCounts);
    Take(*j, "ShowAdBreak", record.ShowAdBreak);
    return true;
}

template <>
bool FromRemoteJson<LavaQuestConfig>(const std::string& text, LavaQuestConfig& record) {
    auto j = ParseObject(text, "LavaQuestConfig");
    if (!j) return false;
    Take(*j, "Active", record.Active);
    return true;
}

template <>
bool FromRemoteJson<LevelAnimationConfig>(const std::string& text, LevelAnimationConfig& record) {
    auto j = ParseObject(text, "LevelAnimationConfig");
    if (!j) return false;
    Take(*j, "Enter", record.Enter);
    Take(*j, "Exit", record.Exit);
    return true;
}

template <>
bool FromRemoteJson<LevelFunnelConfig>(const std::string& text, LevelFunnelConfig& record) {
    auto j = ParseObject(text, "LevelFunnelConfig");
    if (!j) return false;
    Take(*j, "Name", record.Name);
    return true;
}

template <>
bool FromRemoteJson<LoseConfig>(const std::string& text, LoseConfig& record) {
    auto j = ParseObject(text, "LoseConfig");
    if (!j) return false;
    Take(*j, "FailOnFull", record.FailOnFull);
    return true;
}

template <>
bool FromRemoteJson<MainMenuOffsetConfig>(const std::string& text, MainMenuOffsetConfig& record) {
    auto j = ParseObject(text, "MainMenuOffsetConfig");
    if (!j) return false;
    Take(*j, "MainMenuOffset", record.MainMenuOffset);
    return true;
}

template <>
bool FromRemoteJson<PaceConfig>(const std::string& text, PaceConfig& record) {
    auto j = ParseObject(text, "PaceConfig");
    if (!j) return false;
    Take(*j, "ConveyorSpeedMultiplier", record.ConveyorSpeedMultiplier);
    Take(*j, "BlockAnimationDurationMultiplier", record.BlockAnimationDurationMultiplier);
    Take(*j, "HoldSpeedMultiplier", record.HoldSpeedMultiplier);
    Take(*j, "FasterWhenConveyorFull", record.FasterWhenConveyorFull);
    Take(*j, "SlowerWhenConveyorEmpty", record.SlowerWhenConveyorEmpty);
    Take(*j, "HoldToSpeed", record.HoldToSpeed);
    Take(*j, "SlowerWhenGiveUp", record.SlowerWhenGiveUp);
    return true;
}

template <>
bool FromRemoteJson<RefillLivesConfig>(const std::string& text, RefillLivesConfig& record) {
    auto j = ParseObject(text, "RefillLivesConfig");
    if (!j) return false;
    Take(*j, "FirstRefillFree", record.FirstRefillFree);
    return true;
}

template <>
bool FromRemoteJson<RewardedAdsConfig>(const std::string& text, RewardedAdsConfig& record) {
    auto j = ParseObject(text, "RewardedAdsConfig");
    if (!j) return false;
    Take(*j, "Revive", record.Revive);
    Take(*j, "Booster", record.Booster);
    Take(*j, "ReviveStartLevel", record.ReviveStartLevel);
    Take(*j, "BoosterStartLevel", record.BoosterStartLevel);
    return true;
}

template <>
bool FromRemoteJson<SheetConfig>(const std::string& text, SheetConfig& record) {
    auto j = ParseObject(text, "SheetConfig");
    if (!j) return false;
    Take(*j, "CustomSheetName", record.CustomSheetName);
    return true;
}

template <>
bool FromRemoteJson<SoundConfig>(const std::string& text, SoundConfig& record) {
    auto j = ParseObject(text, "SoundConfig");
    if (!j) return false;
    Take(*j, "Stack", record.Stack);
    Take(*j, "Stackv2", record.Stackv2);
    return true;
}

template <>
bool FromRemoteJson<StreakTowerConfig>(const std::string& text, StreakTowerConfig& record) {
    auto j = ParseObject(text, "StreakTowerConfig");
    if (!j) return false;
    Take(*j, "Active", record.Active);
    return true;
}

}  // namespace tidewind
