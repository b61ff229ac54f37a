#pragma once
// What the lose rescue and the revive need of the ice carriers and of the
// capacity booster, which live with their own features.
#include "core/views/entity_components.h"

namespace tidewind {

// An ice carrier registers BehaviourView<IIceCarrier> on its carrier's entity.
class IIceCarrier {
public:
    virtual ~IIceCarrier() = default;
    virtual bool IsBroken() const = 0;
    // Starts the break and returns at once; broken only when it has run.
    virtual void Break() = 0;
};
using IceCarrierView = BehaviourView<IIceCarrier>;

// The capacity booster system, found in the scene scope under this interface.
class ICapacityBooster {
public:
    virtual ~ICapacityBooster() = default;
    // A spare carrier is still there to switch on.
    virtual bool HasCapacityCarrier() const = 0;
    virtual void IncreaseCapacity() = 0;
};

}  // namespace tidewind
