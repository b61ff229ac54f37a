/*
 * Draws the streak tower from the sheet and the saved streaks, then plays the move from the
 * previous streak to the current one. Setup stacks the stages, notes a height for the streak
 * values and starts UpdatePlayer, which moves the marker and the scroll, tells the model the move
 * was shown and, if a claimable stage was set, opens its chest and closes the host. Tweens reach
 * their views through handles, because a view can vanish while they run; OnDestroy cancels what is
 * still pending and gives input back.
 */
#include "liveops/streaktower/streak_tower_sub_monitor.h"

#include <algorithm>
#include <ranges>

#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "liveops/streaktower/streak_tower.h"
#include "screens/liveops/live_ops_monitor.h"
#include "services/localization/localization.h"
#include "services/views/live_ops_scheduler.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitors.h"
#include "ui/widgets/scroll_views.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;
namespace {

constexpr float kAlmostZero = 0.001f;

engine::RectTransform* RectOf(StatefulComponent* view) {
    return view ? dynamic_cast<engine::RectTransform*>(view->transform()) : nullptr;
}

// Runs on unscaled time, like the tweens here, so waits and motions stay in step when the game's
// time scale changes. A cancelled token ends the wait with an exception that UpdatePlayer catches.
engine::Task<> Wait(float seconds, engine::CancellationToken token) {
    return engine::Delay(seconds, engine::DelayType::UnscaledDeltaTime, engine::PlayerLoopTiming::Update,
                         token);
}

}  // namespace

void StreakTowerSubMonitor::Inject(engine::IObjectResolver& resolver) {
    SubMonitorBase::Inject(resolver);
    _sheetContainer = resolver.TryResolve<SheetContainer>();
    _model = resolver.TryResolve<StreakTower>();
    _shop = resolver.TryResolve<Shop>();
    _payouts = resolver.TryResolve<Payouts>();
    _scheduler = resolver.TryResolve<ILiveOpsScheduler>();
}

void StreakTowerSubMonitor::Setup() {
    SubMonitorBase::Setup();
    if (auto* player = GetObject(ObjectRole::Player))
        _player = dynamic_cast<engine::RectTransform*>(player->transform());
    if (auto* scroll = GetObject(ObjectRole::Scroll)) {
        _scroll = scroll->GetComponent<EventScrollView>();
        if (auto* s = _scroll.Get()) _content = s->content;
    }
    if (auto* bg = GetObject(ObjectRole::Background))
        _background = dynamic_cast<engine::RectTransform*>(bg->transform());
    _info->Bind(View());
    if (_model)
        SetText(TextRole::WinStreak, Localization::Format("streak_tower_current", _model->Save().CurrentWinStreak));
    // The stages come first: UpdatePlayer and ShowStagesNearView read the heights and spans built
    // here, and RaiseLabels has to find the stages in place before it takes their labels away.
    BuildStages();
    UpdatePlayer().Forget();
    RaiseLabels();
    PlaceBackground();
    ShowStagesNearView();
}

void StreakTowerSubMonitor::Render() {
    SubMonitorBase::Render();
    SetText(TextRole::Time,
            EventViews::TimeLeft(_sheetContainer.get(), _scheduler.get(), LiveOps::StreakTower));
    PlaceBackground();
    ShowStagesNearView();
}

void StreakTowerSubMonitor::ShowStagesNearView() {
    auto* scroll = _scroll.Get();
    if (!scroll) return;
    // A view's height of room on either side: a chest or label reaching past its stage, and a
    // scroll between two frames, never shows a stage that is off.
    const float view = scroll->ViewHeight();
    // Offsets run from 0 at the bottom into negative values, so -Offset() is the content height at
    // the view's lower edge. With a view of 1000 and an offset of -3000 the range is 2000 to 5000:
    // a stage from 1500 to 2100 stays on, one starting at 5100 goes off.
    const float low = -scroll->Offset() - view, high = -scroll->Offset() + 2 * view;
    for (auto& span : *_spans) {
        const bool near = span.top >= low && span.bottom <= high;
        if (auto* element = span.element.Get()) element->gameObject()->SetActive(near);
        // After RaiseLabels the label is no longer a child of its stage, so switching the stage
        // off would leave it visible.
        if (auto* label = span.label.Get()) label->gameObject()->SetActive(near);
    }
}

void StreakTowerSubMonitor::OnDestroy() {
    // Ends the pending waits, so UpdatePlayer leaves through its catch and does not reach its own
    // release of input; the check on _animating below does that in its place.
    _destroyed->Cancel();
    _motions->Cancel();
    _info->Close();
    // an animation cut short must not leave the screens without input
    if (_animating && _monitors) _monitors->RestoreRaycaster(this);
}

float StreakTowerSubMonitor::StepY(int step) const {
    // A streak without an entry gets the topmost height, so a value past the tower keeps the
    // marker at the top. With a last stage starting at 10 and having 5 steps, the highest key is
    // 15 and StepY(18) equals StepY(15).
    auto it = _stepY->find(step);
    if (it != _stepY->end()) return it->second;
    return _stepY->empty() ? 0 : std::prev(_stepY->end())->second;
}

void StreakTowerSubMonitor::BuildStages() {
    auto* sheet = _sheetContainer ? _sheetContainer->StreakTower.get() : nullptr;
    if (!sheet || !_model) return;
    auto save = _model->Save();
    int c = save.CurrentWinStreak, p = save.PreviousWinStreak;
    for (auto role : {ContainerRole::Start, ContainerRole::Stage, ContainerRole::Final})
        if (auto* list = GetContainer(role)) list->Clear();
    _stageViews->clear();
    _stepY->clear();
    _spans->clear();
    // stage y from the bottom of the tower
    std::map<int, float> bottom;
    float y = 0;
    // Stacks the stages bottom up, which needs the sheet in ascending order. If LabelHeight were
    // 100 and StepHeight 50, stages of 3 and 4 steps would start at 0 and 250 and end at 550; two
    // more label heights of room make the content 750 high.
    for (const auto& stage : *sheet) {
        bottom[stage.Id] = y;
        y += LabelHeight + stage.MilestoneCount * StepHeight;
    }
    float height = y + 2 * LabelHeight;
    if (auto* content = _content.Get()) content->SetSizeDelta({content->sizeDelta().x, height});
    int count = sheet->Count();
    for (int i = count - 1; i >= 0; --i) {
        const auto& stage = sheet->At(i);
        // Ids are taken to run from 1 to the stage count. The order of the tests matters for a
        // tower of one stage, which becomes Start and not Final.
        auto role = stage.Id == 1       ? ContainerRole::Start
                    : stage.Id == count ? ContainerRole::Final
                                        : ContainerRole::Stage;
        auto* list = GetContainer(role);
        auto* element = list ? list->AddStatefulComponent() : nullptr;
        if (!element) continue;
        int s = stage.StageMilestone;
        (*_stageViews)[stage.Id] = element;
        _spans->push_back({element,
                           {},
                           bottom[stage.Id],
                           bottom[stage.Id] + LabelHeight + stage.MilestoneCount * StepHeight});
        if (auto* rect = RectOf(element)) {
            rect->SetAnchoredPosition({0, bottom[stage.Id]});
            rect->SetSizeDelta({rect->sizeDelta().x, LabelHeight + stage.MilestoneCount * StepHeight});
        }
        Ext::SetText(element, TextRole::Stage, std::to_string(s));
        Ext::SetState(element, c < s ? StateRole::Uncomplete : StateRole::Complete);
        if (auto* chest = Ext::GetInnerComponent(element, InnerComponentRole::Chest)) {
            const auto* st = &stage;
            Ext::SetButtonListener(chest, ButtonRole::Chest, [this, st] { ShowChestPreview(*st); });
            // Judged by the previous streak, unlike the stage's own state: going from 2 to 4 past
            // a start at 3, the stage is already complete but its chest is drawn closed, so
            // ChestClaimMotion has something to open.
            Ext::SetState(chest, p < s ? StateRole::Close : StateRole::Open);
            bool hasChest = stage.GetRewards() && !stage.GetRewards()->empty();
            chest->gameObject()->SetActive(hasChest);
        }
        (*_stepY)[s] = bottom[stage.Id] + LabelHeight / 2;
        if (auto* steps = Ext::GetContainer(element, ContainerRole::Milestone);
            steps && steps->Container.Get()) {
            auto* list2 = steps->Container.Get();
            list2->Clear();
            // Step k stands for the win that lifts the streak to s + k + 1. With s = 3, four steps
            // and a streak of 5, k = 0 and 1 are complete, and the marker's height for 5 is that
            // of k = 2, the next step to win. The entry for k = 0 replaces the label height stored
            // for s above.
            for (int k = 0; k < stage.MilestoneCount; ++k) {
                auto* step = list2->AddStatefulComponent();
                if (!step) break;
                if (auto* rect = RectOf(step)) rect->SetAnchoredPosition({0, LabelHeight + k * StepHeight});
                // the stages' labels give the milestones; a numbered top step would repeat the next one
                Ext::SetText(step, TextRole::Count, "");
                Ext::SetState(step, c < s + k + 1 ? StateRole::Uncomplete : StateRole::Complete);
                (*_stepY)[s + k] = bottom[stage.Id] + LabelHeight + k * StepHeight + StepHeight / 2;
            }
        }
    }
    // the top step is the last stage's label
    if (auto* last = sheet->Count() ? &sheet->At(sheet->Count() - 1) : nullptr)
        (*_stepY)[last->StageMilestone + last->MilestoneCount] =
            bottom[last->Id] + LabelHeight / 2 +
            (last->MilestoneCount ? last->MilestoneCount * StepHeight : 0);
}

void StreakTowerSubMonitor::RaiseLabels() {
    // The labels move out of their stages into one layer above the whole tower, so a stage
    // drawn later (the one above) cannot cover the label and chest below it. They keep their
    // place on screen and scroll with the tower.
    auto* layer = GetObject(ObjectRole::Stages);
    if (!layer) return;
    layer->transform()->SetAsLastSibling();
    // bottom stage first, as the labels have always been layered
    for (auto& span : std::views::reverse(*_spans))
        if (auto* element = span.element.Get())
            if (auto* label = Ext::GetObject(element, ObjectRole::Stage); label && label->Object.Get()) {
                // Passing true keeps the world position, so the label stays where BuildStages put
                // it although its parent changes.
                label->Object->transform()->SetParent(layer->transform(), true);
                span.label = label->Object->transform();
            }
}

StatefulComponent* StreakTowerSubMonitor::StageView(int id) const {
    auto it = _stageViews->find(id);
    return it == _stageViews->end() ? nullptr : it->second.Get();
}

float StreakTowerSubMonitor::ContentOffsetFor(int step) const {
    auto* scroll = _scroll.Get();
    float min = scroll ? scroll->MinOffset() : 0;
    // Aims to hold the step 800 above the view's lower edge, within the scroll's limits: a height
    // of 2000 gives -1200, while a height of 500 would give 300 and becomes 0. MinOffset must not
    // be above 0, as std::clamp needs ordered bounds.
    return std::clamp(-(StepY(step) - 800.f), min, 0.f);
}

void StreakTowerSubMonitor::PlaceBackground() {
    auto* bg = _background.Get();
    auto* scroll = _scroll.Get();
    if (!bg || !scroll) return;
    // The background slides by its surplus height over the whole scroll: 3000 high in a view of
    // 2000, it sits at -500 halfway. One no taller than the view does not move.
    float travel = bg->rect().height - scroll->ViewHeight();
    bg->SetAnchoredPosition(
        {bg->anchoredPosition().x, -std::max(0.f, travel) * scroll->VerticalNormalizedPosition()});
}

engine::Task<> StreakTowerSubMonitor::UpdatePlayer() {
    if (!_model) co_return;
    engine::Handle<StreakTowerSubMonitor> self(this);
    auto token = _destroyed->Token();
    auto save = _model->Save();
    int p = save.PreviousWinStreak, c = save.CurrentWinStreak;
    if (auto* player = _player.Get()) {
        player->SetAnchoredPosition({player->anchoredPosition().x, StepY(p)});
        player->SetAsLastSibling();
    }
    if (auto* scroll = _scroll.Get()) scroll->SetOffset(ContentOffsetFor(p));
    if (p == c) co_return;
    _animating = true;
    if (_monitors) _monitors->DisableRaycaster(this);
    try {
        auto wait = Wait(0.8f, token);
        co_await wait;
        float from = StepY(p), to = StepY(c);
        // Takes 0.2 seconds per step height, held between 0.5 and 3: one step would take 0.2 and
        // gets 0.5, five take 1, twenty would take 4 and get 3. Labels crossed on the way add to
        // the distance.
        float duration = std::clamp(0.2f * std::abs(to - from) / StepHeight, 0.5f, 3.f);
        engine::Handle<engine::RectTransform> player(_player.Get());
        engine::Tween::Create(from, to, duration)
            .WithClock(engine::TweenClock::Unscaled)
            .WithDelay(0.3f)
            .WithEase(to > from ? engine::Ease::InOutBack : engine::Ease::InOutCubic)
            .Bind([player](float y) {
                if (auto* r = player.Get()) r->SetAnchoredPosition({r->anchoredPosition().x, y});
            })
            .AddTo(*_motions);
        engine::Handle<EventScrollView> scroll(_scroll.Get());
        float start = scroll.Get() ? scroll->Offset() : 0;
        auto content = engine::Tween::Create(start, ContentOffsetFor(c), duration)
                           .WithClock(engine::TweenClock::Unscaled)
                           .WithDelay(0.4f)
                           .WithEase(engine::Ease::InOutCubic)
                           .Bind([scroll](float offset) {
                               if (auto* s = scroll.Get()) s->SetOffset(offset);
                           });
        content.AddTo(*_motions);
        // Called as the motion starts, not when it ends: leaving halfway does not replay it, while
        // leaving during the first wait does, since the saved streaks still differ.
        _model->Sync();
        // The scroll tween is the last to finish, with its delay of 0.4 against the marker's 0.3,
        // so this wait covers both.
        auto moved = engine::Delay(duration + 0.4f, engine::DelayType::UnscaledDeltaTime,
                                   engine::PlayerLoopTiming::Update, token);
        co_await moved;
        // ApplyHomeAction passes the stage in after Show has handed over the view, so it is read
        // here, after the waits, and not at the start.
        if (_claimableStage) {
            auto chest = ChestClaimMotion();
            co_await chest;
        }
        auto rest = Wait(0.8f, token);
        co_await rest;
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    if (!self.Get()) co_return;
    // Cleared before the host is closed, so an OnDestroy that follows does not restore input a
    // second time.
    _animating = false;
    if (_monitors) _monitors->RestoreRaycaster(this);
    // the model's chest claim goes on to the reveal once the host is closed
    if (_claimableStage && _monitors) _monitors->Deactivate<LiveOpsMonitor>(&NoTransition::Instance);
}

void StreakTowerSubMonitor::ShowChestPreview(const StreakTowerSheetStage& stage) {
    auto* items = GetContainer(ContainerRole::Items);
    if (!items) return;
    items->Clear();
    auto* element = items->AddStatefulComponent();
    if (!element) return;
    auto it = _stageViews->find(stage.Id);
    auto* chest = it != _stageViews->end() && it->second.Get()
                      ? Ext::GetInnerComponent(it->second.Get(), InnerComponentRole::Chest)
                      : nullptr;
    if (chest) element->transform()->SetPosition(chest->transform()->position());
    if (auto* list = Ext::GetContainer(element, ContainerRole::Item); list && list->Container.Get()) {
        list->Container->Clear();
        for (const auto& reward : stage.GetRewards().value_or(std::vector<SheetRewardInfo>{})) {
            auto* item = list->Container->AddStatefulComponent();
            if (!item) break;
            IconInfo icon;
            if (_payouts)
                if (auto p = _payouts->Icons.find(reward.Type); p != _payouts->Icons.end()) icon = p->second;
            if (!icon.Sprite) icon = EventViews::ItemIcon(_shop.get(), reward.Type);
            Ext::SetImage(item, ImageRole::Item, icon);
            Ext::SetText(item, TextRole::Quantity, Shop::FormatItemQuantity(reward.Type, reward.Quantity));
        }
    }
    // Another tap can clear this element while it still grows, which is why the tween holds a
    // handle and tests it.
    engine::Handle<engine::Transform> t(element->transform());
    engine::Tween::Create(0.5f, 1.f, 0.2f)
        .WithClock(engine::TweenClock::Unscaled)
        .WithEase(engine::Ease::OutBack)
        .Bind([t](float s) {
            if (auto* x = t.Get()) x->SetLocalScale({s, s, s});
        })
        .AddTo(*_motions);
}

// Expects _claimableStage to be set, as UpdatePlayer checks before calling. Shakes the chest,
// opens it and floats its rewards up; with no chest view it ends at once, and without a claim
// container it ends after the opening.
engine::Task<> StreakTowerSubMonitor::ChestClaimMotion() {
    auto token = _destroyed->Token();
    auto it = _stageViews->find(_claimableStage->Id);
    auto* chest = it != _stageViews->end() && it->second.Get()
                      ? Ext::GetInnerComponent(it->second.Get(), InnerComponentRole::Chest)
                      : nullptr;
    if (!chest) co_return;
    engine::Handle<engine::Transform> ct(chest->transform());
    auto shake =
        engine::Tween::Create(0.f, 1.f, 0.25f).WithClock(engine::TweenClock::Unscaled).Bind([ct](float t) {
            float s = 1 + 0.15f * engine::Punch(t, 10, 1.f);
            if (auto* x = ct.Get()) x->SetLocalScale({s, s, 1});
        });
    shake.AddTo(*_motions);
    auto shaken = Wait(0.25f, token);
    co_await shaken;
    Ext::SetState(chest, StateRole::Open);
    auto* claims = GetContainer(ContainerRole::Claim);
    auto* element = claims ? claims->AddStatefulComponent() : nullptr;
    if (!element) co_return;
    element->transform()->SetPosition(chest->transform()->position() + engine::Vector3{0, 1.75f, 0});
    if (auto* list = Ext::GetContainer(element, ContainerRole::Item); list && list->Container.Get()) {
        list->Container->Clear();
        for (const auto& reward : _claimableStage->GetRewards().value_or(std::vector<SheetRewardInfo>{})) {
            auto* item = list->Container->AddStatefulComponent();
            EventViews::ShowReward(item, _shop.get(), reward.Type, reward.Quantity, ImageRole::Item);
        }
    }
    engine::Handle<engine::Transform> et(element->transform());
    engine::Vector3 start = element->transform()->position();
    engine::Tween::Create(0.f, 4.25f, 1.2f)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([et, start](float up) {
            if (auto* x = et.Get()) x->SetPosition(start + engine::Vector3{0, up, 0});
        })
        .AddTo(*_motions);
    engine::Tween::Create(kAlmostZero, 1.f, 0.2f)
        .WithClock(engine::TweenClock::Unscaled)
        .WithEase(engine::Ease::OutBack)
        .Bind([et](float s) {
            if (auto* x = et.Get()) x->SetLocalScale({s, s, s});
        })
        .AddTo(*_motions);
    // Without a CanvasGroup the handle is empty: the fades do nothing and the scale alone brings
    // the rewards in and out.
    auto* group = element->GetComponent<engine::CanvasGroup>();
    engine::Handle<engine::CanvasGroup> g(group);
    engine::Tween::Create(0.f, 1.f, 0.2f)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([g](float a) {
            if (auto* x = g.Get()) x->alpha = a;
        })
        .AddTo(*_motions);
    // The hold of 1.05 and the shrinking of 0.15 add up to 1.2, the length of the rise, so the
    // rewards vanish as they reach the top. The final wait of 0.2 leaves a small margin before
    // UpdatePlayer goes on.
    auto hold = Wait(1.05f, token);
    co_await hold;
    engine::Tween::Create(1.f, kAlmostZero, 0.15f)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([et, g](float s) {
            if (auto* x = et.Get()) x->SetLocalScale({s, s, s});
            if (auto* y = g.Get()) y->alpha = s;
        })
        .AddTo(*_motions);
    auto out = Wait(0.2f, token);
    co_await out;
}

void RegisterStreakTowerTypes() {
    engine::ComponentRegistry::Register<StreakTowerSubMonitor>("StreakTowerSubMonitor")
        .Field("view", &StatefulView::view);
}

}  // namespace tidewind
