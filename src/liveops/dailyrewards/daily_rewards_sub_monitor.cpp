/*
 * Runs the box-picking screen. Setup draws a reward for each box up front, and the first valid
 * Select grants the chosen one, marks the day and starts two detached tasks: the opening of the
 * chosen box, and Finish, which dims and opens the rest, shows the reward and closes the screen.
 * These tasks can outlive the views they animate, so they hold engine handles and test them again
 * after waiting.
 */
#include "liveops/dailyrewards/daily_rewards_sub_monitor.h"

#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/prefs/preference_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "liveops/dailyrewards/daily_rewards.h"
#include "screens/liveops/live_ops_monitor.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitors.h"
#include "ui/stateful/container_view.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;
namespace {

// Gives null when the box or its image is missing; ScaleY and the handle checks in Reveal accept
// that, so a box without one of the pictures still opens.
engine::Transform* ImageTransform(StatefulComponent* box, ImageRole role) {
    auto* image = box ? Ext::GetImage(box, role) : nullptr;
    return image ? image->transform() : nullptr;
}

void ScaleY(engine::Transform* t, float y) {
    if (!t) return;
    auto s = t->localScale();
    t->SetLocalScale({s.x, y, s.z});
}

// The lid lifts and the reward pops out.
engine::Task<> Reveal(engine::Handle<StatefulComponent> box) {
    // The handle is tested again after each awaited tween, because the box may be destroyed while
    // the tween runs.
    if (!box.Get()) co_return;
    engine::Handle<engine::Transform> closed(ImageTransform(box.Get(), ImageRole::HatClose));
    engine::Handle<engine::Transform> open(ImageTransform(box.Get(), ImageRole::HatOpen));
    // The closed lid shrinks to half height in 0.15 s, and the open one starts from that same half
    // height, so the swap between them does not jump. The reward state follows after 0.45 s in
    // all.
    co_await engine::Tween::Create(1.0f, 0.5f, 0.15f).Bind([closed](float y) { ScaleY(closed.Get(), y); });
    if (!box.Get()) co_return;
    if (auto* c = closed.Get()) c->gameObject()->SetActive(false);
    if (auto* o = open.Get()) o->gameObject()->SetActive(true);
    co_await engine::Tween::Create(0.5f, 1.0f, 0.3f).WithEase(engine::Ease::InOutBack).Bind([open](float y) {
        ScaleY(open.Get(), y);
    });
    if (!box.Get()) co_return;
    Ext::SetState(box.Get(), StateRole::Reveal);
    engine::Handle<engine::Transform> item(ImageTransform(box.Get(), ImageRole::Item));
    // This tween is not awaited: Reveal ends while the item is still growing, so a caller that
    // awaits it goes on about half a second before the item reaches full size.
    engine::Tween::Create(0.001f, 1.0f, 0.5f).WithEase(engine::Ease::OutBack).Bind([item](float s) {
        if (auto* t = item.Get()) t->SetLocalScale({s, s, 1});
    });
}

// The boxes not chosen dim: their pictures and their quantity alike.
void Tint(StatefulComponent* box) {
    // Brightness falls from 1 to 0.6 over 0.6 s while alpha stays 1. Images the box lacks are
    // skipped.
    for (ImageRole role : {ImageRole::Item, ImageRole::HatOpen, ImageRole::HatClose}) {
        engine::Handle<engine::Image> image(Ext::GetImage(box, role));
        if (!image.Get()) continue;
        engine::Tween::Create(1.0f, 0.6f, 0.6f).Bind([image](float v) {
            if (auto* i = image.Get()) i->color = {v, v, v, 1};
        });
    }
    auto* text = Ext::GetText(box, TextRole::Quantity);
    engine::Handle<engine::TextGraphic> graphic(text ? text->Graphic() : nullptr);
    if (!graphic.Get()) return;
    // the text keeps its own colour, darkened by the same factor as the pictures
    auto base = graphic.Get()->color;
    // The factor is applied to the colour saved before the tween, not to the current one, so it
    // does not compound from frame to frame: a channel of 0.5 ends at 0.3.
    engine::Tween::Create(1.0f, 0.6f, 0.6f).Bind([graphic, base](float v) {
        if (auto* g = graphic.Get()) g->color = {base.r * v, base.g * v, base.b * v, base.a};
    });
}

}  // namespace

void DailyRewardsSubMonitor::Inject(engine::IObjectResolver& resolver) {
    SubMonitorBase::Inject(resolver);
    _controller = resolver.TryResolve<DailyRewards>();
    _shop = resolver.TryResolve<Shop>();
}

void DailyRewardsSubMonitor::Setup() {
    SubMonitorBase::Setup();
    // Setup starts a fresh opening: the choice, the boxes and their rewards are all dropped and
    // drawn again.
    _selected = false;
    _itemViews->clear();
    _rewards->clear();
    auto* items = GetObject(ObjectRole::Items);
    if (!items) return;
    for (auto* box : items->GetComponentsInChildren<StatefulComponent>()) {
        // The screen's own view is a StatefulComponent as well and must not be dealt a reward.
        if (box == View()) continue;
        // Rewards are fixed before the player chooses, so the other boxes later reveal what they
        // really held. The draws are independent, and two boxes may hold the same reward.
        RewardInfo reward = _controller ? _controller->GetRandomReward() : RewardInfo{};
        _itemViews->emplace_back(box);
        (*_rewards)[box] = reward;
        if (_shop)
            if (auto it = _shop->Icons.find(reward.Item); it != _shop->Icons.end())
                Ext::SetImage(box, ImageRole::Item, it->second);
        Ext::SetText(box, TextRole::Quantity, Shop::FormatItemQuantity(reward.Item, reward.Quantity));
        Ext::SetState(box, StateRole::Selectable);
        engine::Handle<StatefulComponent> handle(box);
        // The listener keeps a handle instead of the raw pointer; if the box is gone it passes
        // null, which Select ignores.
        Ext::SetButtonListener(box, ButtonRole::Select, [this, handle] { Select(handle.Get()); });
    }
}

// The pointer serves as a lookup key and is not dereferenced, and a box that was not dealt a
// reward in Setup gives an empty one.
RewardInfo DailyRewardsSubMonitor::RewardOf(const StatefulComponent* box) const {
    auto it = _rewards->find(box);
    return it == _rewards->end() ? RewardInfo{} : it->second;
}

void DailyRewardsSubMonitor::Select(StatefulComponent* box) {
    // one box a day: a second tap while the first opens is ignored
    if (_selected || !box || !_rewards->count(box)) return;
    // Set before the grant and the animations, so a further tap cannot reach GrantReward.
    _selected = true;
    RewardInfo reward = RewardOf(box);
    {
        // the reward and the day's taken mark reach the file together: a kill leaves both or
        // neither, never a day's reward paid twice
        engine::PreferenceBatch batch;
        if (_controller) _controller->GrantReward(reward);
        DailyRewardDay::MarkTaken();
    }
    if (auto* close = GetButton(ButtonRole::Close)) close->gameObject()->SetActive(false);
    Ext::SetState(box, StateRole::Lock);
    engine::Handle<StatefulComponent> chosen(box);
    // The handle is a parameter and not a capture: the lambda object is a temporary that is gone
    // once the coroutine suspends, while parameters are copied into the coroutine's own frame.
    [](engine::Handle<StatefulComponent> chosen) -> engine::Task<> {
        co_await Reveal(chosen);
        if (auto* b = chosen.Get()) Ext::SetState(b, StateRole::Selected);
    }(chosen)
                                                        .Forget();
    Finish(chosen, reward).Forget();
}

engine::Task<> DailyRewardsSubMonitor::Finish(engine::Handle<StatefulComponent> chosen, RewardInfo reward) {
    engine::Handle<DailyRewardsSubMonitor> self(this);
    // the reward is already granted: its reveal comes even if the screen went meanwhile
    auto controller = _controller;
    // Copied to a local because the members cannot be read once the screen is destroyed during a
    // delay.
    auto* monitors = _monitors;
    std::vector<engine::Handle<StatefulComponent>> others;
    for (auto& box : *_itemViews)
        if (box.Get() && box.Get() != chosen.Get()) {
            Ext::SetState(box.Get(), StateRole::Lock);
            Tint(box.Get());
            others.push_back(box);
        }
    // The other boxes open 0.9 s after the choice, and the reward is shown 2 s after that, at
    // about 2.9 s.
    co_await engine::Delay(OthersDelay);
    if (self.Get())
        for (auto& box : others) Reveal(box).Forget();
    co_await engine::Delay(ClaimDelay);
    if (controller) controller->ShowReward(reward);
    // Skipped when this screen is already gone, since there is then nothing of its own left to
    // close.
    if (monitors && self.Get()) monitors->Deactivate<LiveOpsMonitor>(&NoTransition::Instance);
}

}  // namespace tidewind
