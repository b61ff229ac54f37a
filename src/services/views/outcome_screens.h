#pragma once
#include "services/views/game_screens.h"

namespace tidewind {

// What the outcome states ask of the end-of-level screens. The screens register the
// implementation in the root scope.
class ILevelOutcomeScreens {
public:
    virtual ~ILevelOutcomeScreens() = default;
    virtual void ShowRevive() = 0;
    virtual void ShowLose() = 0;
    // Keeps the results and drops from the list itself every reward the screen does not show.
    virtual void SetResults(const WinResultArgs& args) = 0;
    virtual const WinResultArgs& Results() const = 0;
    virtual void ShowWin() = 0;
};

}  // namespace tidewind
