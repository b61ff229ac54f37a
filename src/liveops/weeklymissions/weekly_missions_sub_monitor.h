#pragma once
#include <map>
#include <memory>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "data/sheets/reward_sheets.h"
#include "engine/async/cancellation.h"
#include "engine/math/math.h"
#include "engine/tween/tween.h"
#include "liveops/eventviews/event_views.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

class ILiveOpsScheduler;
class SheetContainer;
class Shop;
class WeeklyMissions;
class WeeklyMissionsData;

// The week's screen: day tabs, the missions of the chosen day with their claims, the block
// bar with its threshold markers, and the gift box a reached threshold opens.
class WeeklyMissionsSubMonitor : public SubMonitorBase {
public:
    static constexpr float BarSeconds = 0.25f;

    // Positions of the mission elements and day tabs by index; marker icons and the gift colour
    // each marker icon gives (by sprite position in ProgressSprites).
    std::vector<engine::Vector2> ItemPoints, DayPoints;
    std::vector<engine::SpritePtr> ProgressSprites;
    std::vector<StateRole> ColorStateByProgressSprite;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnDestroy() override;

    int SelectedDay() const { return _selectedDay; }
    void ShowMissions(int day);
    // The claim of the shown day's mission at the index; a second tap of one element pays nothing.
    void ClaimMission(int index);
    // Opens the gift shown by the gift flow.
    void OnOpenClicked();
    bool IsGiftFlowRunning() const { return _giftFlows > 0; }

private:
    void FillMarkers();
    void FillTabs();
    void RefreshTabs();
    void ShowBlocks(bool motion);
    engine::Task<> GiftFlow();
    engine::Task<> PresentGift(const std::vector<RewardArgs>& rewards, int id);

    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<Shop> _shop;
    std::shared_ptr<WeeklyMissionsData> _data;
    std::shared_ptr<WeeklyMissions> _model;
    std::shared_ptr<ILiveOpsScheduler> _scheduler;
    FreshOnCopy<EventInfoPanel> _info;
    FreshOnCopy<engine::MotionGroup> _motions;
    FreshOnCopy<engine::CancellationTokenSource> _destroyed;
    FreshOnCopy<std::map<int, engine::Handle<StatefulComponent>>> _markers;
    StatefulComponent* _gift = nullptr;
    engine::Vector3 _giftHome;
    int _selectedDay = 0;
    int _giftFlows = 0;
    bool _openClicked = false;
};

void RegisterWeeklyMissionsTypes();

}  // namespace tidewind
