#pragma once
// The records of the main move: a carrier's top run leaving for the conveyor and
// carriers taking blocks in from passing slots.
#include <vector>

namespace tidewind {

class Carrier;
class Block;

struct BlockTransferMessage {
    Carrier* carrier = nullptr;
};
// The blocks are already out of the carrier when this is published.
struct BlockTransferStartMessage {
    Carrier* carrier = nullptr;
    std::vector<Block*> Blocks;
};
struct BlockTransferCompleteMessage {
    Carrier* carrier = nullptr;
    std::vector<Block*> Blocks;
};
struct CarrierTriggerStartMessage {
    Carrier* carrier = nullptr;
};
struct CarrierTriggerCompleteMessage {
    Carrier* carrier = nullptr;
};
struct BlockNextTransferUpdateMessage {
    Carrier* carrier = nullptr;
    Block* block = nullptr;
    bool IsNextTransfer = false;
};

// Entity components on blocks.
struct BlockNextTransfer {};
// Marks the blocks of the latest transfer; every transfer clears it from all entities first.
struct BlockLastCarrier {
    Carrier* carrier = nullptr;
};
// The carrier the block left; it will not take the block back while this stands.
struct BlockTransferCarrier {
    Carrier* carrier = nullptr;
};

}  // namespace tidewind
