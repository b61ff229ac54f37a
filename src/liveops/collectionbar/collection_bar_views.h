#pragma once
#include <memory>
#include <vector>

#include "core/items/fulfill_payout.h"
#include "core/views/fresh_on_copy.h"
#include "engine/async/cancellation.h"
#include "engine/bus/subscription.h"
#include "engine/tween/tween.h"
#include "liveops/eventviews/event_views.h"
#include "ui/monitors/monitor_base.h"
#include "ui/widgets/scroll_views.h"

namespace tidewind {

class AnalyticsModule;
class CollectionBar;
class EconomyModule;
class FulfillPurchaseHandler;
class ILiveOpsScheduler;
class SheetContainer;
class Shop;
struct CollectionBarSheetRow;
struct CollectionBarUpdateMessage;
struct LevelWinMessage;

// The milestone's reward: one item with its quantity, or the chest for several.
void ShowCollectionBarReward(StatefulComponent* view, const Shop* shop, const engine::SpritePtr& chest,
                             const CollectionBarSheetRow& row);

// The bar's screen: every milestone, the last at the top, and the one in progress. It claims
// nothing: the home widget does.
class CollectionBarSubMonitor : public SubMonitorBase, public IRecyclingListSource {
public:
    engine::SpritePtr ChestSprite;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnDestroy() override;

    using SubMonitorBase::GetObject;
    engine::GameObject* GetObject(int index) override;
    void ReturnObject(engine::Transform* item) override;
    void ProvideData(engine::Transform* item, int index) override;

private:
    std::shared_ptr<CollectionBar> _model;
    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<Shop> _shop;
    std::shared_ptr<ILiveOpsScheduler> _scheduler;
    FreshOnCopy<EventInfoPanel> _info;
    engine::Handle<EventRecyclingList> _list;
    const CollectionBarSheetRow* _currentProgressData = nullptr;
};

// The bar on the home page: wins earn its tokens, and on the next home entry it claims every
// completed milestone, flies the tokens in and fills the bar milestone by milestone.
class CollectionBarHomeElement : public ElementBase, public engine::IInjectable {
public:
    static constexpr float MinSegmentSeconds = 0.4f;
    static constexpr float SegmentSecondsPerFill = 0.85f;
    // How long one segment of the fill runs, from the fill's start to its end (0..1).
    static float SegmentSeconds(float from, float to);

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnActivated() override;
    void OnDestroy() override;

    engine::Task<> OnCollectionBarUpdate(const CollectionBarUpdateMessage& message,
                                         engine::CancellationToken token);
    engine::Task<> HandleFlow();
    void SetupBar();

    bool IsUpdateRequired() const { return _isUpdateRequired; }
    bool IsInClaim() const { return _isInClaim; }
    int CurrentTokenCount() const { return _currentTokenCount; }
    int CurrentTotalReward() const { return _currentTotalReward; }
    const CollectionBarSheetRow* CurrentProgressData() const { return _currentProgressData; }
    // Every segment the last flow played: the milestone, the token count from and to, seconds.
    struct Segment {
        int Id = 0, From = 0, To = 0, Required = 0;
        float Seconds = 0;
    };
    const std::vector<Segment>& PlayedSegments() const { return *_segments; }
    const std::vector<FulfillPayout>& ShownPayouts() const { return *_shown; }

    engine::SpritePtr ChestSprite;

private:
    void OnLevelWin(const LevelWinMessage& message);
    void HandleRewardPayouts();
    void OpenEvent();
    engine::Task<> Run(engine::CancellationToken token);

    std::shared_ptr<CollectionBar> _model;
    std::shared_ptr<ILiveOpsScheduler> _scheduler;
    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<Shop> _shop;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<FulfillPurchaseHandler> _fulfill;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    Monitors* _monitors = nullptr;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
    FreshOnCopy<engine::MotionGroup> _motions;
    FreshOnCopy<engine::CancellationTokenSource> _destroyed;
    FreshOnCopy<std::vector<FulfillPayout>> _fulfillPayouts, _shown;
    FreshOnCopy<std::vector<const CollectionBarSheetRow*>> _claimableProgresses;
    FreshOnCopy<std::vector<Segment>> _segments;
    StatefulComponent* _claimView = nullptr;
    const CollectionBarSheetRow* _currentProgressData = nullptr;
    int _currentTokenCount = 0;
    int _currentTotalReward = 0;
    int _currentMultiplier = 0;
    bool _isUpdateRequired = false;
    bool _isInClaim = false;
};

void RegisterCollectionBarTypes();

}  // namespace tidewind
