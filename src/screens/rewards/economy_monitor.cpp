/*
 * Keeps on-screen amounts in step with the economy by listening to its bus messages. Views
 * register per item, and a change either counts their number from the old amount to the new one
 * or, for gold added at a world position, sends coins flying to one view while the other gold
 * views jump to the current amount. A map holds the running count of each view, and both counting
 * and direct updates cancel the entry first, so two writers never compete for one text. Tweens
 * hold handles, since views can go away before they end.
 */
#include "screens/rewards/economy_monitor.h"

#include <algorithm>
#include <cmath>

#include "core/data_containers/core_data_assets.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "services/audio/audio_module.h"
#include "services/economy/economy_module.h"
#include "services/haptics/haptic_module.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;

void EconomyMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _bus = resolver.TryResolve<engine::MessageBus>();
    _economy = resolver.TryResolve<EconomyModule>();
    _haptics = resolver.TryResolve<HapticModule>();
    _audio = resolver.TryResolve<AudioModule>();
    _sounds = resolver.TryResolve<Sounds>();
}

void EconomyMonitor::Setup() {
    MonitorBase::Setup();
    if (!_bus) return;
    *_subscriptions += _bus->Subscribe<EconomyAddMessage>([this](const EconomyAddMessage& m) { OnAdd(m); });
    *_subscriptions += _bus->Subscribe<EconomyConsumeMessage>([this](const EconomyConsumeMessage& m) {
        OnCount(m.Transaction.Item, m.PreviousAmount, m.NewAmount);
    });
    *_subscriptions += _bus->Subscribe<EconomyUpdateMessage>([this](const EconomyUpdateMessage& m) {
        // One with a world position was animated by its add message.
        if (!m.Transaction.WorldPosition) OnCount(m.Transaction.Item, m.PreviousAmount, m.NewAmount);
    });
}

void EconomyMonitor::OnDeactivated() {
    MonitorBase::OnDeactivated();
    if (auto* coins = GetContainer(ContainerRole::Gold)) coins->Clear();
}

const std::vector<engine::Handle<StatefulComponent>>& EconomyMonitor::ItemViews(Item item) const {
    // The static empty list gives callers a valid reference for an item without views.
    static const std::vector<engine::Handle<StatefulComponent>> none;
    auto it = _viewsByItem->find(item);
    return it == _viewsByItem->end() ? none : it->second;
}

void EconomyMonitor::AddItemView(Item item, StatefulComponent* view, const std::string& placement) {
    if (!view) return;
    auto& views = (*_viewsByItem)[item];
    // Views that have been destroyed are dropped here, whenever another view registers for the
    // same item.
    std::erase_if(views, [](const auto& h) { return !h.Get(); });
    // A view registered twice keeps its first placement and button listener, and its number is not
    // refreshed.
    if (std::any_of(views.begin(), views.end(), [view](const auto& h) { return h.Get() == view; })) return;
    views.emplace_back(view);
    if (Ext::HasButton(view, ButtonRole::Select)) {
        // The listener copies the bus pointer and the placement, so a tap does not depend on this
        // object.
        auto bus = _bus;
        Ext::SetButtonListener(view, ButtonRole::Select, [bus, placement] {
            if (bus) bus->Publish(ShopPopupRequestMessage{placement});
        });
    }
    UpdateView(item, view);
}

void EconomyMonitor::SetQuantity(TextReference* text, int value) {
    if (text) text->SetText(std::to_string(value));
}

void EconomyMonitor::UpdateView(Item item, StatefulComponent* view) {
    if (!view || !_economy) return;
    // A count still running would overwrite the exact amount with its own next step.
    if (auto it = _motionByView->find(view); it != _motionByView->end()) it->second.Cancel();
    SetQuantity(Ext::GetText(view, TextRole::Quantity), _economy->GetAmount(item));
}

void EconomyMonitor::UpdateViews(Item item) {
    for (auto& h : ItemViews(item))
        if (auto* view = h.Get()) UpdateView(item, view);
}

void EconomyMonitor::OnAdd(const EconomyAddMessage& m) {
    const auto& t = m.Transaction;
    // Only gold with a world position is animated here; other additions leave this handler without
    // any change.
    if (t.Item != Item::Gold || !t.WorldPosition) return;
    // The view named by the transaction gets the coins, whether or not it has been registered.
    FlyIn(t.View, m.PreviousAmount, m.NewAmount, *t.WorldPosition,
          t.ParticleCount.value_or(static_cast<float>(DefaultParticleCount)));
    for (auto& h : ItemViews(Item::Gold))
        if (auto* view = h.Get(); view && view != t.View) UpdateView(Item::Gold, view);
}

void EconomyMonitor::OnCount(Item item, int from, int to) {
    for (auto& h : ItemViews(item))
        if (auto* view = h.Get()) Count(view, Ext::GetText(view, TextRole::Quantity), from, to, CountSeconds, 0);
}

void EconomyMonitor::Count(StatefulComponent* view, TextReference* text, int from, int to, float seconds,
                           float delay) {
    if (!view || !text) return;
    // A running count stops where it stands; the new one starts from the message's amount.
    if (auto it = _motionByView->find(view); it != _motionByView->end()) it->second.Cancel();
    // Written at once because the tween may be delayed: going from 100 to 150, the text reads 100
    // until the coins arrive and then counts up.
    SetQuantity(text, from);
    engine::Handle<StatefulComponent> target(view);
    (*_motionByView)[view] = engine::Tween::Create(from, to, seconds)
                                 .WithDelay(delay)
                                 .WithClock(engine::TweenClock::Unscaled)
                                 .Bind([target, text](int value) {
                                     // The text is a plain pointer, so the handle to its view
                                     // decides whether it may still be used.
                                     if (target.Get()) text->SetText(std::to_string(value));
                                 });
}

void EconomyMonitor::FlyIn(StatefulComponent* view, int from, int to, engine::Vector3 worldPosition,
                           float particleCount) {
    if (!view) return;
    // Prefers the quantity text and falls back to the gold text; a view with neither gets no coins
    // and no count.
    auto* text = Ext::HasText(view, TextRole::Quantity) ? Ext::GetText(view, TextRole::Quantity)
                 : Ext::HasText(view, TextRole::Gold)   ? Ext::GetText(view, TextRole::Gold)
                                                        : nullptr;
    if (!text) return;
    auto* targetObject = Ext::HasObject(view, ObjectRole::GoldTarget) ? Ext::GetObject(view, ObjectRole::GoldTarget)
                                                                       : nullptr;
    engine::Transform* target = targetObject && targetObject->Object.Get()
                                    ? targetObject->Object.Get()->transform()
                                    : nullptr;
    // The coins hold from the first frame; the count waits for the first of them to land.
    float delay = CoinSeconds;
    if (auto* coins = HasContainer(ContainerRole::Gold) ? GetContainer(ContainerRole::Gold) : nullptr; coins && target) {
        // Rounds and keeps at least one coin, so 2.6 gives 3 and 0 gives 1.
        int count = std::clamp(static_cast<int>(std::lround(particleCount)), 1, MaxCoins);
        engine::Vector3 start = WorldToCanvasSpace(worldPosition);
        engine::Handle<engine::Transform> goal(target);
        for (int i = 0; i < count; ++i) {
            auto* coin = coins->AddInstance();
            // Coins already launched keep flying if the container yields no more.
            if (!coin) break;
            engine::Handle<engine::GameObject> c(coin);
            coin->transform()->SetPosition(start);
            // Spreads the landings over less than 0.3 s: with 4 coins the extra times are 0,
            // 0.075, 0.15 and 0.225 s. The first adds nothing, which is why the delay above equals
            // its flight time.
            float spread = static_cast<float>(i) / static_cast<float>(count);
            engine::Tween::Create(0.0f, 1.0f, CoinSeconds + spread * 0.3f)
                .WithClock(engine::TweenClock::Unscaled)
                .WithEase(engine::Ease::InCubic)
                .WithOnComplete([c] {
                    if (auto* o = c.Get()) o->SetActive(false);  // the container reuses it
                })
                .Bind([c, goal, start](float k) {
                    auto* o = c.Get();
                    auto* g = goal.Get();
                    // The goal is read on each step, so coins still land on a target that moves
                    // during the flight.
                    if (o && g) o->transform()->SetPosition(start + (g->position() - start) * k);
                });
        }
    }
    // Runs even without a coin container or a target, so the number is updated with the same
    // delay.
    Count(view, text, from, to, FlyInCountSeconds, delay);
    if (!target) return;
    engine::Handle<engine::Transform> punch(target);
    // Truncates where the coin count rounds, and may be 0: a value of 2.6 gives 3 coins but 2
    // punches, and 0 gives one coin and none.
    int passes = std::clamp(static_cast<int>(particleCount), 0, 5);
    // Copied into the tweens so that the callbacks do not need this object.
    auto haptics = _haptics;
    auto audio = _audio;
    engine::AudioClipPtr clip = _sounds ? _sounds->Coin : nullptr;
    // Each pass lasts 0.1 s and starts 0.1 s after the one before, so they run back to back; five
    // take 0.5 s from the first landing.
    for (int i = 0; i < passes; ++i)
        engine::Tween::Create(0.0f, 1.0f, 0.1f)
            .WithDelay(delay + 0.1f * static_cast<float>(i))
            .WithClock(engine::TweenClock::Unscaled)
            .WithOnComplete([punch, haptics, audio, clip] {
                // Sets the exact rest scale, so the sine's rounding leaves nothing behind.
                if (auto* p = punch.Get()) p->SetLocalScale(engine::Vector3::one());
                if (haptics) haptics->PlayLight();
                if (audio && clip) audio->GetPlayer().Play(clip);
            })
            .Bind([punch](float k) {
                // Out to 1.2 and back within the pass.
                float s = 1.0f + 0.2f * std::sin(k * 3.14159265f);
                if (auto* p = punch.Get()) p->SetLocalScale({s, s, s});
            });
}

}  // namespace tidewind
