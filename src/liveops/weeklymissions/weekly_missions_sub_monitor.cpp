/*
 * Shows a week of missions day by day, pays a claimed one and then presents any gifts the model
 * hands over. Setup builds the markers and tabs first, because ShowMissions ends by refreshing the
 * tabs. A tap on a mission's button goes to ClaimMission, which asks the model, moves the bar and
 * starts GiftFlow. That coroutine runs PresentGift for one gift after another, each waiting until
 * OnOpenClicked sets a flag. OnDestroy cancels the token and the motion group that the
 * presentation uses.
 */
#include "liveops/weeklymissions/weekly_missions_sub_monitor.h"

#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_assets.h"
#include "liveops/eventviews/gift_flight.h"
#include "liveops/weeklymissions/weekly_missions.h"
#include "services/views/live_ops_scheduler.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/effects/ui_motion_extensions.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;
namespace {

engine::Task<> Wait(float seconds, engine::CancellationToken token) {
    return engine::Delay(seconds, engine::DelayType::UnscaledDeltaTime, engine::PlayerLoopTiming::Update,
                         token);
}

void Place(StatefulComponent* view, engine::Vector2 at) {
    if (auto* rect = view ? dynamic_cast<engine::RectTransform*>(view->transform()) : nullptr)
        rect->SetAnchoredPosition(at);
}

}  // namespace

// TryResolve may leave a pointer empty, so the methods below check for the sheets, the model and
// the data and leave out what they cannot fill.
void WeeklyMissionsSubMonitor::Inject(engine::IObjectResolver& resolver) {
    SubMonitorBase::Inject(resolver);
    _sheetContainer = resolver.TryResolve<SheetContainer>();
    _shop = resolver.TryResolve<Shop>();
    _data = resolver.TryResolve<WeeklyMissionsData>();
    _model = resolver.TryResolve<WeeklyMissions>();
    _scheduler = resolver.TryResolve<ILiveOpsScheduler>();
}

void WeeklyMissionsSubMonitor::Setup() {
    SubMonitorBase::Setup();
    _gift = GetInnerComponent(InnerComponentRole::Gift);
    // Taken once, before a flight moves the gift; PresentGift hands this position to each flight
    // as the gift's home.
    if (_gift) _giftHome = _gift->transform()->localPosition();
    if (_gift && !_gift->GetComponent<GiftBoxElement>())
        engine::Log::Warning("[WeeklyMissions] The gift view has no gift box: a gift is shown unopened.");
    _info->Bind(View());
    SetState(StateRole::Reset);
    // a shown gift closes with the screen's claim button
    SetButtonListener(ButtonRole::Claim, [this] { SetState(StateRole::Reset); });
    SetButtonListener(ButtonRole::Open, [this] { OnOpenClicked(); });
    FillMarkers();
    FillTabs();
    ShowMissions(_model ? _model->GetCurrentDay() : 1);
    ShowBlocks(false);
}

void WeeklyMissionsSubMonitor::Render() {
    SubMonitorBase::Render();
    SetText(TextRole::Time,
            EventViews::TimeLeft(_sheetContainer.get(), _scheduler.get(), LiveOps::WeeklyMissions));
}

void WeeklyMissionsSubMonitor::OnDestroy() {
    _destroyed->Cancel();
    _motions->Cancel();
    _info->Close();
}

void WeeklyMissionsSubMonitor::FillMarkers() {
    auto* container = GetContainer(ContainerRole::Progress);
    auto* thresholds = _sheetContainer ? _sheetContainer->WeeklyMissionProgress.get() : nullptr;
    if (!container || !thresholds || !_model) return;
    container->Clear();
    _markers->clear();
    float width = container->UiRect() ? container->UiRect()->rect().width : 0;
    // A float, so the division below is not cut to a whole number: a threshold of 30 blocks out of
    // 120 on a bar 400 wide gives 30 / 120 * 400 = 100. A total of 0 skips the division and places
    // the markers at 0.
    float total = static_cast<float>(_model->GetTotalRequiredBlockCount());
    int i = 0;
    for (const auto& row : *thresholds) {
        auto* marker = container->AddStatefulComponent();
        if (!marker) break;
        Place(marker, {total > 0 ? row.RequiredBlockCount / total * width : 0, 0});
        // The icons repeat when there are more thresholds than sprites: with 3 sprites, the marker
        // at i = 3 takes sprite 0 again. The emptiness check also keeps the modulo from dividing
        // by zero.
        if (!ProgressSprites.empty())
            Ext::SetImage(marker, ImageRole::Icon, ProgressSprites[i % ProgressSprites.size()]);
        Ext::SetState(marker, row.Fulfill.Value() ? StateRole::Complete : StateRole::Uncomplete);
        (*_markers)[row.Id] = marker;
        ++i;
    }
    if (total <= 0)
        engine::Log::Warning("[WeeklyMissions] The block bar has no length; the markers stand at its start.");
}

void WeeklyMissionsSubMonitor::FillTabs() {
    auto* container = GetContainer(ContainerRole::Day);
    auto* days = _sheetContainer ? _sheetContainer->WeeklyMissions.get() : nullptr;
    if (!container || !days) return;
    container->Clear();
    for (int d = 1; d <= days->Count(); ++d) {
        auto* tab = container->AddStatefulComponent();
        if (!tab) break;
        // Days count from 1 and points from 0, so day 3 takes DayPoints[2]. A day without a point
        // keeps the position its new tab came with.
        if (d - 1 < static_cast<int>(DayPoints.size())) Place(tab, DayPoints[d - 1]);
        Ext::SetFormattedText(tab, TextRole::Name, {std::to_string(d)});
        Ext::SetButtonListener(tab, ButtonRole::Select, [this, d] { ShowMissions(d); });
    }
}

void WeeklyMissionsSubMonitor::RefreshTabs() {
    auto* container = GetContainer(ContainerRole::Day);
    if (!container) return;
    int current = _model ? _model->GetCurrentDay() : 0;
    auto* root = container->Root();
    int count = 0;
    std::vector<StatefulComponent*> tabs;
    for (auto* child : root ? root->children() : std::vector<engine::Transform*>{})
        if (child->gameObject()->activeSelf())
            if (auto* tab = child->GetComponent<StatefulComponent>()) tabs.push_back(tab);
    count = static_cast<int>(tabs.size());
    for (int i = 0; i < count; ++i) {
        auto* tab = tabs[i];
        // With current day 3, the tabs at i = 0, 1 and 2 unlock and the rest lock; without a
        // model, current is 0 and they all lock. The other states are set afterwards, on top of
        // this one, and a single tab gets both First and Last.
        Ext::SetState(tab, i < current ? StateRole::Unlock : StateRole::Lock);
        if (i + 1 == _selectedDay) Ext::SetState(tab, StateRole::Selected);
        if (i == 0) Ext::SetState(tab, StateRole::First);
        if (i == count - 1) Ext::SetState(tab, StateRole::Last);
    }
}

void WeeklyMissionsSubMonitor::ShowMissions(int day) {
    // The same day is not built twice, so a claim does not refresh the list through here;
    // ClaimMission changes its element itself.
    if (day == _selectedDay) return;
    auto* days = _sheetContainer ? _sheetContainer->WeeklyMissions.get() : nullptr;
    const auto* row = days ? days->Find(day) : nullptr;
    // Set even when the day has no row: the list is then empty, but RefreshTabs still marks the
    // chosen tab.
    _selectedDay = day;
    auto* container = GetContainer(ContainerRole::Item);
    if (container) container->Clear();
    if (row && container && _model) {
        int current = _model->GetCurrentDay();
        for (int idx = 0; idx < static_cast<int>(row->Elements.size()); ++idx) {
            const auto& mission = row->Elements[idx];
            auto* element = container->AddStatefulComponent();
            if (!element) break;
            if (idx < static_cast<int>(ItemPoints.size())) Place(element, ItemPoints[idx]);
            if (_data) {
                auto it = _data->Sprites.find(mission.MissionParse.Type);
                if (it != _data->Sprites.end()) Ext::SetImage(element, ImageRole::Icon, it->second);
            }
            Ext::SetText(
                element, TextRole::Desc,
                Extensions::ToDescription({mission.MissionParse.Type, mission.MissionParse.Quantity}));
            int quantity = mission.MissionParse.Quantity;
            // Progress past the goal is capped, so 14 of 10 shows as 10/10.
            int q = std::min(_model->GetQuantityOf(mission.MissionParse.Type), quantity);
            Ext::SetText(element, TextRole::Quantity, std::to_string(q) + "/" + std::to_string(quantity));
            EventViews::SetFill(Ext::GetImage(element, ImageRole::Fill),
                                EventViews::Fill(q, quantity, "A mission's quantity"));
            bool complete = _model->IsCompleted(mission);
            Ext::SetState(element, !complete               ? StateRole::Active
                                   : mission.Claim.Value() ? StateRole::Completed
                                                           : StateRole::Claim);
            if (auto* button = Ext::GetButton(element, ButtonRole::Claim)) {
                // Listeners are cleared first so that a tap makes one claim. The button is armed
                // only for a complete, unclaimed mission on a day already reached.
                button->onClick.RemoveAllListeners();
                button->interactable = complete && !mission.Claim.Value() && day <= current;
                if (button->interactable) button->onClick.AddListener([this, idx] { ClaimMission(idx); });
            }
            if (auto* rewards = Ext::GetContainer(element, ContainerRole::Item);
                rewards && rewards->Container.Get()) {
                auto* list = rewards->Container.Get();
                list->Clear();
                for (const auto& reward : mission.RewardsParse)
                    EventViews::ShowReward(list->AddStatefulComponent(), _shop.get(), reward.Type,
                                           reward.Quantity);
            }
            // Comes last so that a later day's element ends up locked, whatever state its progress
            // chose above.
            if (day > current) Ext::SetState(element, StateRole::Lock);
        }
    }
    RefreshTabs();
}

void WeeklyMissionsSubMonitor::ClaimMission(int index) {
    auto* container = GetContainer(ContainerRole::Item);
    StatefulComponent* element = nullptr;
    if (auto* root = container ? container->Root() : nullptr) {
        int i = 0;
        // The counter moves only on active children, because the test after && is skipped for the
        // others: index 2 means the third active child, matching the idx given when the list was
        // built.
        for (auto* child : root->children())
            if (child->gameObject()->activeSelf() && i++ == index)
                element = child->GetComponent<StatefulComponent>();
    }
    // the first tap disarms the button; the model checks again, so no mission pays twice
    if (auto* button = element ? Ext::GetButton(element, ButtonRole::Claim) : nullptr)
        button->interactable = false;
    if (!_model || !_model->Claim(_selectedDay, index)) return;
    if (element) Ext::SetState(element, StateRole::Completed);
    ShowBlocks(true);
    GiftFlow().Forget();
}

void WeeklyMissionsSubMonitor::ShowBlocks(bool motion) {
    if (!_model) return;
    SetText(TextRole::Progress, std::to_string(_model->BlockCount()));
    auto* image = GetImage(ImageRole::Progress);
    auto* rect = image ? image->rectTransform() : nullptr;
    if (!rect) return;
    float to = _model->GetProgress01();
    if (!motion) {
        EventViews::SetFill(image, to);
        return;
    }
    engine::Handle<engine::RectTransform> target(rect);
    // Starts from the anchor as it stands, so a bar at 0.2 with a new progress of 0.5 grows from
    // 0.2 to 0.5. The handle is looked up on each step because the image may be gone before the
    // tween ends.
    engine::Tween::Create(rect->anchorMax().x, to, BarSeconds)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([target](float x) {
            if (auto* r = target.Get()) r->SetAnchorMax({x, r->anchorMax().y});
        })
        .AddTo(*_motions);
}

engine::Task<> WeeklyMissionsSubMonitor::GiftFlow() {
    if (!_model) co_return;
    // granted before anything is shown: a closed screen loses no gift
    auto gifts = _model->TakeGifts();
    if (gifts.empty()) co_return;
    engine::Handle<WeeklyMissionsSubMonitor> self(this);
    auto token = _destroyed->Token();
    // A count and not a flag, since a second claim can start another flow before the first has
    // ended.
    ++_giftFlows;
    try {
        for (const auto& gift : gifts) {
            if (!self.Get()) break;
            // PresentGift takes the rewards by reference; they stay alive because gifts belongs to
            // this coroutine, which waits for the presentation to end.
            auto shown = PresentGift(gift.Rewards, gift.Id);
            co_await shown;
        }
    } catch (const engine::OperationCanceledException&) {
    }
    // A cancelled flow comes through here too, and the counter is a member, so it may be touched
    // only while the screen still exists.
    if (self.Get()) --_giftFlows;
    (void)token;
}

engine::Task<> WeeklyMissionsSubMonitor::PresentGift(const std::vector<RewardArgs>& rewards, int id) {
    engine::Handle<WeeklyMissionsSubMonitor> self(this);
    auto token = _destroyed->Token();
    engine::Handle<StatefulComponent> marker;
    if (auto it = _markers->find(id); it != _markers->end()) marker = it->second;
    SetState(StateRole::Gift);
    auto flight = GiftFlight::Prepare(_gift, _giftHome, marker.Get(), GetObject(ObjectRole::Fade), 0.3f,
                                      ProgressSprites, ColorStateByProgressSprite);
    co_await GiftFlight::Fly(flight, *_motions, token);
    SetState(StateRole::Open);
    if (auto* open = GetButton(ButtonRole::Open)) open->gameObject()->SetActive(true);
    // Cleared just before the wait so that an earlier tap cannot open this gift; the loop then
    // looks at the flag once a frame.
    _openClicked = false;
    while (!_openClicked) co_await engine::NextFrame(token);
    if (auto* open = GetButton(ButtonRole::Open)) open->gameObject()->SetActive(false);
    co_await GiftFlight::Open(_gift, _shop.get(), rewards);
    // Open gets no token, so the screen may have gone while it ran; without this check the calls
    // below could use a destroyed object.
    if (!self.Get()) co_return;
    co_await Wait(2.f, token);
    SetState(StateRole::Claim);
    if (auto* m = marker.Get()) Ext::SetState(m, StateRole::Complete);
}

void WeeklyMissionsSubMonitor::OnOpenClicked() {
    _openClicked = true;
}

void RegisterWeeklyMissionsTypes() {
    engine::ComponentRegistry::Register<WeeklyMissionsSubMonitor>("WeeklyMissionsSubMonitor")
        .Field("view", &StatefulView::view)
        .Field("ItemPoints", &WeeklyMissionsSubMonitor::ItemPoints)
        .Field("DayPoints", &WeeklyMissionsSubMonitor::DayPoints)
        .Reader([](WeeklyMissionsSubMonitor& s, const nlohmann::json& j, engine::TemplateReader&) {
            // Entries that are not strings are dropped and the next ones move up. Sprites and
            // colour states are paired by position, so both lists need the same order.
            if (auto it = j.find("ProgressSprites"); it != j.end() && it->is_array())
                for (const auto& path : *it)
                    if (path.is_string())
                        s.ProgressSprites.push_back(engine::Sprites::Load(path.get<std::string>()));
            if (auto it = j.find("ColorStateByProgressSprite"); it != j.end() && it->is_array())
                for (const auto& name : *it)
                    if (name.is_string())
                        s.ColorStateByProgressSprite.push_back(
                            static_cast<StateRole>(RoleId(name.get<std::string>())));
        });
}

}  // namespace tidewind
