#pragma once
#include <functional>
#include <string>

#include "core/vocabulary/game_enums.h"
#include "services/analytics/analytics_types.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

// Where the event builders find the analytics module, the economy and the sheets: the root
// scope by default.
struct AnalyticsRoot {
    static std::function<engine::IObjectResolver*()> Resolver;
};

// Whole days from the stored install time to the device's UTC time now.
int DaysSinceInstall();

// A named event with parameters, each key once.
class AnalyticsCustomEvent {
public:
    explicit AnalyticsCustomEvent(std::string eventName) : _eventName(std::move(eventName)) {}

    AnalyticsCustomEvent& AddCustom(const std::string& key, AnalyticsValue value);
    AnalyticsCustomEvent& AddGameLevel();
    AnalyticsCustomEvent& AddDaysSinceInstall();
    AnalyticsCustomEvent& AddGameCoinBalance();
    void SendEvent() const;

    const std::string& EventName() const { return _eventName; }
    const AnalyticsData& CustomData() const { return _customData; }

private:
    std::string _eventName;
    AnalyticsData _customData;
};

// A live-op event with the standard live-op parameters; every write replaces.
class AnalyticsLiveOpsEvent {
public:
    AnalyticsLiveOpsEvent(std::string eventName, LiveOps liveOps);

    AnalyticsLiveOpsEvent& AddGeneralData(LiveOps liveOps);
    AnalyticsLiveOpsEvent& AddTransactionData();
    AnalyticsLiveOpsEvent& SetImpressionTrigger(LiveOpsImpressionTrigger trigger);
    AnalyticsLiveOpsEvent& SetMilestoneLevel(int value);
    AnalyticsLiveOpsEvent& SetRewardTrackType(LiveOpsStatus status);
    AnalyticsLiveOpsEvent& SetStageNumber(int value);
    AnalyticsLiveOpsEvent& SetPassStatus(LiveOpsStatus status);
    AnalyticsLiveOpsEvent& SetCurrencyBalance(int value);
    AnalyticsLiveOpsEvent& SetCurrencyCollected(int value);
    AnalyticsLiveOpsEvent& SetMaxMilestoneLevel(int value);
    AnalyticsLiveOpsEvent& SetMaxWinStreak(int value);
    AnalyticsLiveOpsEvent& SetFinalTrackStatus(LiveOpsStatus status);
    AnalyticsLiveOpsEvent& SetMaxStageCompleted(int value);
    AnalyticsLiveOpsEvent& SetPlacement(const std::string& placement);
    AnalyticsLiveOpsEvent& SetItemName(Item item);
    AnalyticsLiveOpsEvent& SetMilestoneType(const std::string& type);
    AnalyticsLiveOpsEvent& SetUnitNumber(int value);
    AnalyticsLiveOpsEvent& SetTransactionType(TransactionType type);
    void SendEvent() const;

    const std::string& EventName() const { return _eventName; }
    const AnalyticsData& CustomData() const { return _customData; }

private:
    AnalyticsValue InstanceValue(const std::string& key, int fallback) const;

    std::string _eventName;
    AnalyticsData _customData;
    std::optional<std::map<std::string, AnalyticsValue>> _instanceData;
};

}  // namespace tidewind
