/*
 * Shows the items won in a level flying to their event entries on the home page. A win stores the
 * shared reward list; the next home action takes it, blocks input and starts one effect per
 * matching entry, 0.3 s apart. Each effect spawns item views, lets them hop to the entry and pops
 * up the count. The effects run unawaited, so _collectViews counts those still running, and input
 * returns when it is back to zero. Views can vanish during any wait, hence the handles checked
 * after each one.
 */
#include "liveops/homeactions/collect_items.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/vocabulary/extensions.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/random/random.h"
#include "engine/time/time.h"
#include "engine/tween/ease.h"
#include "engine/ui/animator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "gameplay/level/level_messages.h"
#include "screens/home/home_monitor.h"
#include "ui/monitors/monitors.h"
#include "ui/stateful/container_view.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;
namespace {

// Gives null for a missing view and for one whose transform is not a rect.
engine::RectTransform* RectOf(StatefulComponent* view) {
    return view ? dynamic_cast<engine::RectTransform*>(view->transform()) : nullptr;
}

// A hop towards the entry: out of its spot after 0.6 s, arriving 0.55 s later.
engine::Task<> Jump(engine::Handle<StatefulComponent> item, engine::Handle<StatefulComponent> entry) {
    auto* rect = RectOf(item.Get());
    if (!rect) co_return;
    engine::Vector2 from = rect->anchoredPosition();
    co_await engine::Delay(0.5f);
    if (auto* view = item.Get())
        if (auto* ref = Ext::GetAnimator(view, AnimatorRole::Item); ref && ref->Animator.Get())
            ref->Animator->SetTrigger("Jump");
    co_await engine::Delay(0.1f);
    for (float elapsed = 0; elapsed < 0.55f;) {
        co_await engine::NextFrame();
        elapsed += engine::Time::deltaTime();
        // The view may have been destroyed during the frame, so the rect is fetched again rather
        // than kept.
        rect = RectOf(item.Get());
        if (!rect) co_return;
        float x = std::clamp(elapsed / 0.55f, 0.0f, 1.0f);
        // Halfway through the time, x = 0.5 becomes 0.75: the item covers most of the way early.
        x = 1 - (1 - x) * (1 - x);  // ease out
        float hop = 70 * std::numbers::pi_v<float> * x * std::sin(std::numbers::pi_v<float> * x);
        // The target is the parent's origin, which CollectEffect has placed on the entry. The hop
        // is zero at both ends and about 110 units at an eased x of 0.5.
        rect->SetAnchoredPosition({from.x * (1 - x), from.y * (1 - x) + hop});
    }
    if (auto* view = item.Get()) view->gameObject()->SetActive(false);
    // The entry reacts once for each item that lands.
    if (auto* view = entry.Get())
        if (auto* ref = Ext::GetAnimator(view, AnimatorRole::Element); ref && ref->Animator.Get())
            ref->Animator->SetTrigger("Collect");
}

// The count pops up beside the entry, then rises and fades out; one second in all.
engine::Task<> QuantityPop(engine::Handle<StatefulComponent> collect, engine::Vector2 direction, int count) {
    auto* ref = collect.Get() ? Ext::GetText(collect.Get(), TextRole::Quantity) : nullptr;
    if (!ref) co_return;
    ref->SetText("+" + std::to_string(count));
    engine::Graphic* text = ref->Graphic();
    auto* rect = text ? dynamic_cast<engine::RectTransform*>(text->transform()) : nullptr;
    if (!rect) co_return;
    engine::Vector2 at = direction * 337.0f;
    constexpr float kPopIn = 0.34f, kHold = 0.45f, kFadeOut = 0.55f;
    for (float elapsed = 0;; elapsed += engine::Time::deltaTime()) {
        // The text belongs to the collect view, so the raw pointers below may be used only while
        // that view is alive.
        if (!collect.Get()) co_return;
        // The pop-in ends at 0.34 s, before the fade begins at 0.45 s, so the two do not overlap.
        float in = engine::Evaluate(engine::Ease::OutBack, std::clamp(elapsed / kPopIn, 0.0f, 1.0f));
        float out =
            engine::Evaluate(engine::Ease::InQuad, std::clamp((elapsed - kHold) / kFadeOut, 0.0f, 1.0f));
        // never a zero scale: the layout divides by it
        float scale = std::max(in, std::numeric_limits<float>::min());
        rect->SetLocalScale({scale, scale, 1});
        // OutBack overshoots 1, which suits the scale but not the alpha, so the alpha is clamped.
        text->color.a = std::clamp(in, 0.0f, 1.0f) * (1 - out);
        rect->SetAnchoredPosition({at.x, at.y + 55 * out});
        if (elapsed >= kHold + kFadeOut) break;
        co_await engine::NextFrame();
    }
}

}  // namespace

int CollectItems::CollectInterval(int count) {
    // Milliseconds between items, shorter for bigger wins: 150 up to 3 items, 25 from 40 on. For
    // 20 items t is 17/37, about 0.46, which gives 92.
    float t = std::clamp((count - 3) / 37.0f, 0.0f, 1.0f);
    return static_cast<int>(t * 25 + (1 - t) * 150);
}

const std::vector<RewardInfo>& CollectItems::LastRewards() const {
    // Static, so that the returned reference stays valid when there is no win.
    static const std::vector<RewardInfo> none;
    return _lastRewards ? *_lastRewards : none;
}

void CollectItems::OnLevelWin(const LevelWinMessage& message) {
    // the list is shared: events that hear the win later still add their rewards to it
    _lastRewards = message.Rewards;
}

engine::Task<> CollectItems::ApplyHomeAction() {
    auto monitors = _resolver.TryResolve<Monitors>();
    auto* home = monitors ? monitors->TryGet<HomeMonitor>() : nullptr;
    // Leaving here keeps the stored rewards, so they can still fly on a later home entry.
    if (!monitors || !home || LastRewards().empty()) co_return;
    // A copy, because LastRewards returns a reference into the list that the next line lets go of.
    auto rewards = LastRewards();
    _lastRewards.reset();  // a win's keys fly once
    // From here each way out must restore the raycaster, which is why the waits sit inside the try
    // block.
    monitors->DisableRaycaster(this);
    try {
        _collectViews = 0;
        engine::Handle<HomeMonitor> homeHandle(home);
        for (LiveOps liveOps : _collectItemLiveOps) {
            HomeLiveOpsSlotEntry entry;
            // The home page can close during the delay between entries; the remaining entries are
            // then skipped.
            if (!homeHandle.Get() || !homeHandle->TryGetLiveOpsSlot(liveOps, entry) || !entry.View) continue;
            Item item = Extensions::ToItem(liveOps);
            auto it = std::find_if(rewards.begin(), rewards.end(),
                                   [item](const RewardInfo& r) { return r.Item == item; });
            if (it == rewards.end() || it->Quantity <= 0) continue;
            bool fromRight = entry.Slot && entry.Slot->Position == HomeSlotPosition::Right;
            // Not awaited, so that the effects of several entries overlap.
            CollectEffect(homeHandle, entry.View, fromRight, it->Quantity).Forget();
            co_await engine::Delay(0.3f);
        }
        while (_collectViews > 0) co_await engine::NextFrame();
    } catch (...) {
        monitors->RestoreRaycaster(this);
        throw;
    }
    monitors->RestoreRaycaster(this);
}

engine::Task<> CollectItems::CollectEffect(engine::Handle<HomeMonitor> home, StatefulComponent* entry,
                                           bool fromRight, int count) {
    auto* container = home.Get() ? home->GetContainer(ContainerRole::Collect) : nullptr;
    StatefulComponent* collect = container ? container->AddStatefulComponent() : nullptr;
    if (!collect) co_return;  // a home page without the effect's views: the keys are counted all the same
    // Raised only once there is a view, so the early return above needs no matching decrement.
    // Later breaks leave just the loop and still reach the decrement at the end.
    ++_collectViews;
    engine::Handle<StatefulComponent> collectHandle(collect);
    engine::Handle<StatefulComponent> entryHandle(entry);
    Ext::SetState(collect, StateRole::Reset);
    // Placing the collect view on the entry makes its origin the spot the items jump to.
    if (entry) collect->transform()->SetPosition(entry->transform()->position());
    // An entry on the right spreads its items to the left, any other to the right.
    engine::Vector2 direction = fromRight ? engine::Vector2{-1, 0} : engine::Vector2{1, 0};
    int interval = CollectInterval(count);
    std::vector<engine::Task<>> jumps;
    auto* itemsRef = Ext::GetContainer(collect, ContainerRole::Item);
    auto* items = itemsRef ? itemsRef->Container.Get() : nullptr;
    for (int i = 0; i < count && items; ++i) {
        auto* item = items->AddStatefulComponent();
        if (!item) break;
        item->transform()->SetSiblingIndex(0);
        // The first item sits exactly 225 units from the entry; the others scatter within 50 units
        // of that point.
        engine::Vector2 at = direction * 225.0f;
        if (i > 0) {
            // uniform over the disc: the root of the radius spreads the points evenly
            float angle = engine::Random::Range(0.0f, 2 * std::numbers::pi_v<float>);
            float radius = std::sqrt(engine::Random::value()) * 50.0f;
            at = at + engine::Vector2{std::cos(angle) * radius, std::sin(angle) * radius};
        }
        if (auto* rect = RectOf(item)) rect->SetAnchoredPosition(at);
        jumps.push_back(Jump(engine::Handle<StatefulComponent>(item), entryHandle));
        // The interval is in milliseconds, the delay in seconds.
        co_await engine::Delay(interval / 1000.0f);
        if (!collectHandle.Get()) break;
    }
    auto pop = QuantityPop(collectHandle, direction, count);
    // Both the jumps and the count are awaited before the view is hidden, so neither is cut off.
    co_await engine::WhenAll(std::move(jumps));
    if (auto* view = collectHandle.Get()) Ext::SetState(view, StateRole::Complete);
    co_await pop;
    co_await engine::Delay(0.4f);
    // The container's view is only switched off here, not destroyed.
    if (auto* view = collectHandle.Get()) view->gameObject()->SetActive(false);
    --_collectViews;
}

}  // namespace tidewind
