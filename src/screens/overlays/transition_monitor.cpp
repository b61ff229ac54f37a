/*
 * Covers scene changes with a curtain built from two values, the canvas group's alpha and the
 * effect's transition rate. The bus messages before and after a load lead to Close and Open,
 * unless the scene's transition data says the level moves in or out by itself. Close ends with
 * alpha 1 and rate 0, which is where Open starts, so the two must keep matching end values. Both
 * are coroutines that check a handle to this object before going on to their next motion.
 */
#include "screens/overlays/transition_monitor.h"

#include "engine/async/loop_awaiters.h"
#include "engine/bus/message_bus.h"
#include "engine/di/lifetime_scope.h"
#include "engine/object/game_object.h"
#include "engine/tween/tween.h"
#include "gameplay/level/level.h"
#include "services/interaction/interaction_module.h"
#include "services/scenes/scene_module.h"

namespace tidewind {

void TransitionMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    // Held without ownership: the shared pointer from the resolver is let go here.
    _blocker = resolver.TryResolve<RaycastBlockerMonitor>().get();
    _interactionModule = resolver.TryResolve<InteractionModule>();
    _sceneModule = resolver.TryResolve<SceneModule>();
    _bus = resolver.TryResolve<engine::MessageBus>();
}

void TransitionMonitor::Awake() {
    _effect = GetComponentInChildren<engine::UIEffect>(true);
    _canvasGroup = GetComponent<engine::CanvasGroup>();
}

void TransitionMonitor::Setup() {
    MonitorBase::Setup();
    if (!_bus) return;
    *_subscriptions += _bus->SubscribeAsync<ScenePreLoadMessage>(
        [this](const ScenePreLoadMessage&, engine::CancellationToken token) {
            // Returning the task lets the publisher wait until the curtain has closed.
            return OnScenePreLoad(token);
        });
    *_subscriptions += _bus->SubscribeAsync<ScenePostLoadMessage>(
        [this](const ScenePostLoadMessage&, engine::CancellationToken token) {
            return OnScenePostLoad(token);
        });
}

void TransitionMonitor::OnActivated() {
    MonitorBase::OnActivated();
    if (_blocker) _blocker->Block(this);
    if (_interactionModule) _interactionModule->EnableRestriction(this);
}

void TransitionMonitor::OnDeactivated() {
    MonitorBase::OnDeactivated();
    // Releases must name the same owner as OnActivated did, or the block and the restriction would
    // stay.
    if (_blocker) _blocker->Unblock(this);
    if (_interactionModule) _interactionModule->DisableRestriction(this);
}

engine::Task<> TransitionMonitor::OnScenePreLoad(engine::CancellationToken token) {
    // A level that leaves by the camera slide needs no curtain.
    if (auto* scene = _sceneModule ? _sceneModule->Container() : nullptr)
        if (auto data = scene->TryResolve<LevelTransitionData>(); data && data->Exit) co_return;
    // With no scene container or no transition data the curtain closes as usual.
    try {
        co_await Close(token);
    } catch (const engine::OperationCanceledException&) {
        // the next load took over; the curtain stays as it is
    }
}

engine::Task<> TransitionMonitor::OnScenePostLoad(engine::CancellationToken token) {
    if (auto* scene = _sceneModule ? _sceneModule->Container() : nullptr) {
        if (auto data = scene->TryResolve<LevelTransitionData>(); data && data->Enter) {
            // The level brings itself in, so a curtain still up is dropped at once, without the
            // opening motions.
            gameObject()->SetActive(false);
            co_return;
        }
    }
    try {
        // A cancelled opening skips its last step, so the object stays active at the values it had
        // reached, and the exception goes no further than this handler.
        co_await Open(token);
    } catch (const engine::OperationCanceledException&) {
    }
}

void TransitionMonitor::SetAlpha(float alpha) {
    if (auto* group = _canvasGroup.Get()) group->alpha = alpha;
}

void TransitionMonitor::SetRate(float rate) {
    if (auto* effect = _effect.Get()) effect->SetTransitionRate(rate);
}

engine::Task<> TransitionMonitor::Move(float from, float to, float duration,
                                       void (TransitionMonitor::*set)(float),
                                       engine::CancellationToken token) {
    // The tween can outlive this object, so each step goes through the handle and the setter is
    // skipped once the object is gone.
    engine::Handle<TransitionMonitor> self(this);
    auto motion = engine::Tween::Create(from, to, duration)
                      .WithClock(engine::TweenClock::Unscaled)
                      .Bind([self, set](float v) {
                          if (auto* s = self.Get()) (s->*set)(v);
                      });
    co_await motion.ToTask(token);
}

engine::Task<> TransitionMonitor::Close(engine::CancellationToken token) {
    engine::Handle<TransitionMonitor> self(this);
    gameObject()->SetActive(true);
    co_await engine::NextFrame(token);
    // The object may have been destroyed during the wait, and the next line reads its members.
    if (!self.Get()) co_return;
    co_await Move(0, 1, FadeDuration, &TransitionMonitor::SetAlpha, token);
    if (!self.Get()) co_return;
    // Fade and effect run one after the other, 0.25 s and then 0.35 s by default, so a load waits
    // about 0.6 s plus a frame.
    co_await Move(1, 0, EffectDuration, &TransitionMonitor::SetRate, token);
}

engine::Task<> TransitionMonitor::Open(engine::CancellationToken token) {
    engine::Handle<TransitionMonitor> self(this);
    co_await engine::NextFrame(token);
    co_await engine::Delay(Delay, false, token);
    if (!self.Get()) co_return;
    // Reverses Close: the effect runs back first while alpha is still 1, then the curtain fades.
    // With the defaults that is 0.1 + 0.35 + 0.35 = 0.8 s plus a frame.
    co_await Move(0, 1, EffectDuration, &TransitionMonitor::SetRate, token);
    if (!self.Get()) co_return;
    co_await Move(1, 0, EffectDuration, &TransitionMonitor::SetAlpha, token);
    // Switched off only after the fade, which also ends the hold on input.
    if (auto* s = self.Get()) s->gameObject()->SetActive(false);
}

}  // namespace tidewind
