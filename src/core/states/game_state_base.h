#pragma once
#include <memory>
#include <string>

#include "engine/async/cancellation.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
class MessageBus;
}  // namespace engine

class GameMachine;
class GameStateBase;

struct GameStateEnterMessage {
    GameStateBase* State = nullptr;
};
struct GameStateExitMessage {
    GameStateBase* State = nullptr;
};
// Once per run, at the end of start-up.
struct LoginMessage {};

// A state of the game machine. Subclasses that override OnEnter/OnExit call the
// base first. Asynchronous enter steps wait with ExitToken(), which is cancelled
// as the state is left, so no delayed step runs in a later state.
class GameStateBase {
public:
    explicit GameStateBase(engine::IObjectResolver& resolver);
    virtual ~GameStateBase() = default;

    // The class name: the machine's key for the state.
    virtual const char* Name() const = 0;

    virtual void Init() {}
    virtual void OnEnter();
    virtual void OnExit();
    // Every game state may be left at once.
    virtual bool OnExitRequest() { return true; }

    GameMachine& Machine() const;
    engine::CancellationToken ExitToken() const { return _exitSource ? _exitSource->Token() : engine::CancellationToken{}; }

protected:
    engine::IObjectResolver& _resolver;
    std::shared_ptr<engine::MessageBus> _bus;

private:
    std::unique_ptr<engine::CancellationTokenSource> _exitSource;
};

}  // namespace tidewind
