#pragma once

namespace tidewind {

// What the screen framework drives: screens, their containers, elements,
// sub-screens and variants.
class IMonitor {
public:
    virtual ~IMonitor() = default;
    virtual void Setup() = 0;
    virtual void Render() = 0;
    virtual void OnActivated() = 0;
    virtual void OnDeactivated() = 0;
};

}  // namespace tidewind
