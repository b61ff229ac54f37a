#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/bootstrap/installer_base.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/di/container_builder.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
class LifetimeScope;
}  // namespace engine
class GameMachine;

// A level tutorial screen as the runner drives it.
class ITutorial {
public:
    virtual ~ITutorial() = default;
    // True when the play is to be counted.
    virtual engine::Task<bool> Play(engine::CancellationToken token) = 0;
    // The child scope made for this play, when the caller gave registrations for it.
    virtual void SetCustomScope(const std::shared_ptr<engine::LifetimeScope>& scope) { (void)scope; }
    // The key its plays are counted under.
    virtual std::string GetSaveKey() const = 0;
};

// Where the runner finds the tutorial screens and shows them: the screen layer provides it.
class ITutorialScreens {
public:
    virtual ~ITutorialScreens() = default;
    // The tutorial screen of that class name; none when the layer has no such screen.
    virtual ITutorial* Find(std::string_view typeName) = 0;
    virtual void Open(ITutorial& tutorial) = 0;
    virtual void Close(ITutorial& tutorial) = 0;
};

// Plays a level tutorial screen at most a set number of times per player, in the tutorial
// game state, with a child scope of its own when registrations are given.
class TutorialModule : public ModuleBase {
public:
    using Installation = std::function<void(engine::ContainerBuilder&)>;

    explicit TutorialModule(engine::IObjectResolver& resolver);
    // For tests: the screens and the machine given, no parent scope for installations.
    TutorialModule(std::shared_ptr<ITutorialScreens> screens, std::shared_ptr<GameMachine> gameMachine);

    // True when the tutorial played to its end and was counted.
    engine::Task<bool> TryPlay(std::string typeName, Installation installation, int playCount);
    void Cancel();
    bool IsPlaying() const { return _playing; }

    // The integer preference a tutorial's plays are counted under.
    static int PlayCount(const ITutorial& tutorial);

private:
    std::shared_ptr<ITutorialScreens> Screens();

    engine::IObjectResolver* _resolver = nullptr;
    std::shared_ptr<ITutorialScreens> _monitors;
    // Weak: the machine owns the tutorial state, which owns this module.
    std::weak_ptr<GameMachine> _gameMachine;
    bool _playing = false;
    std::shared_ptr<engine::CancellationTokenSource> _playCts;
};

}  // namespace tidewind
