/*
 * Defines three interfaces that keep analytics apart from the code on either side of it.
 * IAnalyticsProvider is what AnalyticsModule holds and forwards to, ILiveOpsAnalyticsSource lets
 * live-ops events add values of their own, and IRateUsPopup lets a rating popup be opened without
 * knowing the screen behind it. Being purely abstract, they let each side be replaced without
 * touching the module.
 */
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/prefs/pref.h"
#include "core/vocabulary/game_enums.h"
#include "services/analytics/analytics_types.h"

namespace tidewind {

// The analytics side of the publisher's SDK.
class IAnalyticsProvider {
public:
    virtual ~IAnalyticsProvider() = default;
    // The number is 1-based: the module's level index 0 arrives here as 1.
    virtual void StartGame(int levelNumber, const AnalyticsData& customData) = 0;
    virtual void WinGame(int levelNumber, const AnalyticsData& customData) = 0;
    virtual void LoseGame(int levelNumber, const AnalyticsData& customData) = 0;
    virtual void ExitGame(int currentLevel, const AnalyticsData& customData) = 0;
    virtual void PauseGame() = 0;
    virtual void ResumeGame() = 0;
    virtual void CustomEvent(const std::string& eventName, const AnalyticsData& customData) = 0;
    virtual void AddItem(const EconomyAddMessage& message) = 0;
    virtual void ConsumeItem(const EconomyConsumeMessage& message) = 0;
    // The map holds the economy's stored preferences rather than plain integers, so read an amount
    // through its Value().
    virtual void TrackItems(int levelNumber, const std::map<Item, PrefInt>& items) = 0;
    virtual void StartPurchase(const AnalyticsPurchaseEvent& purchase) = 0;
    virtual void CompletePurchase(const AnalyticsPurchaseEvent& purchase) = 0;
    virtual void FailPurchase(const AnalyticsPurchaseEvent& purchase) = 0;
    virtual void UseBooster(BoosterType type) = 0;
    virtual void UseEgp(const AnalyticsEgpArgs& args) = 0;
    virtual void SetGameInteractable() = 0;
    virtual void ShowPrivacy() = 0;
    // Returns nothing, unlike the module's method of the same name, so the module's true or false
    // can't come from here.
    virtual void TryToShowAppRater() = 0;
    virtual bool GetDebuggerAuthorization() = 0;
    virtual void LiveOpsEventJoined(LiveOps liveOps) = 0;
    virtual void LiveOpsImpressions(LiveOps liveOps, LiveOpsImpressionTrigger trigger) = 0;
    virtual void LiveOpsMilestoneCompleted(LiveOps liveOps, const LiveOpsMilestoneArgs& args) = 0;
    virtual void LiveOpsEventCompleted(LiveOps liveOps, const LiveOpsEventCompletedArgs& args) = 0;
    virtual void LiveOpsPurchase(LiveOps liveOps, const std::string& placement) = 0;
    virtual void LiveOpsItemTransaction(LiveOps liveOps, const LiveOpsItemTransactionArgs& args) = 0;
};

// The live-ops events' own extra analytics values; the live-ops layer supplies it.
class ILiveOpsAnalyticsSource {
public:
    virtual ~ILiveOpsAnalyticsSource() = default;
    // An empty optional can say "no data", apart from an empty map. Being a std::map, the result
    // iterates in key order, not in insertion order as AnalyticsData does.
    virtual std::optional<std::map<std::string, AnalyticsValue>> GetAnalyticsData(LiveOps liveOps) = 0;
};

// The star-rating popup; the screens supply it. `rated` gets true when the player rated.
class IRateUsPopup {
public:
    virtual ~IRateUsPopup() = default;
    // Both callbacks are taken by value, so the popup can keep them after Show returns and call
    // them once the player has answered.
    virtual void Show(std::function<void(bool)> rated, std::function<void()> storeReview) = 0;
};

}  // namespace tidewind
