#pragma once

namespace tidewind {

// Points from an entity back to its view, so systems can reach the view.
template <class T>
struct BehaviourView {
    T* Behaviour = nullptr;
    operator T*() const { return Behaviour; }
};

// Carried while the view's object is active.
struct Enabled {};

}  // namespace tidewind
