/*
 * Declares the module that gameplay, economy, purchase and live-ops code call to report what
 * happened. Most of its methods share a name with one on IAnalyticsProvider, which talks to the
 * SDK. The module adds what callers don't pass: it keeps the current level, so a level is named
 * once in StartGame and the later win, lose and exit calls go without it.
 * EconomyModule::TrackItems is one caller, and it looks this module up at the moment of the call.
 */
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/bootstrap/installer_base.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "services/analytics/analytics_provider.h"

namespace tidewind {

class SheetContainer;

// The game's single door to analytics. Without a provider every report is dropped.
class AnalyticsModule : public ModuleBase, public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;

    // The resolver is kept as a raw pointer, so it must outlive the module.
    explicit AnalyticsModule(engine::IObjectResolver& resolver);

    void Initialize() override;

    // `levelIndex` is 0-based; the reports carry the 1-based number.
    void StartGame(int levelIndex, const AnalyticsData& customData = {});
    // Takes no level, though the provider's WinGame needs a number, so the module has to supply
    // it.
    void WinGame(const AnalyticsData& customData = {});
    void LoseGame(const AnalyticsData& customData = {});
    void ExitGame(const AnalyticsData& customData = {});
    void CustomEvent(const std::string& eventName, const AnalyticsData& customData = {});
    void AddItem(const EconomyAddMessage& message);
    void ConsumeItem(const EconomyConsumeMessage& message);
    // Receives the economy's own balance map by reference, with no level number, which the
    // provider's version also asks for.
    void TrackItems(const std::map<Item, PrefInt>& items);
    void StartPurchase(const AnalyticsPurchaseEvent& purchase);
    void CompletePurchase(const AnalyticsPurchaseEvent& purchase);
    void FailPurchase(const AnalyticsPurchaseEvent& purchase);
    void UseBooster(BoosterType type);
    void UseEgp(const AnalyticsEgpArgs& args);
    void SetGameInteractable();
    void PauseGame();
    void ResumeGame();
    void ShowPrivacy();
    bool GetDebuggerAuthorization();
    void LiveOpsEventJoined(LiveOps liveOps);
    void LiveOpsImpressions(LiveOps liveOps, LiveOpsImpressionTrigger trigger);
    void LiveOpsMilestoneCompleted(LiveOps liveOps, const LiveOpsMilestoneArgs& args);
    void LiveOpsEventCompleted(LiveOps liveOps, const LiveOpsEventCompletedArgs& args);
    void LiveOpsPurchase(LiveOps liveOps, const std::string& placement);
    void LiveOpsItemTransaction(LiveOps liveOps, const LiveOpsItemTransactionArgs& args);

    // Offers the rating popup after the 15th, the 25th and every 50th won level; true when it opened.
    bool TryToShowAppRater(std::function<void(bool)> rated = {});

    int CurrentLevel() const { return _currentLevel; }

private:
    void SendTrigger(const std::string& eventName);

    engine::IObjectResolver* _resolver;
    std::shared_ptr<IAnalyticsProvider> _provider;
    std::shared_ptr<SheetContainer> _sheetContainer;
    engine::DisposableBag _subscriptions;
    // Reads 0 until a level has been set.
    int _currentLevel = 0;
};

}  // namespace tidewind
