#pragma once

namespace tidewind {

class ConveyorSlot;
class Block;

// A block has settled in a slot.
struct ConveyorSlotAddBlockMessage {
    ConveyorSlot* slot = nullptr;
    Block* block = nullptr;
};
// A block has left a slot.
struct ConveyorSlotRemoveBlockMessage {
    ConveyorSlot* slot = nullptr;
    Block* block = nullptr;
};
// The slots exist and are spaced.
struct SlotCreateCompleteMessage {};

}  // namespace tidewind
