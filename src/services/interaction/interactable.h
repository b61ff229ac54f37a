#pragma once
#include "engine/input/finger.h"
#include "engine/physics/physics.h"

namespace tidewind {

// Something on the board that can be touched.
class IInteractable {
public:
    virtual ~IInteractable() = default;
};

// Told of a tap.
class ITouchInteractable : public virtual IInteractable {
public:
    virtual void Interact(const engine::Finger& finger, const engine::RaycastHit& hit) = 0;
};

// Follows a finger from the touch that starts it to the lift.
class IDragInteractable : public virtual IInteractable {
public:
    virtual bool CanStartInteract(const engine::Finger& finger, const engine::RaycastHit& hit) = 0;
    virtual void UpdateInteraction(const engine::Finger& finger) = 0;
    virtual void CompleteInteract(const engine::Finger& finger) = 0;
};

// While set, takes every touch that hits anything, ahead of the interactables.
class ITouchInterceptor {
public:
    virtual ~ITouchInterceptor() = default;
    virtual void Intercept(const engine::Finger& finger, const engine::RaycastHit& hit) = 0;
};

}  // namespace tidewind
