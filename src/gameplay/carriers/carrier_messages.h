/*
 * Defines the payloads of carrier events: plain structs with non-owning pointers that default to
 * null, plus an empty message that the fill system publishes once, after its loop over all
 * carriers.
 */
#pragma once

namespace tidewind {

class Carrier;
class Block;

struct CarrierSelectMessage {
    Carrier* carrier = nullptr;
};
struct CarrierAddBlockMessage {
    Carrier* carrier = nullptr;
    Block* block = nullptr;
};
struct CarrierRemoveBlockMessage {
    Carrier* carrier = nullptr;
    Block* block = nullptr;
};
struct CarrierCompleteMessage {
    Carrier* carrier = nullptr;
};
struct CarrierInteractUpdateMessage {
    Carrier* carrier = nullptr;
    bool CanInteract = true;
};
struct BlockCarrierMeshUpdateMessage {
    Carrier* carrier = nullptr;
};
struct CarrierBlockCreateMessage {
    Carrier* carrier = nullptr;
};
struct CarrierBlockCreateCompleteMessage {};

}  // namespace tidewind
