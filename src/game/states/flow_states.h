#pragma once
#include <memory>

#include "core/states/game_machine.h"
#include "engine/async/task.h"

namespace tidewind {
class SceneModule;
class TimeModule;
class AnalyticsModule;
class AudioModule;
class SheetContainer;
class InteractionModule;
class Monitors;
class TutorialModule;
struct CarrierSheetRow;

// Start-up: stamps the install, starts the asynchronous providers, then goes
// home or straight into a level.
class GameBootstrapState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameBootstrapState";
    using GameStateBase::GameStateBase;
    const char* Name() const override { return StateName; }
    void OnEnter() override;

private:
    engine::Task<> Run(engine::CancellationToken token);
};

// Loads the level scene with time paused, then hands over to playing.
class GameStartState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameStartState";
    explicit GameStartState(engine::IObjectResolver& resolver);
    const char* Name() const override { return StateName; }
    void OnEnter() override;

    // "[" + the analytics names of the row's features, without unknown ones, + "]",
    // and how many were written.
    static std::pair<std::string, int> MechanicsText(const CarrierSheetRow& row);

private:
    engine::Task<> Run();
    engine::Task<> ReportStartGame(engine::CancellationToken token);
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<TimeModule> _timeModule;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    std::shared_ptr<AudioModule> _audioModule;
    std::shared_ptr<SheetContainer> _sheets;
};

class GamePlayingState : public GameStateBase {
public:
    static constexpr const char* StateName = "GamePlayingState";
    explicit GamePlayingState(engine::IObjectResolver& resolver);
    const char* Name() const override { return StateName; }
    void OnEnter() override;
    void OnExit() override;

private:
    // The first two levels are guided: the screens stay shut and only the tutorial's carrier
    // may be tapped.
    static bool IsGuidedLevel();

    std::shared_ptr<TimeModule> _timeModule;
    std::shared_ptr<AudioModule> _audioModule;
    std::shared_ptr<InteractionModule> _interactionModule;
    bool _guided = false;
};

class GameTutorialState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameTutorialState";
    explicit GameTutorialState(engine::IObjectResolver& resolver);
    const char* Name() const override { return StateName; }
    void OnEnter() override;
    void OnExit() override;

private:
    std::shared_ptr<TutorialModule> _tutorialModule;
    std::shared_ptr<InteractionModule> _interactionModule;
    std::shared_ptr<AudioModule> _audioModule;
};

class GameSettingsState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameSettingsState";
    explicit GameSettingsState(engine::IObjectResolver& resolver);
    const char* Name() const override { return StateName; }
    void OnEnter() override;
    void OnExit() override;

private:
    std::shared_ptr<TimeModule> _timeModule;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
};

}  // namespace tidewind
