/*
 * Follows one touch from finger down to lift. OnFingerDown finds the target and remembers it, and
 * OnFingerUpdate and OnFingerUp reach that same target through CurrentDrag without casting another
 * ray. Start connects the three to the input events. An accepted touch also plays the selection
 * haptic and completes the wait held by OnInteractAsync.
 */
#include "services/interaction/interaction_module.h"

#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/input/touch_input.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "services/haptics/haptic_module.h"

namespace tidewind {

InteractionModule::InteractionModule(engine::IObjectResolver& resolver)
    : InteractionModule(resolver.TryResolve<engine::Camera>().get(), resolver.TryResolve<HapticModule>()) {}

InteractionModule::InteractionModule(engine::Camera* camera, std::shared_ptr<HapticModule> hapticModule)
    : _camera(camera), _hapticModule(std::move(hapticModule)) {}

InteractionModule::~InteractionModule() {
    // a wait still pending would never resume
    if (_onClickAsync) _onClickAsync->TrySetCanceled();
}

void InteractionModule::Start() {
    // The _current fields describe a single touch, so a second finger would overwrite the first
    // one's target.
    engine::TouchInput::SetMultiTouch(false);
    // Replaces a mask passed to SetLayerMask before Start.
    _layerMask = engine::LayerMask::GetMask({"Default"});
    _subscriptions += engine::TouchInput::OnFingerDown([this](const engine::Finger& f) { OnFingerDown(f); });
    _subscriptions +=
        engine::TouchInput::OnFingerUpdate([this](const engine::Finger& f) { OnFingerUpdate(f); });
    _subscriptions += engine::TouchInput::OnFingerUp([this](const engine::Finger& f) { OnFingerUp(f); });
}

// Each owner counts once, however often it calls. With owners A and B both restricting, touches
// return only after both have called DisableRestriction. A null owner is not recorded, so its
// restriction ends with the next DisableRestriction that finds no owners left.
void InteractionModule::EnableRestriction(const void* owner) {
    if (owner) _blockers.insert(owner);
    _isInteractionRestricted = true;
}

void InteractionModule::DisableRestriction(const void* owner) {
    if (owner) _blockers.erase(owner);
    if (_blockers.empty()) _isInteractionRestricted = false;
}

engine::Task<> InteractionModule::OnInteractAsync(engine::CancellationToken token) {
    auto source = std::make_shared<engine::TaskCompletionSource<>>();
    // The replaced wait ends cancelled rather than never: its caller is not left hanging.
    if (_onClickAsync) _onClickAsync->TrySetCanceled();
    _onClickAsync = source;
    auto wait = engine::AttachExternalCancellation(source->GetTask(), token);
    co_await wait;
    // A newer call may have stored its own source during the wait; that one must stay.
    if (_onClickAsync == source) _onClickAsync.reset();
}

engine::GameObject* InteractionModule::Raycast(const engine::Finger& finger, engine::RaycastHit& hit) const {
    if (_hitTest) return _hitTest(finger, hit);
    auto* camera = _camera.Get();
    if (!camera) return nullptr;
    auto ray = camera->ScreenPointToRay(finger.ScreenPosition);
    if (!engine::Physics::Raycast(ray, hit, MaxRayDistance, _layerMask)) return nullptr;
    auto* transform = hit.transform();
    return transform ? transform->gameObject() : nullptr;
}

void InteractionModule::OnFingerDown(const engine::Finger& finger) {
    if (finger.IsOverGui()) return;
    engine::RaycastHit hit;
    auto* hitObject = Raycast(finger, hit);
    if (!hitObject) return;
    // Null is allowed while an interceptor is set: the touch then still counts for the haptic and
    // the wait.
    auto* interactable = hitObject->GetComponentInParent<IInteractable>(true);

    if (_touchInterceptor) {
        _touchInterceptor->Intercept(finger, hit);
    } else {
        if (!interactable) return;
        // With no _restrictedInteractable set, a restriction stops every interactable, since the
        // one found is not null here.
        if (_isInteractionRestricted && interactable != _restrictedInteractable) return;
        auto* drag = dynamic_cast<IDragInteractable*>(interactable);
        // A refused drag ends the touch before the haptic and the wait are reached.
        if (drag && !drag->CanStartInteract(finger, hit)) return;
        if (auto* touch = dynamic_cast<ITouchInteractable*>(interactable)) touch->Interact(finger, hit);
    }

    _currentInteractable = interactable;
    auto* component = dynamic_cast<engine::Component*>(interactable);
    _currentComponent = component;
    // Remembers that there was a component, so that CurrentDrag can tell one destroyed since the
    // touch from an interactable that never was a component. Only the first makes the raw pointer
    // unusable.
    _currentIsComponent = component != nullptr;
    if (_hapticModule) _hapticModule->PlaySelection();
    if (_onClickAsync) _onClickAsync->TrySetResult();
}

IDragInteractable* InteractionModule::CurrentDrag() const {
    if (!_currentInteractable || (_currentIsComponent && !_currentComponent.IsAlive())) return nullptr;
    return dynamic_cast<IDragInteractable*>(_currentInteractable);
}

void InteractionModule::OnFingerUpdate(const engine::Finger& finger) {
    if (auto* drag = CurrentDrag()) drag->UpdateInteraction(finger);
}

void InteractionModule::OnFingerUp(const engine::Finger& finger) {
    if (auto* drag = CurrentDrag()) drag->CompleteInteract(finger);
    _currentInteractable = nullptr;
    _currentComponent = nullptr;
    _currentIsComponent = false;
}

}  // namespace tidewind
