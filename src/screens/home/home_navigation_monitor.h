#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "engine/tween/tween.h"
#include "screens/home/swipeable_page_layout.h"
#include "ui/monitors/monitors.h"
#include "ui/widgets/scroll_views.h"

namespace tidewind {

class SheetContainer;
class Areas;

// Pages without behaviour of their own: their content is all template.
class RankingMonitor : public PageMonitorBase {};
class TeamsMonitor : public PageMonitorBase {};
// Stands in for a page whose screen is not in the game: the pager keeps five places.
class EmptyPageMonitor : public PageMonitorBase {};

// Every area, newest first, in a list that keeps only the rows in view.
class AreasMonitor : public PageMonitorBase, public IRecyclingListSource {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;

    // Where the list starts for `total` rows with the current area at sheet position `current`.
    static int FirstItem(int total, int current);
    using RoleAccess<StatefulView>::GetObject;
    engine::GameObject* GetObject(int index) override;
    void ReturnObject(engine::Transform* t) override;
    void ProvideData(engine::Transform* t, int idx) override;
    int TotalCount() const;
    int FirstShownItem() const { return _firstItem; }
    EventRecyclingList* List() const { return _list.Get(); }

private:
    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<Areas> _areas;
    engine::Handle<EventRecyclingList> _list;
    int _firstItem = 0;
};

// The home pager: five pages side by side with a tab bar along the bottom.
class HomeNavigationMonitor : public MonitorBase {
public:
    static constexpr float MaxCanvasWidth = 1242;
    static constexpr float TabMotionSeconds = 0.4f;
    static constexpr float MarkerMotionSeconds = 0.5f;
    static constexpr float SelectedButtonY = 80;
    // The pages in index order, by their screens' type names; the home page is shown first.
    static const std::vector<std::string>& PageNames();
    static constexpr int HomeIndex = 2;

    struct TabSizes {
        float extra = 0, normal = 0, selected = 0, marker = 0;
    };
    static TabSizes ComputeTabSizes(float canvasWidth);

    void Setup() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void Render() override;

    template <class T>
    void TransitionTo(bool motion = true) {
        TransitionToIndex(*_layout ? (*_layout)->IndexOf(_monitors ? _monitors->TryGet<T>() : nullptr) : -1, motion);
    }
    void TransitionToIndex(int idx, bool motion = true);
    void DisableNavigation();
    void RestoreNavigation();
    void SetElementSizes();

    SwipeablePageLayout* Layout() const { return _layout->get(); }
    StatefulComponent* ActiveView() const { return _activeView.Get(); }
    const TabSizes& Sizes() const { return _sizes; }
    StatefulComponent* Tab(int pageIdx) const;

private:
    void OnPageChange(PageMonitorBase* page);
    void ApplySelectedMotion(StatefulComponent* tab, bool selected);
    void ApplySelectionMotion(StatefulComponent* tab);
    engine::MotionGroup& MotionsOf(StatefulComponent* tab);

    engine::Handle<StatefulComponent> _activeView;
    engine::MotionHandle _selectionMotion;
    FreshOnCopy<std::unique_ptr<SwipeablePageLayout>> _layout;
    TabSizes _sizes;
    float _lastWidth = -1;
    // by page index
    std::vector<engine::Handle<StatefulComponent>> _views;
    FreshOnCopy<std::map<const StatefulComponent*, std::unique_ptr<engine::MotionGroup>>> _motionsByView;
};

}  // namespace tidewind
