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
// Revive: give up. Lose: retry while a life is left, else home. Win: take the
// rewards and go on.
class StandInGameScreens : public IGameScreens {
public:
    static constexpr float AnswerSeconds = 0.5f;

    explicit StandInGameScreens(engine::IObjectResolver& resolver) : _resolver(resolver) {}

    engine::Task<bool> StartGiveUpFlow() override;
    void ShowRevive() override;
    void ShowLose() override;
    void SetResults(const WinResultArgs& args) override;
    const WinResultArgs& Results() const override { return _results; }
    void ShowWin() override;

    // The screen registry's input blocker.
    void DisableRaycaster(const void* owner) override;
    void RestoreRaycaster(const void* owner) override;

private:
    // Requests `next` after the wait, unless the game has left `from` meanwhile.
    engine::Task<> Answer(std::string from, std::string next, float seconds = AnswerSeconds);
    engine::Task<> ContinueWin();

    engine::IObjectResolver& _resolver;
    WinResultArgs _results;
};

}  // namespace tidewind
