#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "data/sheets/reward_sheets.h"
#include "engine/async/cancellation.h"
#include "engine/tween/tween.h"
#include "liveops/eventviews/event_views.h"
#include "ui/monitors/monitor_base.h"
#include "ui/widgets/scroll_views.h"

namespace tidewind {

class BattlePass;
class ILiveOpsScheduler;
class PurchasingModule;
class SheetContainer;
class Shop;
struct BattlePassSheetRow;

// The pass: the current level's key bar and a recycling list of every level with its free and
// paid rewards; Activate offers the pass for sale.
class BattlePassSubMonitor : public SubMonitorBase, public IRecyclingListSource {
public:
    engine::SpritePtr FreeChestSprite;
    std::vector<engine::SpritePtr> PaidChestSprites;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnDestroy() override;

    using SubMonitorBase::GetObject;
    engine::GameObject* GetObject(int index) override;
    void ReturnObject(engine::Transform* item) override;
    void ProvideData(engine::Transform* item, int index) override;

    // One track of one row; the first tap disarms the button and the model checks again.
    void Claim(StatefulComponent* part, int rowId, bool paid);
    void OpenBuyView();
    void RefreshRows();
    bool IsTutorialRunning() const { return _tutorialRunning; }

private:
    void FillPart(StatefulComponent* part, const BattlePassSheetRow& row, bool paid, bool unlocked);
    void OnPurchased();
    engine::Task<> Tutorial();
    engine::Task<> RewardPopOver(StatefulComponent* part, std::vector<RewardArgs> rewards);

    std::shared_ptr<BattlePass> _model;
    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<Shop> _shop;
    std::shared_ptr<PurchasingModule> _purchasing;
    std::shared_ptr<ILiveOpsScheduler> _scheduler;
    FreshOnCopy<EventInfoPanel> _info;
    FreshOnCopy<engine::MotionGroup> _motions;
    FreshOnCopy<engine::CancellationTokenSource> _destroyed;
    StatefulComponent* _buyView = nullptr;
    engine::Handle<EventRecyclingList> _list;
    const BattlePassSheetRow* _currentLevelData = nullptr;
    int _listenerId = -1;
    bool _tutorialRunning = false;
};

void RegisterBattlePassTypes();

}  // namespace tidewind
