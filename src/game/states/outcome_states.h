/*
 * Declares the states that end a level and the one that returns home. Each takes its modules from
 * the resolver in its constructor and does its work from OnEnter; revive and win also read remote
 * settings in Init, which has to come before entry for those settings to count. Revive can lead to
 * lose, while win and the main menu run their longer flows as private coroutines that stop when
 * the state is left.
 */
#pragma once
#include <memory>

#include "core/colors/theme_type.h"
#include "core/states/game_machine.h"
#include "data/remote/remote_configs.h"
#include "engine/async/task.h"

namespace tidewind {
// Forward declarations are enough for the shared pointers below; the source file includes the full
// types where they are used.
class AnalyticsModule;
class AudioModule;
class EconomyModule;
class HapticModule;
class InteractionModule;
class IGameScreens;
class IHomeScreens;
class ILevelOutcomeScreens;
class LifeModule;
class LiveOpsModule;
class RemoteConfigModule;
class SceneModule;
class SheetContainer;
class TimeModule;

// The level is lost: spends a life, reports the loss and opens the lose screen.
class GameLoseState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameLoseState";
    explicit GameLoseState(engine::IObjectResolver& resolver);
    const char* Name() const override { return StateName; }
    void OnEnter() override;
    void OnExit() override;

private:
    // All of these may be null, and OnEnter tests each before use.
    std::shared_ptr<ILevelOutcomeScreens> _outcomeScreens;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    std::shared_ptr<InteractionModule> _interactionModule;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<LifeModule> _lifeModule;
    std::shared_ptr<TimeModule> _timeModule;
};

// The level is about to be lost: lose feedback, the give-up panel, the revive offer.
class GameReviveState : public GameStateBase {
public:
    // States can also be requested by string, as the bootstrap state does with the main menu, so a
    // changed name must be changed at those calls too.
    static constexpr const char* StateName = "GameReviveState";
    explicit GameReviveState(engine::IObjectResolver& resolver);
    const char* Name() const override { return StateName; }
    void Init() override;
    void OnEnter() override;
    void OnExit() override;

private:
    // Started by OnEnter with the exit token, so its waits do not outlast the state.
    engine::Task<> Run(engine::CancellationToken token);

    std::shared_ptr<IGameScreens> _screens;
    std::shared_ptr<ILevelOutcomeScreens> _outcomeScreens;
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<HapticModule> _hapticModule;
    std::shared_ptr<AudioModule> _audioModule;
    std::shared_ptr<InteractionModule> _interactionModule;
    std::shared_ptr<TimeModule> _timeModule;
    std::shared_ptr<LifeModule> _lifeModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    // Filled by Init; GiveUpConfig decides whether the panel is offered and PaceConfig whether
    // time is slowed before it.
    GiveUpConfig _giveUpConfig;
    PaceConfig _paceConfig;
};

// The level is won: streak, reward, level advance, then the win screen or the
// camera transition into the next level.
class GameWinState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameWinState";
    explicit GameWinState(engine::IObjectResolver& resolver);
    const char* Name() const override { return StateName; }
    void Init() override;
    void OnEnter() override;
    void OnExit() override;

    int GetGoldRewardQuantity(ThemeType theme) const;

private:
    // Commits the win first and waits afterwards, so cancelling the token cannot undo a recorded
    // win.
    engine::Task<> Run(engine::CancellationToken token);

    std::shared_ptr<IGameScreens> _screens;
    std::shared_ptr<ILevelOutcomeScreens> _outcomeScreens;
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    std::shared_ptr<HapticModule> _hapticModule;
    std::shared_ptr<InteractionModule> _interactionModule;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::shared_ptr<SheetContainer> _sheets;
    // Its Exit flag doubles the pause before the win screen from 1.5 to 3.0.
    LevelAnimationConfig _levelAnimationConfig;
};

// Home: loads the main-menu scene, then the home sequence.
class GameMainMenuState : public GameStateBase {
public:
    static constexpr const char* StateName = "GameMainMenuState";
    explicit GameMainMenuState(engine::IObjectResolver& resolver);
    const char* Name() const override { return StateName; }
    void OnEnter() override;
    void OnExit() override;

    // The earliest refresh of a live-ops row still ahead, as a local notification.
    void ScheduleRefreshEventsNotification();

private:
    engine::Task<> Run(engine::CancellationToken token);
    // Call only with _screens set, since it is used there without a test.
    engine::Task<> RunHomeSequence(engine::CancellationToken token);

    std::shared_ptr<IHomeScreens> _screens;
    std::shared_ptr<LiveOpsModule> _liveOpsModule;
    std::shared_ptr<AudioModule> _audioModule;
    // Scene and time are required here; the other members may be null.
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<TimeModule> _timeModule;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    std::shared_ptr<SheetContainer> _sheets;
};

}  // namespace tidewind
