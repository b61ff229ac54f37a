/*
 * Builds the coin rush's screen from the controller's counters and plays the reward of the full
 * steps into one total. Setup rebuilds the list and, through SetUpStep, records each full step in
 * _completedProgressElements, which CompletedReward, OnPurchased and Collect read later. In an
 * active rush a full step gets its animation at once; otherwise the total appears from
 * OnPurchased. Collect hands the sum to the controller and empties the list. The animations run
 * over many frames, so they hold handles and test them again after waiting.
 */
#include "liveops/coinrush/coin_rush_sub_monitor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/prefs/time_provider.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "liveops/coinrush/coin_rush.h"
#include "screens/home/home_monitor.h"
#include "screens/liveops/live_ops_monitor.h"
#include "ui/monitors/monitors.h"
#include "ui/stateful/container_view.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;
namespace {

// The bar is sized by its right anchor, so a fill of 0.75 puts its edge at three quarters of the
// parent's width. A view that died during a tween arrives here as null and is passed over.
void SetFill(StatefulComponent* view, float fill) {
    auto* image = view ? Ext::GetImage(view, ImageRole::Progress) : nullptr;
    if (auto* rect = image ? image->rectTransform() : nullptr) rect->SetAnchorMax({fill, 1});
}

}  // namespace

void CoinRushSubMonitor::Inject(engine::IObjectResolver& resolver) {
    OfferSubMonitorBase::Inject(resolver);
    _controller = resolver.TryResolve<CoinRush>();
}

void CoinRushSubMonitor::Setup() {
    OfferSubMonitorBase::Setup();
    // Has to come before the list is built, since SetUpStep appends to it; old entries would
    // otherwise be summed again by CompletedReward.
    _completedProgressElements->clear();
    SetState(StateRole::Reset);
    bool active = _controller && _controller->Active();
    if (active) SetState(StateRole::Active);
    SetButtonListener(ButtonRole::Buy, [this] { Buy(CoinRush::StoreProductId, CoinRush::Placement); });
    SetButtonListener(ButtonRole::Collect, [this] { Collect(); });
    auto* sheet = _controller ? _controller->Sheet() : nullptr;
    auto* list = GetContainer(ContainerRole::Item);
    if (sheet && list) {
        list->Clear();
        // Progress counts the steps to leave out, while rows are looked up from 1: with Progress 2
        // the first row shown is number 3. An id without a row is skipped.
        for (int i = _controller->Progress(); i < sheet->Count(); ++i)
            if (auto* row = sheet->Find(i + 1))
                if (auto* view = list->AddStatefulComponent()) SetUpStep(view, *row);
    }
    Listen(CoinRush::StoreProductId, [this](const FulfillPurchaseArgs&) { OnPurchased(); });
    ShowPrice(TextRole::Price, CoinRush::StoreProductId);
    SetFormattedText(TextRole::Desc, {std::to_string(sheet ? sheet->GetTotalReward() : 0)});
}

// Called only when Setup has found a sheet, which implies a controller, so neither is tested here.
void CoinRushSubMonitor::SetUpStep(StatefulComponent* view, const CoinRushSheetRow& row) {
    auto* sheet = _controller->Sheet();
    int need = row.WinCount;
    int shown = CoinRush::StepWins(_controller->WinCount(), sheet->GetWinCountOffset(row), need);
    Ext::SetFormattedText(view, TextRole::Desc, {std::to_string(need)});
    Ext::SetText(view, TextRole::Count, std::to_string(shown) + "/" + std::to_string(need));
    Ext::SetText(view, TextRole::Reward, std::to_string(row.Reward));
    // A step that needs no wins counts as full, which also avoids a division by zero. With 3 of 4
    // wins the fill is 0.75.
    float fill = need > 0 ? std::clamp(static_cast<float>(shown) / need, 0.0f, 1.0f) : 1.0f;
    SetFill(view, fill);
    bool active = _controller->Active();
    // Before the rush is active a full step goes straight to Collect; in an active one it stays on
    // Reset until AnimateStep unlocks it.
    Ext::SetState(view, fill >= 1 && !active ? StateRole::Collect : StateRole::Reset);
    if (fill < 1) return;
    // Added before the animation starts, because AnimateStep ends by reading the sum over this
    // list.
    _completedProgressElements->push_back({engine::Handle<StatefulComponent>(view), &row});
    if (active) AnimateStep(engine::Handle<StatefulComponent>(view), need).Forget();
}

int CoinRushSubMonitor::CompletedReward() const {
    int sum = 0;
    for (const auto& e : *_completedProgressElements) sum += e.Data ? e.Data->Reward : 0;
    return sum;
}

engine::Task<> CoinRushSubMonitor::AnimateStep(engine::Handle<StatefulComponent> view, int need) {
    engine::Handle<CoinRushSubMonitor> self(this);
    SetState(StateRole::Force);
    // The bar restarts one win short of full, so the replay shows the last win landing: a need of
    // 5 starts at 0.8, a need of 1 at 0.
    float from = need > 0 ? std::clamp(static_cast<float>(need - 1) / need, 0.0f, 1.0f) : 0.0f;
    SetFill(view.Get(), from);
    co_await engine::Tween::Create(from, 1.0f, 0.5f)
        .WithDelay(0.25f)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([view](float f) { SetFill(view.Get(), f); });
    co_await engine::Delay(0.5f, true);
    // Either the screen or the step's view can be gone after the waits, and no member may be
    // touched then.
    if (!self.Get() || !view.Get()) co_return;
    Ext::SetState(view.Get(), StateRole::Unlock);
    SetText(TextRole::Reward, "");
    SetState(StateRole::Reward);
    auto flight = RewardFlight(view);
    co_await flight;
    if (!self.Get()) co_return;
    // The text takes the sum over all full steps, not this step's reward, so several animations
    // running together end on the same number.
    SetText(TextRole::Reward, std::to_string(CompletedReward()));
    SetState(StateRole::Collect);
}

engine::Task<> CoinRushSubMonitor::RewardFlight(engine::Handle<StatefulComponent> step) {
    engine::Handle<CoinRushSubMonitor> self(this);
    if (auto* fade = GetObject(ObjectRole::Fade))
        if (auto* group = fade->GetComponent<engine::CanvasGroup>()) {
            engine::Handle<engine::CanvasGroup> g(group);
            engine::Tween::Create(0.0f, 1.0f, 0.5f)
                .WithClock(engine::TweenClock::Unscaled)
                .Bind([g](float a) {
                    if (auto* c = g.Get()) c->alpha = a;
                });
        }
    auto* image = GetImage(ImageRole::Reward);
    auto* from = step.Get() ? Ext::GetImage(step.Get(), ImageRole::Reward) : nullptr;
    // Without both coins there is nothing to fly, yet the wait is as long as the flight's own 0.5
    // + 0.6 + 0.7 seconds, so AnimateStep goes on at the same moment.
    if (!image || !from) {
        co_await engine::Delay(1.8f, true);
        co_return;
    }
    // the total's coin starts on the step's coin and flies home to where it stood
    engine::Handle<engine::Transform> coin(image->transform());
    // steps that fill together share the one total coin: its home is read before any flight moves it
    if (_flights++ == 0) _rewardHome = coin->position();
    engine::Vector3 target = _rewardHome;
    engine::Vector3 start = from->transform()->position();
    image->sprite = from->sprite;
    if (auto* rect = image->rectTransform(); rect && from->rectTransform())
        rect->SetSizeDelta(from->rectTransform()->sizeDelta());
    coin->SetPosition(start);
    coin->SetLocalScale({1, 1, 1});
    co_await engine::Delay(0.5f, true);
    if (!self.Get()) co_return;
    // The count has to go down on this way out too, or a later flight would not read the home
    // position afresh.
    if (!coin.Get()) {
        --_flights;
        co_return;
    }
    // a sideways hop of some 60 canvas units, away from the side the coin starts on
    float unit = coin->parent() ? coin->parent()->lossyScale().x * 100 : 1;
    engine::Vector3 side = start.x <= target.x ? coin->right() : -coin->right();
    engine::Vector3 bend = (side + coin->up() * 0.75f) * (0.2f * std::numbers::pi_v<float> * unit);
    // Delay and growth take 0.7 seconds, so the coin still grows for 0.1 second after it lands;
    // the closing wait covers that.
    engine::Tween::Create(1.0f, 2.0f, 0.6f)
        .WithDelay(0.1f)
        .WithEase(engine::Ease::InOutSine)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([coin](float s) {
            if (auto* t = coin.Get()) t->SetLocalScale({s, s, 1});
        });
    co_await engine::Tween::Create(0.0f, 1.0f, 0.6f)
        .WithEase(engine::Ease::InOutSine)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([coin, start, target, bend](float t) {
            auto* c = coin.Get();
            if (!c) return;
            float k = std::clamp(t, 0.0f, 1.0f);
            // The hop is zero at both ends, so the coin leaves from start and lands exactly on
            // target. The factor t puts the peak past the middle: 0.5 at t = 0.5, about 0.58 at t
            // = 0.65.
            float hop = t * std::sin(std::numbers::pi_v<float> * t);
            c->SetPosition(start + (target - start) * k + bend * hop);
        });
    co_await engine::Delay(0.7f, true);
    if (self.Get()) --_flights;
}

void CoinRushSubMonitor::OnPurchased() {
    engine::Handle<CoinRushSubMonitor> self(this);
    auto purchasing = _purchasing;
    // The lambda captures nothing and takes its values as parameters, because those are copied
    // into the coroutine frame; captures would die with the temporary lambda while the task still
    // waits.
    [](engine::Handle<CoinRushSubMonitor> self,
       std::shared_ptr<PurchasingModule> purchasing) -> engine::Task<> {
        while (purchasing && purchasing->IsPurchaseInProgress()) co_await engine::NextFrame();
        auto* screen = self.Get();
        if (!screen) co_return;
        screen->SetState(StateRole::Active);
        if (screen->_completedProgressElements->empty()) co_return;
        // Passes through the same states as AnimateStep but without its waits. The scale of 2 set
        // below is the size at which a flown coin comes to rest.
        screen->SetState(StateRole::Force);
        screen->SetText(TextRole::Reward, std::to_string(screen->CompletedReward()));
        screen->SetState(StateRole::Reward);
        screen->SetState(StateRole::Collect);
        if (auto* image = screen->GetImage(ImageRole::Reward)) image->transform()->SetLocalScale({2, 2, 1});
    }(self, purchasing)
                                                            .Forget();
}

void CoinRushSubMonitor::Collect() {
    if (!_controller) return;
    auto* image = GetImage(ImageRole::Reward);
    std::optional<engine::Vector3> from;
    if (image) from = image->transform()->position();
    auto* home = _monitors ? _monitors->TryGet<HomeMonitor>() : nullptr;
    int steps = static_cast<int>(_completedProgressElements->size());
    // A refusal leaves the list and the screen as they are, so the button can be pressed again.
    // The list is emptied only after success, since the sum and the step count come from it.
    if (!_controller->Collect(CompletedReward(), steps, home ? home->View() : nullptr, from)) return;
    _completedProgressElements->clear();
    if (_monitors) _monitors->Deactivate<LiveOpsMonitor>(&NoTransition::Instance);
}

void CoinRushSubMonitor::Render() {
    OfferSubMonitorBase::Render();
    auto sheets = _resolver ? _resolver->TryResolve<SheetContainer>() : nullptr;
    auto* row = sheets && sheets->LiveOps ? sheets->LiveOps->Find(LiveOps::CoinRush) : nullptr;
    if (!row || !row->RefreshTimestampUtc.HasValue()) return;
    auto left = row->RefreshTimestampUtc.Value() - TimeProvider::UtcNow();
    // A refresh moment already past shows as zero, not as a negative time.
    if (left.Ticks() < 0) left = engine::TimeSpan();
    SetText(TextRole::Time, Extensions::ToReadableString(left));
}

}  // namespace tidewind
