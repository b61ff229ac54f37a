#pragma once
#include <memory>
#include <vector>

#include "engine/async/task.h"
#include "services/economy/economy_types.h"

namespace tidewind {

// What the win screen is given: the new 1-based `Level` and the list that
// `LevelWinMessage` carried.
struct WinResultArgs {
    int Level = 0;
    std::shared_ptr<std::vector<RewardInfo>> Rewards;
};

// The operations the game states ask of the game screens, one per screen call.
// The screens register the implementation in the root scope.
class IGameScreens {
public:
    virtual ~IGameScreens() = default;

    // Level HUD: true when the player gives up (or the panel does not apply),
    // false when the player continues and the panel has asked for playing itself.
    virtual engine::Task<bool> StartGiveUpFlow() = 0;

    // The screens' raycasts, blocked while any owner holds them.
    virtual void DisableRaycaster(const void* owner) = 0;
    virtual void RestoreRaycaster(const void* owner) = 0;

    // The dark highlight mask over the board, faded in to `alpha`, and hidden again.
    virtual void ShowMask(float alpha) = 0;
    virtual void HideMask() = 0;
};

// The items the win screen lists: gold, battle-pass keys and collection-bar tokens.
void KeepShownWinRewards(std::vector<RewardInfo>& rewards);

}  // namespace tidewind
