#pragma once
#include "engine/di/container_builder.h"
#include "services/ads/ads_provider.h"
#include "services/analytics/analytics_provider.h"

namespace tidewind {

// The game's analytics and advertisements over the publisher SDK's stand-ins on this machine.
class PivoraProvider : public IAnalyticsProvider, public IAdsProvider {
public:
    using Interfaces = engine::TypeList<IAnalyticsProvider, IAdsProvider>;

    void StartGame(int levelNumber, const AnalyticsData& customData) override;
    void WinGame(int levelNumber, const AnalyticsData& customData) override;
    void LoseGame(int levelNumber, const AnalyticsData& customData) override;
    void ExitGame(int currentLevel, const AnalyticsData& customData) override;
    void PauseGame() override;
    void ResumeGame() override;
    void CustomEvent(const std::string& eventName, const AnalyticsData& customData) override;
    void AddItem(const EconomyAddMessage& message) override;
    void ConsumeItem(const EconomyConsumeMessage& message) override;
    void TrackItems(int, const std::map<Item, PrefInt>&) override {}
    void StartPurchase(const AnalyticsPurchaseEvent& purchase) override;
    void CompletePurchase(const AnalyticsPurchaseEvent& purchase) override;
    void FailPurchase(const AnalyticsPurchaseEvent& purchase) override;
    void UseBooster(BoosterType type) override;
    void UseEgp(const AnalyticsEgpArgs& args) override;
    void SetGameInteractable() override;
    void ShowPrivacy() override;
    void TryToShowAppRater() override;
    bool GetDebuggerAuthorization() override { return false; }
    void LiveOpsEventJoined(LiveOps liveOps) override;
    void LiveOpsImpressions(LiveOps liveOps, LiveOpsImpressionTrigger trigger) override;
    void LiveOpsMilestoneCompleted(LiveOps liveOps, const LiveOpsMilestoneArgs& args) override;
    void LiveOpsEventCompleted(LiveOps liveOps, const LiveOpsEventCompletedArgs& args) override;
    void LiveOpsPurchase(LiveOps liveOps, const std::string& placement) override;
    void LiveOpsItemTransaction(LiveOps liveOps, const LiveOpsItemTransactionArgs& args) override;

    void EnableNoAds() override;
    void DisableNoAds() override;
    void WatchRewardedVideo(const std::string& placement, Watched watched) override;
    void WatchInterstitial(const std::string& placement, Watched watched) override;
    bool CanShowInterstitial() override;
    void OnRewardedButtonShown(const std::string& placement) override;

private:
    void FinishGame(int levelNumber, bool won, const char* endReason, const AnalyticsData& customData);
    void ItemTransaction(const EconomyTransaction& transaction, int balance, TransactionType direction);
    void PurchaseReport(const char* eventName, const AnalyticsPurchaseEvent& purchase);
};

}  // namespace tidewind
