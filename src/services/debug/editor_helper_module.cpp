/*
 * Polls the keyboard once per tick and turns key presses into game state requests, level changes
 * and time-scale changes. State keys go through Request, which finds the game machine on first
 * need. The time keys change the engine's global time scale directly. Without
 * TIDEWIND_DEBUG_TOOLS, Tick is empty.
 */
#include "services/debug/editor_helper_module.h"

#include "core/console/input_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "engine/async/loop_awaiters.h"
#include "engine/time/time.h"

namespace tidewind {

using engine::Key;

EditorHelperModule::EditorHelperModule(engine::IObjectResolver& resolver)
    : _resolver(&resolver), _level(Prefs::Level) {}

void EditorHelperModule::Request(const char* state) {
    // Looked up lazily and tried again on each request until it is found; until then requests are
    // dropped.
    if (!_gameMachine) _gameMachine = _resolver->TryResolve<GameMachine>();
    if (_gameMachine && !_gameMachine->IsInState(state)) _gameMachine->RequestStateChange(state);
}

#if TIDEWIND_DEBUG_TOOLS
namespace {
engine::Task<> SingleFrame(std::weak_ptr<int> alive) {
    engine::Time::SetTimeScale(1);
    co_await engine::NextFrame();
    // The module may be destroyed while the frame runs. The weak pointer then stops this coroutine
    // from freezing time with no one left to resume it.
    if (!alive.expired()) engine::Time::SetTimeScale(0);
}
}  // namespace
#endif

void EditorHelperModule::Tick() {
#if TIDEWIND_DEBUG_TOOLS
    if (InputH::GetKeyDown(Key::W)) Request("GameWinState");
    if (InputH::GetKeyDown(Key::L)) Request("GameReviveState");
    if (InputH::GetKeyDown(Key::R)) Request("GameStartState");
    if (InputH::GetKeyDown(Key::H)) Request("GameMainMenuState");
    if (InputH::GetKeyDown(Key::A)) {
        // Stored before the request, so the new level is in place when the start state is entered.
        _level.Set(_level.Value() - 1);
        Request("GameStartState");
    }
    if (InputH::GetKeyDown(Key::D)) {
        _level.Set(_level.Value() + 1);
        Request("GameStartState");
    }
    float scale = engine::Time::timeScale();
    // Doubling or halving 0 stays 0, so these keys don't end a pause.
    if (InputH::GetKeyDown(Key::UpArrow)) engine::Time::SetTimeScale(scale * 2);
    if (InputH::GetKeyDown(Key::DownArrow)) engine::Time::SetTimeScale(scale / 2);
    if (InputH::GetKeyDown(Key::LeftArrow)) engine::Time::SetTimeScale(1);
    if (InputH::GetKeyDown(Key::P)) {
        if (engine::Time::timeScale() > 0) {
            // Keeps the speed for resuming: pausing at 4 and pressing P again returns to 4, not 1.
            _pausedTimeScale = engine::Time::timeScale();
            engine::Time::SetTimeScale(0);
        } else {
            engine::Time::SetTimeScale(_pausedTimeScale);
        }
    }
    if (InputH::GetKeyDown(Key::O)) SingleFrame(_alive).Forget();
#endif
}

}  // namespace tidewind
