#pragma once

namespace tidewind {

// Told by the pools when its object was rented, and when it was returned or
// pre-created idle.
class IPooledObject {
public:
    virtual ~IPooledObject() = default;
    virtual void OnRent() = 0;
    virtual void OnReturn() = 0;
};

}  // namespace tidewind
