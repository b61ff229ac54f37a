/*
 * Declares one object that stands behind both the analytics and the advertisement interface, so
 * level, economy, purchase and ad calls reach the same set of fields. A level is opened by a start
 * call and closed by a win, lose or exit call, and the numbers kept for it live in the object
 * between those calls. The services it leans on are held as shared pointers that begin null. The
 * two smaller classes have only static members, so they are called without an instance and without
 * the container.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/vocabulary/game_enums.h"
#include "data/remote/remote_configs.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"
#include "sdk/facade/pivora.h"
#include "services/ads/ads_provider.h"
#include "services/analytics/analytics_provider.h"

namespace tidewind {

// Forward declarations are enough because this header names these types only inside shared
// pointers. Code that looks into them must include their own headers.
class SheetContainer;
class LifeModule;
class RemoteConfigModule;

// The game's analytics and advertisements over the publisher's SDK. Keeps the per-level counters
// that the level-end report needs.
class PivoraProvider : public engine::IInitializable, public IAnalyticsProvider, public IAdsProvider {
public:
    using Interfaces = engine::TypeList<engine::IInitializable, IAnalyticsProvider, IAdsProvider>;

    static constexpr const char* BoosterNames = "[booster_capacity, booster_shuffle, booster_undo]";

    explicit PivoraProvider(engine::IObjectResolver& resolver);

    void Initialize() override;

    void StartGame(int levelNumber, const AnalyticsData& customData) override;
    void WinGame(int levelNumber, const AnalyticsData& customData) override;
    void LoseGame(int levelNumber, const AnalyticsData& customData) override;
    void ExitGame(int currentLevel, const AnalyticsData& customData) override;
    void PauseGame() override;
    void ResumeGame() override;
    void CustomEvent(const std::string& eventName, const AnalyticsData& customData) override;
    void AddItem(const EconomyAddMessage& message) override;
    void ConsumeItem(const EconomyConsumeMessage& message) override;
    // The balances passed here are dropped: the body is empty, so a call changes no field and
    // sends nothing.
    void TrackItems(int, const std::map<Item, PrefInt>&) override {}
    void StartPurchase(const AnalyticsPurchaseEvent& purchase) override;
    void CompletePurchase(const AnalyticsPurchaseEvent& purchase) override;
    void FailPurchase(const AnalyticsPurchaseEvent& purchase) override;
    void UseBooster(BoosterType type) override;
    void UseEgp(const AnalyticsEgpArgs& args) override;
    void SetGameInteractable() override;
    void ShowPrivacy() override;
    void TryToShowAppRater() override;
    bool GetDebuggerAuthorization() override;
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

    // For tests.
    const pivora::GameStartedParameters& LastGameStarted() const { return _gameStartedParameters; }
    // Returns the live list, not a copy. Copy it before a call that may change the counts if the
    // earlier numbers are still needed, and do not keep the reference longer than the provider.
    const std::vector<std::pair<BoosterType, int>>& BoosterUseCount() const { return _boosterUseCount; }

private:
    // The end of a level is described by the won flag and a reason text. The custom data comes as
    // a pointer, unlike in the public calls, so this signature also admits a call without any.
    void FinishGame(int levelNumber, bool won, const char* endReason, const AnalyticsData* customData);
    void ItemTransaction(const EconomyTransaction& transaction, int balance,
                         pivora::TransactionType direction);
    void PurchaseReport(const char* eventName, const AnalyticsPurchaseEvent& purchase);

    void Resolve();

    // Not owned: the constructor receives a reference, so the resolver must stay alive for as long
    // as it is asked for services through this pointer.
    engine::IObjectResolver* _resolver;
    // Null until assigned. Once set, this provider shares ownership and keeps the service alive
    // for its own lifetime.
    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<LifeModule> _lifeModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::shared_ptr<engine::MessageBus> _bus;
    engine::Subscription _toggleDebuggerModeSub;
    // The counters begin at zero with the object. Because the provider can outlive a level, they
    // need a reset between levels to stay per-level numbers.
    int _goldSpent = 0;
    int _reviveCount = 0;
    int _reviveCountRv = 0;
    LevelFunnelConfig _levelFunnelConfig;
    pivora::GameStartedParameters _gameStartedParameters;
    // In booster-sheet order; a map would lose it.
    std::vector<std::pair<BoosterType, int>> _boosterUseCount;
};

// One-shot attribution events (a level reached, the n-th purchase), each at most once per install.
class OmbrixAdjustProvider {
public:
    static void StartGame(int levelNumber);
    static void CompletePurchase(int purchaseCount);
    // Drops the cached sheets; for tests.
    static void ResetCache();

private:
    static void TrackOnce(const std::string& token);
};

// The store page of the rating flow.
class NativeStoreReview {
public:
    // Configuration: the store's web host, and this application's identifier.
    static constexpr const char* StoreHost = "https://store.example.invalid";
    static constexpr const char* ApplicationId = "com.brolune.tidewind";

    static void OpenStorePage();
    // Goes straight to the store page, so a caller gets no answer on whether a review was written.
    static void RequestReview() { OpenStorePage(); }
    static std::string GetStoreUrl(const std::string& appStoreId, const std::string& androidPackageId);
    // The in-app review of the store; this build has no review service, so the request reports it.
    static engine::Task<> RequestAndroidReview();
};

}  // namespace tidewind
