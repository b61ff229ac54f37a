#pragma once
#include "engine/di/container_builder.h"
#include "game/states/flow_states.h"
#include "game/states/outcome_states.h"

namespace tidewind {

// The nine states, in the order they are registered and added to the machine.
using GameStates =
    engine::TypeList<GameBootstrapState, GameLoseState, GameMainMenuState, GamePlayingState, GameReviveState,
                     GameSettingsState, GameStartState, GameTutorialState, GameWinState>;

}  // namespace tidewind
