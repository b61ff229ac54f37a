/*
 * Plays the reward popup from reveal to payout. Show arranges the payouts, pops one element per
 * item through Reveal and brings up the Claim button last. OnClaim sends the elements to their
 * counters through Fly, which asks GetItemTarget where to go; each landing lets the economy update
 * that item, and Finish lets go of the rest as it closes the popup. Callbacks and coroutines here
 * can outlive the popup or the current show, so they hold handles instead of raw pointers, and the
 * delayed steps of opening and closing also compare a generation number.
 */
#include "screens/rewards/fulfill_reward_monitor.h"

#include <algorithm>

#include "core/states/game_machine.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "services/economy/economy_module.h"
#include "services/purchasing/purchasing_types.h"
#include "ui/assets/screen_data_assets.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;

namespace {
// Compared with the machine's active state name in GetItemTarget, so keys given to SetTargetViews
// must match these strings exactly for rewards to fly.
constexpr const char* MainMenuState = "GameMainMenuState";
constexpr const char* PlayingState = "GamePlayingState";

// Prefers the styled text over the plain one and gives null when the reference holds neither;
// Scale accepts that null, so callers pass the result straight on.
engine::Transform* TextTransform(TextReference* text) {
    if (!text) return nullptr;
    if (auto* t = text->StyledText.Get()) return t->transform();
    if (auto* t = text->Text.Get()) return t->transform();
    return nullptr;
}

// Applies the start scale at once, so the object already has it while the delay runs. A null
// transform gives an empty handle, which Show uses to tell that no animation started. The unscaled
// clock keeps the motion independent of the game's time scale.
engine::MotionHandle Scale(engine::Transform* t, float from, float to, float seconds, float delay, engine::Ease ease) {
    if (!t) return {};
    engine::Handle<engine::Transform> h(t);
    t->SetLocalScale({from, from, from});
    return engine::Tween::Create(from, to, seconds)
        .WithDelay(delay)
        .WithEase(ease)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([h](float s) {
            // The transform may be destroyed while the tween runs, so it is looked up again on
            // each step.
            if (auto* x = h.Get()) x->SetLocalScale({s, s, s});
        });
}
// A burst that grows and goes, then leaves its object to the container for the next one.
void Sparkle(engine::GameObject* sparkle) {
    engine::Handle<engine::GameObject> h(sparkle);
    engine::Tween::Create(0.3f, 1.6f, 0.45f)
        .WithClock(engine::TweenClock::Unscaled)
        .WithEase(engine::Ease::OutCubic)
        .WithOnComplete([h] {
            if (auto* o = h.Get()) o->SetActive(false);
        })
        .Bind([h](float s) {
            if (auto* o = h.Get()) o->transform()->SetLocalScale({s, s, s});
        });
}
}  // namespace

// A service that does not resolve stays null, and the code checks each of these pointers before
// use: without the economy the popup still plays, without the machine nothing flies.
void FulfillRewardMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _economy = resolver.TryResolve<EconomyModule>();
    _machine = resolver.TryResolve<GameMachine>();
    _payouts = resolver.TryResolve<Payouts>();
    _bus = resolver.TryResolve<engine::MessageBus>();
}

void FulfillRewardMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Claim, [this] { OnClaim(); });
    if (!_bus) return;
    // A purchase that completed with its screen gone is shown here as it is granted.
    *_subscriptions += _bus->Subscribe<PurchaseRevealMessage>([this](const PurchaseRevealMessage& m) {
        // Arranged here only to learn the final item types: a Boosters payout must hold back the
        // three separate boosters, not Boosters itself. Show gets the raw list and arranges it
        // again.
        auto payouts = Arrange(m.Args.FulfillPayouts);
        if (payouts.empty()) return;
        std::vector<Item> items;
        for (auto& p : payouts) items.push_back(p.Type);
        // Has to be on before the grant changes the balance, or the counters would move ahead of
        // the fly-in.
        if (_economy) _economy->EnableUpdateInterceptor(items);
        Show(m.Args.FulfillPayouts, 0).Forget();
    });
}

std::vector<FulfillPayout> FulfillRewardMonitor::Arrange(std::vector<FulfillPayout> payouts) {
    std::vector<FulfillPayout> out;
    for (auto& p : payouts) {
        // Each of the three boosters gets the full quantity, not a share: Boosters x2 becomes two
        // undo, two shuffle and two capacity.
        if (p.Type == Item::Boosters) {
            for (Item booster : {Item::UndoBooster, Item::ShuffleBooster, Item::CapacityBooster})
                out.push_back({booster, p.Quantity});
        } else {
            out.push_back(p);
        }
    }
    // Swaps in place, so the other items may change order. [Life, Undo, Gold] becomes [Undo, Life,
    // Gold] at i = 0 and [Gold, Life, Undo] at i = 2. Without gold a life still goes second, and a
    // life on its own stays first.
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].Type == Item::Gold) std::swap(out[i], out[0]);
        if (out[i].Type == Item::Life && out.size() >= 2) std::swap(out[i], out[1]);
    }
    return out;
}

// Null when the screen has no background image or the image has no canvas group; SetAlpha and
// OnClaim both accept that and skip the fade.
engine::CanvasGroup* FulfillRewardMonitor::BackgroundGroup() {
    auto* image = HasImage(ImageRole::Background) ? GetImage(ImageRole::Background) : nullptr;
    return image ? image->gameObject()->GetComponent<engine::CanvasGroup>() : nullptr;
}

void FulfillRewardMonitor::SetAlpha(engine::CanvasGroup* group, float alpha) {
    if (group) group->alpha = alpha;
}

engine::Task<> FulfillRewardMonitor::Show(std::vector<FulfillPayout> payouts, float delay) {
    if (payouts.empty() || !_monitors) co_return;
    engine::Handle<FulfillRewardMonitor> self(this);
    // Makes an earlier Show stale, along with its Claim timer and any pending Close: each saved
    // the older number and stops when it no longer matches.
    int generation = ++_generation;
    _motions->Complete();
    _motions->Cancel();
    SetAlpha(gameObject()->GetComponent<engine::CanvasGroup>(), 0);
    // The fade in OnClaim leaves the background at 0, so a popup shown again has to start from
    // full alpha.
    SetAlpha(BackgroundGroup(), 1);
    _shown->clear();
    _isElementMoveStarted = false;
    // Input stays off through the delay and the reveal; finishOpen restores it together with the
    // Claim button.
    _monitors->DisableRaycaster(this);
    _monitors->Additive<FulfillRewardMonitor>(&NoTransition::Instance, true);
    auto* claim = GetButton(ButtonRole::Claim);
    if (claim) claim->gameObject()->SetActive(false);

    if (delay > 0) co_await engine::Delay(delay, engine::DelayType::UnscaledDeltaTime);
    // During the delay the popup may have been destroyed or a newer Show may have taken over;
    // carrying on would fill the container a second time.
    if (!self.Get() || generation != _generation) co_return;

    SetAlpha(gameObject()->GetComponent<engine::CanvasGroup>(), 1);
    _motions->Add(Scale(TextTransform(GetText(TextRole::Title)), AlmostZero, 1, GrowSeconds, TitleDelay,
                        engine::Ease::OutBack));
    auto arranged = Arrange(std::move(payouts));
    // Starts at 2 so that the first item pops at 2 * 0.1 = 0.2 s, together with the title; three
    // items pop at 0.2, 0.3 and 0.4 s.
    int index = 2;
    if (auto* items = GetContainer(ContainerRole::Item)) {
        items->Clear();
        for (auto& payout : arranged)
            if (auto* element = items->AddStatefulComponent()) Reveal(element, payout, index++);
        if (auto* rect = items->UiRect()) engine::LayoutRebuilder::ForceRebuildLayoutImmediate(rect);
    }
    // Claim follows the last item: three items give index 5, so its text starts growing at 5 *
    // 0.135 = 0.675 s and is full size at 1.175 s.
    index = 2 + static_cast<int>(arranged.size());
    auto grow = Scale(TextTransform(GetText(TextRole::Claim)), AlmostZero, 1, GrowSeconds, index * ClaimStep,
                      engine::Ease::OutBack);
    _motions->Add(grow);
    engine::Handle<engine::Button> claimHandle(claim);
    // Runs from a tween that is not in _motions, so cancelling the group does not stop it; the
    // generation check keeps an old timer from enabling Claim in a newer show.
    auto finishOpen = [self, claimHandle, generation] {
        auto* s = self.Get();
        if (!s || generation != s->_generation) return;
        if (s->_monitors) s->_monitors->RestoreRaycaster(s);
        if (auto* c = claimHandle.Get()) c->gameObject()->SetActive(true);
    };
    // The timer has the same delay and length as the text's growth, so the button becomes usable
    // just as the text reaches full size. With no Claim text there is nothing to wait for, and the
    // popup opens for input at once.
    if (grow.IsActive())
        engine::Tween::Create(0.0f, 1.0f, GrowSeconds)
            .WithDelay(index * ClaimStep)
            .WithClock(engine::TweenClock::Unscaled)
            .WithOnComplete(finishOpen)
            .RunWithoutBinding();
    else
        finishOpen();

    // Polls the active state, so the task ends however the monitor gets deactivated. There is no
    // generation check here: a Show overtaken at this point waits until the newer popup closes
    // too.
    while (self.Get() && self->_monitors && self->_monitors->IsActive<FulfillRewardMonitor>())
        co_await engine::NextFrame();
}

void FulfillRewardMonitor::Reveal(StatefulComponent* element, const FulfillPayout& payout, int index) {
    _shown->emplace_back(engine::Handle<StatefulComponent>(element), payout);
    if (_payouts)
        if (auto it = _payouts->Icons.find(payout.Type); it != _payouts->Icons.end())
            Ext::SetImage(element, ImageRole::Item, it->second);
    Ext::SetText(element, TextRole::Quantity,
                 Shop::FormatItemQuantity(payout.Type, static_cast<int>(payout.Quantity)));
    // Fly shrinks this text to almost nothing, so an element used again would otherwise show no
    // quantity.
    if (auto* quantity = TextTransform(Ext::GetText(element, TextRole::Quantity)))
        quantity->SetLocalScale(engine::Vector3::one());
    auto* t = element->transform();
    t->SetLocalScale({AlmostZero, AlmostZero, AlmostZero});
    float delay = static_cast<float>(index) * RevealStep;
    engine::Handle<engine::Transform> at(t);
    engine::Handle<FulfillRewardMonitor> self(this);
    // The sparkle comes with the pop.
    _motions->Add(engine::Tween::Create(0.0f, 1.0f, 0.0f)
                      .WithDelay(delay)
                      .WithClock(engine::TweenClock::Unscaled)
                      .WithOnComplete([self, at] {
                          // A zero-length tween serves as a timer; being in _motions, it is
                          // completed or cancelled with the rest of the reveal.
                          auto* s = self.Get();
                          auto* particles = s && s->HasContainer(ContainerRole::Particle)
                                                ? s->GetContainer(ContainerRole::Particle)
                                                : nullptr;
                          if (auto* p = particles ? particles->AddInstance() : nullptr; p && at.Get()) {
                              p->transform()->SetPosition(at->position());
                              Sparkle(p);
                          }
                      })
                      .RunWithoutBinding());
    _motions->Add(Scale(t, AlmostZero, 1, GrowSeconds, delay, engine::Ease::OutBack));
    t->SetLocalScale({AlmostZero, AlmostZero, AlmostZero});
}

void FulfillRewardMonitor::OnClaim() {
    // Hidden first, so a second tap cannot start the flights again.
    if (auto* claim = GetButton(ButtonRole::Claim)) claim->gameObject()->SetActive(false);
    bool moved = false;
    int k = 1;
    // The last item leaves first: with three, indices 2, 1 and 0 start at 0.175, 0.35 and 0.525 s.
    // Fly stands left of the || so that it runs for each element even after one has moved.
    for (size_t i = _shown->size(); i-- > 0; ++k) moved = Fly(i, k) || moved;
    // With nothing shown or no target on the current screen there is no flight to wait for, so the
    // popup closes right away.
    if (!moved) {
        Finish();
        return;
    }
    if (auto* background = BackgroundGroup()) {
        engine::Handle<engine::CanvasGroup> h(background);
        _motions->Add(engine::Tween::Create(1.0f, 0.0f, GrowSeconds)
                          .WithClock(engine::TweenClock::Unscaled)
                          .Bind([h](float a) {
                              if (auto* g = h.Get()) g->alpha = a;
                          }));
    }
    _motions->Add(
        Scale(TextTransform(GetText(TextRole::Title)), 1, AlmostZero, GrowSeconds, 0, engine::Ease::InBack));
    _motions->Add(
        Scale(TextTransform(GetText(TextRole::Claim)), 1, AlmostZero, GrowSeconds, 0, engine::Ease::InBack));
    Close(true).Forget();
}

engine::Task<> FulfillRewardMonitor::Close(bool afterFlights) {
    engine::Handle<FulfillRewardMonitor> self(this);
    int generation = _generation;
    if (afterFlights) {
        while (self.Get() && self->_motions->IsPlaying()) co_await engine::NextFrame();
        // Landing sparkles (0.45 s) and counter squashes (0.2 s) are outside _motions, so this
        // pause gives them time to play before Finish clears the particles.
        co_await engine::Delay(AfterFlySeconds, engine::DelayType::UnscaledDeltaTime);
    }
    // A Show that started during the wait owns the popup now, and finishing here would close it.
    if (auto* s = self.Get(); s && generation == s->_generation) s->Finish();
}

void FulfillRewardMonitor::Finish() {
    if (auto* particles = HasContainer(ContainerRole::Particle) ? GetContainer(ContainerRole::Particle) : nullptr)
        particles->Clear();
    if (_monitors) {
        // Needed for a claim without flights as well as after them; deactivating then ends the
        // wait loop in Show.
        _monitors->RestoreRaycaster(this);
        _monitors->Deactivate(this);
    }
    // Whatever did not fly updates now.
    if (_economy) _economy->DisableUpdateInterceptor();
}

// Starts one flight after moveIndex * FlyStep seconds and returns false when the element or its
// target is gone. Such an item keeps its old balance until Finish switches the interceptor off.
bool FulfillRewardMonitor::Fly(size_t index, int moveIndex) {
    auto& [handle, payout] = (*_shown)[index];
    auto* element = handle.Get();
    auto* target = element ? GetItemTarget(payout.Type) : nullptr;
    if (!target) return false;
    _isElementMoveStarted = true;
    float d = static_cast<float>(moveIndex) * FlyStep;
    // Gone by d + 0.4, shortly before the element lands at d + 0.5.
    _motions->Add(Scale(TextTransform(Ext::GetText(element, TextRole::Quantity)), 1, AlmostZero, 0.2f, d + 0.2f,
                        engine::Ease::Linear));
    auto* t = element->transform();
    engine::Handle<engine::Transform> from(t), to(target);
    engine::Handle<StatefulComponent> el(element);
    engine::Handle<FulfillRewardMonitor> self(this);
    engine::Vector3 start = t->position();
    Item item = payout.Type;
    _motions->Add(engine::Tween::Create(0.0f, 1.0f, GrowSeconds)
                      .WithDelay(d)
                      .WithEase(engine::Ease::InBack)
                      .WithClock(engine::TweenClock::Unscaled)
                      .WithOnComplete([self, el, to, item] {
                          auto* s = self.Get();
                          // Released before the target is checked, so the balance updates even if
                          // the counter vanished during the flight.
                          if (s && s->_economy) s->_economy->ContinueUpdateFor(item);
                          if (auto* e = el.Get()) e->gameObject()->SetActive(false);
                          auto* goal = to.Get();
                          if (!s || !goal) return;
                          auto* particles = s->HasContainer(ContainerRole::Particle)
                                                ? s->GetContainer(ContainerRole::Particle)
                                                : nullptr;
                          if (auto* p = particles ? particles->AddInstance() : nullptr) {
                              p->transform()->SetPosition(goal->position());
                              Sparkle(p);
                          }
                          // A short squash of the counter as the reward lands.
                          auto base = goal->localScale();
                          engine::Tween::Create(0.0f, 1.0f, 0.2f)
                              .WithClock(engine::TweenClock::Unscaled)
                              .WithOnComplete([to, base] {
                                  if (auto* g = to.Get()) g->SetLocalScale(base);
                              })
                              .Bind([to, base](float k) {
                                  // Rises from 0 to 1 and falls back to 0: halfway, at k = 0.5,
                                  // the counter is 20% wider and 10% lower than base.
                                  float w = std::sin(k * 3.14159265f);
                                  if (auto* g = to.Get())
                                      g->SetLocalScale({base.x * (1 + 0.2f * w), base.y * (1 - 0.1f * w),
                                                        base.z * (1 + 0.2f * w)});
                              });
                      })
                      .Bind([from, to, start](float k) {
                          auto* f = from.Get();
                          auto* g = to.Get();
                          // Reads the target's position on each step, so a moving counter is still
                          // hit. InBack dips below 0 first, which makes the element back away
                          // before it flies.
                          if (f && g) f->SetPosition(start + (g->position() - start) * k);
                      }));
    _motions->Add(Scale(t, 1, 0.5f, 0.3f, d + 0.2f, engine::Ease::Linear));
    return true;
}

// A later call for the same state replaces its views, and a null View turns flights off for that
// state.
void FulfillRewardMonitor::SetTargetViews(const std::string& stateName, TargetViews views) {
    (*_targets)[stateName] = std::move(views);
}

// Null means the reward does not fly; Fly reports that and the balance waits for Finish. Other
// states give null even when views are registered for them.
engine::Transform* FulfillRewardMonitor::GetItemTarget(Item item) const {
    if (!_machine) return nullptr;
    auto state = _machine->ActiveStateName();
    auto it = _targets->find(state);
    if (it == _targets->end() || !it->second.View) return nullptr;
    auto* view = it->second.View;
    auto objectTransform = [view](ObjectRole role) -> engine::Transform* {
        auto* o = Ext::HasObject(view, role) ? Ext::GetObject(view, role) : nullptr;
        return o && o->Object.Get() ? o->Object.Get()->transform() : nullptr;
    };
    if (state == MainMenuState) {
        if (item == Item::Gold) return objectTransform(ObjectRole::GoldTarget);
        if (item == Item::Life) return objectTransform(ObjectRole::Life);
        // Boosters and other items without a counter in the menu fly to the parent of the Play
        // button.
        auto* play = Ext::HasButton(view, ButtonRole::Play) ? Ext::GetButton(view, ButtonRole::Play) : nullptr;
        return play ? play->transform()->parent() : nullptr;
    }
    if (state == PlayingState) {
        if (item == Item::Gold) {
            auto* gold = Ext::HasInnerComponent(view, InnerComponentRole::Gold)
                             ? Ext::GetInnerComponent(view, InnerComponentRole::Gold)
                             : nullptr;
            return gold ? gold->transform() : nullptr;
        }
        if (item == Item::ShuffleBooster || item == Item::UndoBooster || item == Item::CapacityBooster)
            return it->second.BoosterTarget ? it->second.BoosterTarget(item) : nullptr;
        // Whatever is neither gold nor a booster, a life included, lands on the level text.
        return TextTransform(Ext::HasText(view, TextRole::CurrentLevel) ? Ext::GetText(view, TextRole::CurrentLevel)
                                                                        : nullptr);
    }
    return nullptr;
}

}  // namespace tidewind
