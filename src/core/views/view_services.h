#pragma once
#include "engine/async/cancellation.h"

namespace tidewind {
namespace engine {
class GameObject;
}

// What the pooled view base needs of the pools and the scene loader, which sit above it.
class IViewServices {
public:
    virtual ~IViewServices() = default;
    // Still a rented clone of the pools.
    virtual bool IsObjectPooled(const engine::GameObject* object) const = 0;
    // Ends when the next scene load starts.
    virtual engine::CancellationToken SceneLoadToken() const = 0;
};

}  // namespace tidewind
