#pragma once
// Where a carrier takes in blocks that pass it: the slot triggers and the
// loose-block trigger boxes both hand their blocks here.
#include <vector>

namespace tidewind {

class Block;
class Carrier;

class ICarrierIntake {
public:
    virtual ~ICarrierIntake() = default;
    // Starts the intake and returns at once.
    virtual void HandleCarrierTrigger(Carrier* carrier, const std::vector<Block*>& blocks) = 0;
};

}  // namespace tidewind
