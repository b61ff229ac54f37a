#pragma once
#include <memory>

#include "engine/async/cancellation.h"
#include "engine/bus/message_bus.h"
#include "engine/bus/subscription.h"
#include "engine/di/object_resolver.h"
#include "engine/ecs/systems.h"
#include "engine/ecs/world.h"

namespace tidewind {

class SceneModule;

// Base of every level system. Waking injects it from the scene scope's
// container, takes the scene-load token and builds its subscriptions.
class SystemBase : public engine::ecs::System {
public:
    void OnAwake() override;
    void Dispose() override;

    // Set by the scene scope once its container is built.
    void SetResolver(engine::IObjectResolver* resolver) { _resolver = resolver; }
    engine::ecs::World& World() const { return *_world; }
    engine::CancellationToken SceneLoadToken;

protected:
    // Takes what the system needs from the container; runs before BuildMessages.
    virtual void Inject(engine::IObjectResolver& resolver) { (void)resolver; }
    virtual void BuildMessages(engine::DisposableBag& bag) { (void)bag; }

    template <class T, class F>
    void Subscribe(engine::DisposableBag& bag, F&& handler) {
        if (_bus) bag.Add(_bus->Subscribe<T>(std::forward<F>(handler)));
    }
    template <class T>
    void Publish(const T& message) {
        if (_bus) _bus->Publish(message);
    }

    engine::IObjectResolver* _resolver = nullptr;
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<engine::MessageBus> _bus;
    engine::DisposableBag _messageDisposable;
};

// A system filed on the physics step.
class FixedStepSystemBase : public SystemBase {
public:
    engine::ecs::SystemStep Step() const override { return engine::ecs::SystemStep::Fixed; }
};

}  // namespace tidewind
