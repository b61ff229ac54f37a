#pragma once
// Why a level was about to be lost, and the revive that answers it.

namespace tidewind {

// Stored nowhere, but the revive screens and analytics read the numbers.
enum class LoseReason : int { ConveyorFull = 0, CantCompleteCarrier = 1 };

// Published by the revive screens and the give-up panel's continue.
struct ReviveMessage {
    tidewind::LoseReason LoseReason = tidewind::LoseReason::ConveyorFull;
    // A rewarded advertisement paid for it (else gold or a booster did).
    bool RewardedVideo = false;
};

}  // namespace tidewind
