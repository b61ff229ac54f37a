#pragma once
#include <functional>
#include <memory>
#include <unordered_set>

#include "core/bootstrap/installer_base.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/bus/subscription.h"
#include "engine/di/container_builder.h"
#include "engine/object/object.h"
#include "services/interaction/interactable.h"

namespace tidewind {
namespace engine {
class Camera;
class Component;
class GameObject;
class IObjectResolver;
}  // namespace engine
class HapticModule;

// Turns touches on the board into calls on what they hit: a ray from the main
// camera through the finger, then the interactable on the hit object or above
// it, or the current interceptor. Owners switch the board's touches off and on.
class InteractionModule : public ModuleBase, public engine::IStartable {
public:
    using Interfaces = engine::TypeList<engine::IStartable>;
    static constexpr float MaxRayDistance = 1000;

    // The object the finger's ray hits, with the hit filled in; null for none.
    using HitTest = std::function<engine::GameObject*(const engine::Finger&, engine::RaycastHit&)>;

    explicit InteractionModule(engine::IObjectResolver& resolver);
    InteractionModule(engine::Camera* camera, std::shared_ptr<HapticModule> hapticModule);
    ~InteractionModule() override;

    // Multi-touch off, the "Default" layer, and the finger events.
    void Start() override;

    void EnableRestriction(const void* owner = nullptr);
    void DisableRestriction(const void* owner = nullptr);
    void SetRestrictedInteractable(IInteractable* interactable) { _restrictedInteractable = interactable; }
    void SetLayerMask(int layerMask) { _layerMask = layerMask; }
    void SetTouchInterceptor(ITouchInterceptor* interceptor) { _touchInterceptor = interceptor; }
    void ClearTouchInterceptor() { _touchInterceptor = nullptr; }
    // Completes at the next accepted touch; a newer wait replaces this one, which
    // then never completes.
    engine::Task<> OnInteractAsync(engine::CancellationToken token);

    bool IsInteractionRestricted() const { return _isInteractionRestricted; }
    IInteractable* RestrictedInteractable() const { return _restrictedInteractable; }
    // In place of the camera ray and the physics query, for tests.
    void SetHitTest(HitTest hitTest) { _hitTest = std::move(hitTest); }

    void OnFingerDown(const engine::Finger& finger);
    void OnFingerUpdate(const engine::Finger& finger);
    void OnFingerUp(const engine::Finger& finger);

private:
    engine::GameObject* Raycast(const engine::Finger& finger, engine::RaycastHit& hit) const;
    // The drag interactable of the touch in progress, while its object lives.
    IDragInteractable* CurrentDrag() const;

    engine::Handle<engine::Camera> _camera;
    std::shared_ptr<HapticModule> _hapticModule;
    IInteractable* _currentInteractable = nullptr;
    // Pooled carriers come and go between a touch and its lift.
    engine::Handle<engine::Component> _currentComponent;
    bool _currentIsComponent = false;
    IInteractable* _restrictedInteractable = nullptr;
    ITouchInterceptor* _touchInterceptor = nullptr;
    bool _isInteractionRestricted = false;
    int _layerMask = ~0;
    std::shared_ptr<engine::TaskCompletionSource<>> _onClickAsync;
    std::unordered_set<const void*> _blockers;
    HitTest _hitTest;
    engine::DisposableBag _subscriptions;
};

}  // namespace tidewind
