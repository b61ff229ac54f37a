#pragma once

#include "services/views/game_screens.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

// What the game states ask of the screen layer beyond the screens' own seams: the level HUD's
// give-up panel and the screen registry's input blocker.
class GameScreens : public IGameScreens {
public:
    explicit GameScreens(engine::IObjectResolver& resolver) : _resolver(resolver) {}

    engine::Task<bool> StartGiveUpFlow() override;
    void DisableRaycaster(const void* owner) override;
    void RestoreRaycaster(const void* owner) override;
    void ShowMask(float alpha) override;
    void HideMask() override;

private:
    engine::IObjectResolver& _resolver;
};

}  // namespace tidewind
