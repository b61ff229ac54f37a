#pragma once
// What the level's screens ask of screens built elsewhere, and the states they request by name.
#include <functional>
#include <string>

#include "core/states/game_machine.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

// The support form opened on top of the pause screen; the support screen registers it.
class ISupportPopup {
public:
    virtual ~ISupportPopup() = default;
    virtual void ShowPopup() = 0;
};

// Asks for the shop popup at the placement (the shop screen answers the request).
void OpenShopPopup(engine::IObjectResolver* resolver, const std::string& placement);

// The game states by the names the machine knows them by; a request through these is
// ignored while the state is already active.
namespace GameStateNames {
struct Playing {
    static constexpr const char* StateName = "GamePlayingState";
};
struct Settings {
    static constexpr const char* StateName = "GameSettingsState";
};
struct Start {
    static constexpr const char* StateName = "GameStartState";
};
struct MainMenu {
    static constexpr const char* StateName = "GameMainMenuState";
};
struct Tutorial {
    static constexpr const char* StateName = "GameTutorialState";
};
struct Revive {
    static constexpr const char* StateName = "GameReviveState";
};
struct Win {
    static constexpr const char* StateName = "GameWinState";
};
}  // namespace GameStateNames

}  // namespace tidewind
