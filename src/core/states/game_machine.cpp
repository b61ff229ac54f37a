/*
 * Runs the game states one at a time: Initialize collects and prepares them and enters the start
 * state, and a later change exits the active one before entering the next. A state announces its
 * own entry and exit on the message bus.
 */
#include "core/states/game_machine.h"

#include "engine/bus/message_bus.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"

namespace tidewind {
using engine::Log;

GameStateBase::GameStateBase(engine::IObjectResolver& resolver)
    : _resolver(resolver), _bus(resolver.Resolve<engine::MessageBus>()) {}

GameMachine& GameStateBase::Machine() const { return *_resolver.Resolve<GameMachine>(); }

void GameStateBase::OnEnter() {
    // A new source for this entry, as one cancelled by an earlier exit stays cancelled.
    _exitSource = std::make_unique<engine::CancellationTokenSource>();
    _bus->Publish(GameStateEnterMessage{this});
}

void GameStateBase::OnExit() {
    if (_exitSource) _exitSource->Cancel();
    _bus->Publish(GameStateExitMessage{this});
}

void GameMachine::Initialize() {
    _states = _resolver.ResolveAll<GameStateBase>();
    for (auto& state : _states) state->Init();
    RequestStateChange(StartState);
}

void GameMachine::RequestStateChange(const std::string& name) {
    std::shared_ptr<GameStateBase> next;
    for (auto& s : _states)
        if (s->Name() == name) next = s;
    if (!next) {
        Log::Error("[GameMachine] No state named {}", name);
        return;
    }
    if (_active) {
        _active->OnExitRequest();
        _active->OnExit();
    }
    // Set before OnEnter, so that the machine already names the new state while it enters.
    _active = next;
    Log::Info("[GameMachine] Enter {}", name);
    _active->OnEnter();
}

}  // namespace tidewind
