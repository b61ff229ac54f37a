#pragma once
#include <map>
#include <memory>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "engine/async/cancellation.h"
#include "engine/tween/tween.h"
#include "liveops/eventviews/event_views.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

class EventScrollView;
class ILiveOpsScheduler;
class LiveOpsMonitor;
class Payouts;
class SheetContainer;
class Shop;
class StreakTower;
struct StreakTowerSheetStage;

// The tower: stages with their steps and chests, the player on the step last shown,
// climbing or falling to the streak now, and the chest of a stage the model has just opened.
class StreakTowerSubMonitor : public SubMonitorBase {
public:
    static constexpr float StepHeight = 110;
    static constexpr float LabelHeight = 150;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnDestroy() override;

    void SetClaimableStage(const StreakTowerSheetStage* stage) { _claimableStage = stage; }
    bool IsAnimating() const { return _animating; }
    // The content height within the tower where the step stands.
    float StepY(int step) const;
    void ShowChestPreview(const StreakTowerSheetStage& stage);
    // The element of the stage with the id, or none.
    StatefulComponent* StageView(int id) const;

private:
    void BuildStages();
    engine::Task<> UpdatePlayer();
    engine::Task<> ChestClaimMotion();
    void RaiseLabels();
    void PlaceBackground();
    // Only the stages near the view are switched on: a tall tower costs a frame what shows of it.
    void ShowStagesNearView();
    float ContentOffsetFor(int step) const;

    // A stage's element and label (the label lives in the layer above the tower), with the
    // stretch of the tower they stand on, from the tower's bottom.
    struct StageSpan {
        engine::Handle<StatefulComponent> element;
        engine::Handle<engine::Transform> label;
        float bottom = 0, top = 0;
    };

    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<StreakTower> _model;
    std::shared_ptr<Shop> _shop;
    std::shared_ptr<Payouts> _payouts;
    std::shared_ptr<ILiveOpsScheduler> _scheduler;
    FreshOnCopy<EventInfoPanel> _info;
    FreshOnCopy<engine::MotionGroup> _motions;
    FreshOnCopy<engine::CancellationTokenSource> _destroyed;
    FreshOnCopy<std::map<int, engine::Handle<StatefulComponent>>> _stageViews;
    FreshOnCopy<std::map<int, float>> _stepY;
    FreshOnCopy<std::vector<StageSpan>> _spans;
    engine::Handle<engine::RectTransform> _player, _content, _background;
    engine::Handle<EventScrollView> _scroll;
    const StreakTowerSheetStage* _claimableStage = nullptr;
    bool _animating = false;
};

void RegisterStreakTowerTypes();

}  // namespace tidewind
