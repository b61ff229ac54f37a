/*
 * Runs the home pager's tab bar and the page that lists the areas. Setup fills a tab array and the
 * pager in the same page order, so one index serves both. A tab tap goes through TransitionToIndex
 * to the pager, whose listener OnPageChange then animates the old tab, the new tab and the marker.
 * Sizes come from the canvas width and are recomputed when Render sees it change. AreasMonitor is
 * independent of this: it serves cells to a recycling list that shows the last area first.
 */
#include "screens/home/home_navigation_monitor.h"

#include <algorithm>

#include "core/extensions/motion_extensions.h"
#include "core/prefs/prefs.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitor_lookup.h"

namespace tidewind {
namespace {

// The tabs in registration order, each with the index of its page.
struct TabOf {
    InnerComponentRole role;
    int page;
};
// The page numbers must match the positions in PageNames: Home is 2 because HomeMonitor stands
// third there. The order of the rows themselves affects nothing but the order of setup.
constexpr TabOf kTabs[] = {{InnerComponentRole::Home, 2},
                           {InnerComponentRole::Shop, 0},
                           {InnerComponentRole::Ranking, 1},
                           {InnerComponentRole::Teams, 3},
                           {InnerComponentRole::Areas, 4}};

engine::RectTransform* RectOf(engine::Component* c) {
    return c ? dynamic_cast<engine::RectTransform*>(c->transform()) : nullptr;
}

// The transform of a text part, whichever widget draws it.
engine::Transform* LabelOf(StatefulComponent* view, TextRole role) {
    auto* label = StatefulComponentExtensions::GetText(view, role);
    if (!label) return nullptr;
    // The styled text is preferred and the plain one is the fallback. A label with neither gives
    // null, and the callers then skip the name.
    engine::Component* c = label->StyledText.Get();
    if (!c) c = label->Text.Get();
    return c ? c->transform() : nullptr;
}

void SetWidth(engine::RectTransform* rect, float width) {
    // The height is passed back unchanged, so width changes never disturb it. A null rectangle is
    // accepted, which lets callers pass RectOf results directly.
    if (rect) rect->SetSizeDelta({width, rect->sizeDelta().y});
}

}  // namespace

const std::vector<std::string>& HomeNavigationMonitor::PageNames() {
    // The position in this list is the page index used by the pager, by kTabs and by the home
    // page's Shop button, which asks for index 0. Reordering it means changing those as well.
    static const std::vector<std::string> names{"ShopMonitor", "RankingMonitor", "HomeMonitor", "TeamsMonitor",
                                                "AreasMonitor"};
    return names;
}

HomeNavigationMonitor::TabSizes HomeNavigationMonitor::ComputeTabSizes(float canvasWidth) {
    TabSizes s;
    float w = std::min(canvasWidth, MaxCanvasWidth);
    // The selected tab is wider by a third of an equal share, and the rest is split so that the
    // five still fill the bar. For w = 900: extra is 60, normal (900 - 60) / 5 = 168, selected
    // 228, and 4 * 168 + 228 = 900.
    s.extra = w / 5 / 3;
    s.normal = (w - s.extra) / 5;
    s.selected = s.normal + s.extra;
    s.marker = s.selected + 100;
    return s;
}

StatefulComponent* HomeNavigationMonitor::Tab(int pageIdx) const {
    // An index outside the bar gives null instead of a bad access.
    if (pageIdx < 0 || pageIdx >= static_cast<int>(_views.size())) return nullptr;
    return _views[static_cast<size_t>(pageIdx)].Get();
}

void HomeNavigationMonitor::SetElementSizes() {
    // Without a canvas or rectangle the old sizes and _lastWidth stay, so Render can try again
    // once a width is known.
    if (!GetCanvas() || !UiRect()) return;
    _lastWidth = UiRect()->rect().width;
    _sizes = ComputeTabSizes(_lastWidth);
    auto* marker = GetImage(ImageRole::Selection);
    auto* markerRect = marker ? marker->rectTransform() : nullptr;
    SetWidth(markerRect, _sizes.marker);
    auto* selected = _activeView.Get();
    // The marker moves sideways only; its own height is kept. With no tab selected yet it stays
    // where it is.
    if (selected && markerRect) {
        if (auto* r = RectOf(selected))
            markerRect->SetAnchoredPosition({r->anchoredPosition().x, markerRect->anchoredPosition().y});
    }
    for (auto& v : _views)
        if (auto* tab = v.Get()) SetWidth(RectOf(tab), tab == selected ? _sizes.selected : _sizes.normal);
}

void HomeNavigationMonitor::Setup() {
    MonitorBase::Setup();
    // On the first Setup _views is still empty here, so this call computes the sizes but reaches
    // no tab. The loop below therefore sets the tab widths itself.
    SetElementSizes();
    // One place per page, filled by page index. A tab missing from the screen leaves a null
    // handle, so the other indices do not shift.
    _views.assign(PageNames().size(), engine::Handle<StatefulComponent>());
    for (const auto& t : kTabs) {
        auto* tab = GetInnerComponent(t.role);
        if (!tab) continue;
        _views[static_cast<size_t>(t.page)] = tab;
        SetWidth(RectOf(tab), _sizes.normal);
        int page = t.page;
        StatefulComponentExtensions::SetButtonListener(tab, ButtonRole::Select,
                                                       [this, page] { TransitionToIndex(page); });
        // Names start at scale zero, as for an unselected tab; ApplySelectedMotion grows the name
        // when its tab is chosen.
        if (auto* label = LabelOf(tab, TextRole::Name)) label->SetLocalScale({0, 0, 0});
    }
    *_layout = std::make_unique<SwipeablePageLayout>(_monitors);
    // Pages are added in index order, and a place is filled even if no page was found, since the
    // pager's index must stay equal to the tab's.
    for (const auto& name : PageNames()) {
        auto* page = _monitors ? dynamic_cast<PageMonitorBase*>(FindMonitorByName(*_monitors, name)) : nullptr;
        // a page whose screen is not in the game shows as an empty page in its place
        if (!page && _monitors)
            page = dynamic_cast<PageMonitorBase*>(FindMonitorByName(*_monitors, "EmptyPageMonitor"));
        (*_layout)->AddPage(page);
    }
    (*_layout)->AddListener([this](PageMonitorBase* page) { OnPageChange(page); });
}

void HomeNavigationMonitor::Render() {
    MonitorBase::Render();
    // An exact comparison is enough: _lastWidth was copied from this same rectangle, so the two
    // differ only once the width has really changed.
    if (UiRect() && UiRect()->rect().width != _lastWidth) SetElementSizes();
    // once its slide is over the marker stays under the selected tab while the bar lays out
    auto* tab = RectOf(_activeView.Get());
    auto* marker = GetImage(ImageRole::Selection);
    // While the slide is running it owns the marker's position; writing here as well would cut the
    // motion short.
    if (tab && marker && !_selectionMotion.IsActive())
        if (auto* m = marker->rectTransform()) m->SetAnchoredPosition({tab->anchoredPosition().x, m->anchoredPosition().y});
}

void HomeNavigationMonitor::OnActivated() {
    MonitorBase::OnActivated();
    auto* layout = Layout();
    if (!layout) return;
    layout->Activate();
    for (int i = 0; i < layout->PageCount(); ++i) {
        auto* page = layout->Page(i);
        // the empty page may fill more than one place; it is shown once
        if (page && layout->IndexOf(page) == i && _monitors)
            _monitors->Additive(typeid(*page), &NoTransition::Instance, false);
    }
    engine::Handle<HomeNavigationMonitor> self(this);
    // The handle is a parameter, not a capture. The lambda object is gone once this statement ends
    // while the coroutine still waits, and its parameters are copied into the coroutine's frame,
    // whereas captures would die with the lambda.
    [](engine::Handle<HomeNavigationMonitor> self) -> engine::Task<> {
        co_await engine::NextFrame();
        // During the frame of waiting the bar may have been destroyed or hidden; in either case
        // the jump to the home page is dropped.
        if (auto* s = self.Get(); s && s->gameObject()->activeInHierarchy()) s->TransitionToIndex(HomeIndex, false);
    }(self)
                                                          .Forget();
}

void HomeNavigationMonitor::OnDeactivated() {
    MonitorBase::OnDeactivated();
    if (auto* layout = Layout()) layout->Deactivate();
    _activeView = nullptr;
}

void HomeNavigationMonitor::DisableNavigation() {
    if (auto* layout = Layout()) layout->DisableInput();
}

void HomeNavigationMonitor::RestoreNavigation() {
    if (auto* layout = Layout()) layout->EnableInput();
}

void HomeNavigationMonitor::TransitionToIndex(int idx, bool motion) {
    auto* layout = Layout();
    // A move the pager refuses ends here, before a tab or the marker has changed.
    if (!layout || !layout->CanTransitionTo(idx)) return;
    layout->TransitionTo(idx);
    // With motion the call is done: the pager and the tweens started by OnPageChange run on by
    // themselves.
    if (motion) return;
    // the pager, the tabs and the marker jump to their end in this frame
    layout->CompleteMotion();
    // This covers the tab that shrinks as well as the one that grows, because both widths decide
    // where the tabs stand after the rebuild.
    for (auto& [view, group] : *_motionsByView)
        if (group) group->Complete();
    // the tabs take their final places before the marker goes under the selected one
    if (auto* tab = _activeView.Get())
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(dynamic_cast<engine::RectTransform*>(tab->transform()->parent()));
    _selectionMotion.Complete();
}

engine::MotionGroup& HomeNavigationMonitor::MotionsOf(StatefulComponent* tab) {
    auto& group = (*_motionsByView)[tab];
    // Groups are made on first use and then kept per tab. They sit behind a pointer, so the
    // returned reference stays valid when the map grows.
    if (!group) group = std::make_unique<engine::MotionGroup>();
    return *group;
}

void HomeNavigationMonitor::OnPageChange(PageMonitorBase* page) {
    auto* layout = Layout();
    StatefulComponent* tab = layout ? Tab(layout->IndexOf(page)) : nullptr;
    // the empty page: the tab of the place the pager moved to
    if (layout && layout->CurrentIdx() >= 0) tab = Tab(layout->CurrentIdx());
    auto* previous = _activeView.Get();
    ApplySelectedMotion(tab, true);
    // If the same tab is reported again it must not be shrunk: both calls use the same motion
    // group, so the second would cancel the growth just started.
    if (previous != tab) ApplySelectedMotion(previous, false);
    ApplySelectionMotion(tab);
    _activeView = tab;
}

void HomeNavigationMonitor::ApplySelectedMotion(StatefulComponent* tab, bool selected) {
    if (!tab) return;
    auto& group = MotionsOf(tab);
    // The running tweens stop first, so two never write the same property. The new ones start from
    // the current width, height and scale, so a quick change of tabs continues without a jump.
    group.Cancel();
    auto ease = engine::Ease::InOutBack;
    // Unscaled time keeps the bar moving even while game time is slowed or paused.
    auto clock = engine::TweenClock::Unscaled;
    if (auto* rect = RectOf(tab)) {
        // The tween can outlive the tab's objects, so it holds a handle, and SetWidth ignores a
        // null result.
        engine::Handle<engine::RectTransform> target(rect);
        group.Add(engine::Tween::Create(rect->sizeDelta().x, selected ? _sizes.selected : _sizes.normal,
                                        TabMotionSeconds)
                      .WithEase(ease)
                      .WithClock(clock)
                      .Bind([target](float w) { SetWidth(target.Get(), w); }));
    }
    if (auto* button = StatefulComponentExtensions::GetButton(tab, ButtonRole::Select)) {
        if (auto* rect = RectOf(button)) {
            engine::Handle<engine::RectTransform> target(rect);
            // The button is raised to SelectedButtonY on the selected tab and returns to 0
            // otherwise; x is read back at each step and left unchanged.
            group.Add(engine::Tween::Create(rect->anchoredPosition().y, selected ? SelectedButtonY : 0.0f,
                                            TabMotionSeconds)
                          .WithEase(ease)
                          .WithClock(clock)
                          .Bind([target](float y) {
                              if (auto* t = target.Get()) t->SetAnchoredPosition({t->anchoredPosition().x, y});
                          }));
        }
    }
    if (auto* t = LabelOf(tab, TextRole::Name)) {
        engine::Vector3 to = selected ? engine::Vector3{1, 1, 1} : engine::Vector3{0, 0, 0};
        auto builder = engine::Tween::Create(t->localScale(), to, TabMotionSeconds);
        builder.WithEase(ease).WithClock(clock);
        // InOutBack swings past its end values, so a name shrinking to 0 would dip below it and
        // appear mirrored. The binder used here keeps the scale from going negative.
        group.Add(Extensions::BindToLocalScaleNonNegative(builder, t));
    }
}

void HomeNavigationMonitor::ApplySelectionMotion(StatefulComponent* tab) {
    if (!tab) return;
    _selectionMotion.Cancel();
    auto* marker = GetImage(ImageRole::Selection);
    auto* markerRect = marker ? marker->rectTransform() : nullptr;
    auto* tabRect = RectOf(tab);
    if (!markerRect || !tabRect) return;
    // The tab is followed live, not aimed at once: its x still changes while the tab widths are
    // animating.
    engine::Handle<engine::RectTransform> m(markerRect), t(tabRect);
    // each step closes the remaining gap by the eased share, so the overshoot never shows
    _selectionMotion = engine::Tween::Create(0.0f, 1.0f, MarkerMotionSeconds)
                           .WithEase(engine::Ease::OutBack)
                           .WithClock(engine::TweenClock::Unscaled)
                           .Bind([m, t](float v) {
                               auto* mr = m.Get();
                               auto* tr = t.Get();
                               if (!mr || !tr) return;
                               float x = mr->anchoredPosition().x;
                               // With a gap of 100, a step at v = 0.5 moves 50, and one at v = 0.8
                               // closes 80% of the remaining 50, leaving 10. OutBack rises above 1
                               // on its way; clamped to 1, such a step lands exactly on the tab.
                               float k = std::clamp(v, 0.0f, 1.0f);
                               mr->SetAnchoredPosition({x + k * (tr->anchoredPosition().x - x), mr->anchoredPosition().y});
                           });
}

void AreasMonitor::Inject(engine::IObjectResolver& resolver) {
    PageMonitorBase::Inject(resolver);
    _sheetContainer = resolver.TryResolve<SheetContainer>();
    _areas = resolver.TryResolve<Areas>();
}

int AreasMonitor::TotalCount() const {
    // Without the sheet the count is 0, which gives an empty list and makes FirstItem return 0.
    return _sheetContainer && _sheetContainer->Areas ? static_cast<int>(_sheetContainer->Areas->Count()) : 0;
}

int AreasMonitor::FirstItem(int total, int current) {
    // Items run from the last area down, so area index current sits at item total - 1 - current,
    // and the list starts one item before it. With 10 areas and current 3 that is item 5, just
    // ahead of the current area at 6. For the last area, 10 - 11 = -1 is clamped to 0.
    return std::clamp(total - (current + 2), 0, total);
}

void AreasMonitor::Setup() {
    PageMonitorBase::Setup();
    // The list gets this page as the source of its cells and the count as it is now; without a
    // list the page stays empty and a warning is logged.
    if (auto* scroll = GetObject(ObjectRole::Scroll)) _list = scroll->GetComponent<EventRecyclingList>();
    if (auto* list = _list.Get())
        list->Initialize(this, TotalCount());
    else
        engine::Log::Warning("[AreasMonitor] No scroll list on its Scroll object");
}

void AreasMonitor::OnActivated() {
    PageMonitorBase::OnActivated();
    int current = 0;
    if (_sheetContainer && _sheetContainer->Areas)
        if (auto* row = _sheetContainer->Areas->GetCurrentArea()) current = row->Index;
    // Worked out on each activation, so the list opens near the current area even if the player
    // has advanced since the last visit.
    _firstItem = FirstItem(TotalCount(), current);
    if (auto* list = _list.Get()) list->RefillCells(_firstItem);
}

engine::GameObject* AreasMonitor::GetObject(int) {
    // The index is not used, as the cells are alike until ProvideData fills them. Without a
    // container the result is null.
    auto* list = GetContainer(ContainerRole::Item);
    auto* view = list ? list->AddStatefulComponent() : nullptr;
    return view ? view->gameObject() : nullptr;
}

void AreasMonitor::ReturnObject(engine::Transform* t) {
    auto* list = GetContainer(ContainerRole::Item);
    auto* scroll = GetObject(ObjectRole::Scroll);
    if (!t) return;
    // The cell leaves its present parent before the container that created it in GetObject takes
    // it back. Each of the two steps is skipped if its object is missing.
    if (scroll) t->SetParent(scroll->transform(), false);
    if (list) list->Remove(t->gameObject(), false);
}

void AreasMonitor::ProvideData(engine::Transform* t, int idx) {
    auto* view = t ? t->gameObject()->GetComponent<StatefulComponent>() : nullptr;
    if (!view || !_sheetContainer || !_sheetContainer->Areas) return;
    int count = TotalCount();
    // Rows are looked up counting from 1 and the backgrounds from 0, both in reverse. With 10
    // areas, item 0 asks for row 10 and picture 9, and item 9 for row 1 and picture 0.
    const auto* row = _sheetContainer->Areas->Find(count - idx);
    if (!row) return;
    int i = count - 1 - idx;
    StatefulComponentExtensions::SetFormattedText(view, TextRole::UnlockLevel, {std::to_string(row->UnlockLevel)});
    StatefulComponentExtensions::SetText(view, TextRole::Name, Extensions::ToLocalizedName(row->Type));
    if (_areas && i >= 0 && i < static_cast<int>(_areas->Backgrounds.size()))
        StatefulComponentExtensions::SetImage(view, ImageRole::Area, _areas->Backgrounds[static_cast<size_t>(i)]);
    // Compares the level to be played next, the stored one plus 1. An area unlocking at 20 is
    // locked at stored level 18, as 19 < 20, and open from 19 on.
    StatefulComponentExtensions::SetState(view, Prefs::Level.Value() + 1 < row->UnlockLevel ? StateRole::Lock
                                                                                            : StateRole::Unlock);
}

}  // namespace tidewind
