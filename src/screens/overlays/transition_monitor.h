#pragma once
#include <memory>

#include "core/views/fresh_on_copy.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"
#include "engine/bus/subscription.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_effect.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

class InteractionModule;
class SceneModule;

// The curtain around every scene load: it closes before the load (the load waits
// for it) and opens after. While it is on it holds the input blocker and the touch
// restriction with itself as owner.
class TransitionMonitor : public MonitorBase {
public:
    float FadeDuration = 0.25f;
    float EffectDuration = 0.35f;
    float Delay = 0.1f;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;
    void OnDeactivated() override;

    engine::Task<> Close(engine::CancellationToken token);
    engine::Task<> Open(engine::CancellationToken token);

protected:
    void Awake() override;

private:
    engine::Task<> OnScenePreLoad(engine::CancellationToken token);
    engine::Task<> OnScenePostLoad(engine::CancellationToken token);
    // A motion of one of the two curtain values on unscaled time.
    engine::Task<> Move(float from, float to, float duration, void (TransitionMonitor::*set)(float),
                        engine::CancellationToken token);
    void SetAlpha(float alpha);
    void SetRate(float rate);

    RaycastBlockerMonitor* _blocker = nullptr;
    std::shared_ptr<InteractionModule> _interactionModule;
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<engine::MessageBus> _bus;
    engine::Handle<engine::UIEffect> _effect;
    engine::Handle<engine::CanvasGroup> _canvasGroup;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
};

}  // namespace tidewind
