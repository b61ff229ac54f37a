#pragma once
#include <memory>

#include "engine/async/cancellation.h"
#include "services/views/game_screens.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

// Until the game screens exist: each screen answers as a player who wants to
// go on would, after a short unscaled wait, so a headless run never stalls.
// Home: play the next level.
class StandInGameScreens : public IGameScreens {
public:
    static constexpr float AnswerSeconds = 0.5f;
    // Home lingers longer: a player looks around before playing.
    static constexpr float HomeAnswerSeconds = 3.0f;

    explicit StandInGameScreens(engine::IObjectResolver& resolver) : _resolver(resolver) {}

    engine::Task<bool> StartGiveUpFlow() override;

    void ShowHomeNavigation() override;
    void DisableNavigation() override {}
    void RestoreNavigation() override {}
    void UpdateArea() override {}
    void PlayAreaAnimation() override {}
    engine::Task<> Complete(const AreaSheetRow* previous, const AreaSheetRow& unlocked) override;

    // The screen registry's input blocker.
    void DisableRaycaster(const void* owner) override;
    void RestoreRaycaster(const void* owner) override;

private:
    // Requests `next` after the wait, unless the game has left `from` meanwhile.
    engine::Task<> Answer(std::string from, std::string next, float seconds = AnswerSeconds);

    engine::IObjectResolver& _resolver;
};

}  // namespace tidewind
