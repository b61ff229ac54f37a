#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "core/bootstrap/scene_scope_base.h"
#include "core/views/fresh_on_copy.h"
#include "data/remote/remote_configs.h"
#include "engine/di/entry_points.h"
#include "gameplay/outcome/outcome_messages.h"
#include "screens/outcome/gold_counters.h"
#include "services/economy/economy_types.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {
class FulfillPurchaseHandler;
class PurchasingModule;
class AdsModule;
class EconomyModule;
class GameMachine;
class HapticModule;
class LifeModule;
class RemoteConfigModule;
class SceneModule;
class SheetContainer;
namespace engine {
class IObjectResolver;
class MessageBus;
}  // namespace engine

// The screens after a loss; their variants do the work.
class LoseMonitor : public MonitorBase {};
class ReviveMonitor : public MonitorBase {};

// The product the revive screens offer beside the revive.
inline constexpr const char* FailOfferProductId = "com.brolune.tidewind.failoffer";

// The two revive prices: the first revive of a level load costs `Revive` gold, every later
// one in the same load `SecondRevive`. A new level load is a new scene scope.
class RevivePrices {
public:
    void Build(const SheetContainer* sheets);
    // The price of the revive now offered in this scope; remembers the scope.
    const EconomyTransaction& Activate(const SceneScopeBase* scope);
    const EconomyTransaction& Current() const { return _later ? _second : _first; }
    bool IsLater() const { return _later; }

private:
    EconomyTransaction _first, _second;
    engine::Handle<SceneScopeBase> _scope;
    bool _later = false;
};

// The continue pages of the multiple-page revive, in order: the lava quest's, the streak
// tower's when the streak lies past its checkpoint, else the lives page alone.
std::deque<StateRole> BuildContinuePages(bool lavaQuestRun, bool streakPastCheckpoint);

// What the two revive variants share: prices, gold, the revive itself and the fail offer.
class ReviveVariantBase : public MonitorVariantBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    const RevivePrices& Prices() const { return _prices; }

protected:
    void SetUpShared();
    void ActivatePrice();
    // Pays the current price; on success announces the revive and plays on.
    void ReviveForGold(LoseReason reason);
    void Revived(LoseReason reason, bool rewarded);
    void GiveUp();
    // The fail offer: its store price, its purchase, and its payouts granted here while this
    // screen is shown (else by the purchase layer).
    void ShowOfferPrice(StatefulComponent* offer);
    void BuyOffer();
    void ListenForOffer();
    LoseReason CurrentLoseReason() const;
    int CurrentLevel() const;

    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<HapticModule> _hapticModule;
    std::shared_ptr<GameMachine> _machine;
    std::shared_ptr<SheetContainer> _sheets;
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<AdsModule> _adsModule;
    std::shared_ptr<LifeModule> _lifeModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::shared_ptr<engine::MessageBus> _bus;
    std::shared_ptr<PurchasingModule> _purchasingModule;
    std::shared_ptr<FulfillPurchaseHandler> _fulfillPurchaseHandler;
    FreshOnCopy<GoldCounters> _gold;
    RevivePrices _prices;
};

// The revive screen with a reason page and continue pages.
class ReviveMultiplePageVariant : public ReviveVariantBase {
public:
    void Setup() override;
    void OnActivated() override;

    LoseReason LoseReasonShown() const { return _loseReason; }
    const std::deque<StateRole>& PageQueue() const { return _pages; }
    std::optional<StateRole> FirstPage() const { return _firstPage; }
    bool OffersRewarded() const;

private:
    void OnGiveUpReason();
    void OnCloseContinue();
    void OnRewarded();
    void ShowPage(StateRole page);

    StatefulComponent* _reason = nullptr;
    StatefulComponent* _continue = nullptr;
    StatefulComponent* _offer = nullptr;
    LoseReason _loseReason = LoseReason::ConveyorFull;
    RewardedAdsConfig _rewardedAdsConfig;
    std::optional<StateRole> _firstPage;
    std::deque<StateRole> _pages;
};

// The one-page revive: revive for gold, the fail offer, give up, hearts.
class ReviveSinglePageVariant : public ReviveVariantBase {
public:
    void Setup() override;
    void OnActivated() override;
};

// The lose screen with hearts and the time to the next life.
class LoseLifeVariant : public MonitorVariantBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnActivated() override;

    // "12m 5s", or " 5s" with no minutes left.
    static std::string NextLifeText(int totalSeconds);

private:
    void OnContinue();

    std::shared_ptr<GameMachine> _machine;
    std::shared_ptr<AdsModule> _adsModule;
    std::shared_ptr<LifeModule> _lifeModule;
};

// The lose screen with the level and the reward that was missed.
class LosePopupVariant : public MonitorVariantBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;

private:
    void OnTryAgain();

    std::shared_ptr<GameMachine> _machine;
    std::shared_ptr<AdsModule> _adsModule;
    std::shared_ptr<LifeModule> _lifeModule;
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<SheetContainer> _sheets;
};

// Fills the heart container: `lives` full of `max`, the last `spending` of them about to go.
void RefreshHearts(StatefulComponent* view, int lives, int max, int spending);

}  // namespace tidewind
