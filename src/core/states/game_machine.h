#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/states/game_state_base.h"
#include "engine/di/entry_points.h"

namespace tidewind {

// The one game state machine. States are keyed by class name; there are no
// declared transitions, every change is requested from code and completes
// (exit, enter, both messages) before the request returns.
class GameMachine : public engine::IInitializable, public engine::ITickable {
public:
    static constexpr const char* StartState = "GameBootstrapState";

    explicit GameMachine(engine::IObjectResolver& resolver) : _resolver(resolver) {}

    // Resolves every registered state in order, then enters the start state.
    void Initialize() override;
    void Tick() override {}

    // Ignored while T is already active.
    template <class T>
    void RequestStateChange() {
        if (_active && _active->Name() == std::string_view(T::StateName)) return;
        RequestStateChange(T::StateName);
    }
    // By name: leaves and re-enters an active state. An unknown name logs and changes nothing.
    void RequestStateChange(const std::string& name);

    template <class T>
    bool IsInState() const {
        return _active && _active->Name() == std::string_view(T::StateName);
    }
    bool IsInState(std::string_view name) const { return _active && name == _active->Name(); }
    std::string ActiveStateName() const { return _active ? _active->Name() : ""; }
    GameStateBase* ActiveState() const { return _active.get(); }
    // Every state grants its exit at once, so nothing ever waits here.
    bool IsTransitionPending() const { return false; }
    const std::vector<std::shared_ptr<GameStateBase>>& States() const { return _states; }

private:
    engine::IObjectResolver& _resolver;
    std::vector<std::shared_ptr<GameStateBase>> _states;
    std::shared_ptr<GameStateBase> _active;
};

}  // namespace tidewind
