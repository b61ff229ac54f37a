#pragma once
#include <memory>

#include "core/states/game_machine.h"
#include "engine/async/task.h"

namespace tidewind {
class SceneModule;
class TimeModule;

// The outcome states take their steps with the end-of-level feature; until then
// they only enter and leave.
class GameLoseState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameLoseState";
    using GameStateBase::GameStateBase;
    const char* Name() const override { return StateName; }
};

class GameReviveState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameReviveState";
    using GameStateBase::GameStateBase;
    const char* Name() const override { return StateName; }
};

class GameWinState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameWinState";
    using GameStateBase::GameStateBase;
    const char* Name() const override { return StateName; }
};

// Home: loads the main-menu scene and resumes time.
class GameMainMenuState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameMainMenuState";
    explicit GameMainMenuState(engine::IObjectResolver& resolver);
    const char* Name() const override { return StateName; }
    void OnEnter() override;

private:
    engine::Task<> Run();
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<TimeModule> _timeModule;
};

}  // namespace tidewind
