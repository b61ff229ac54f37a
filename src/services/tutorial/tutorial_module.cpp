#include "services/tutorial/tutorial_module.h"

#include "core/prefs/pref.h"
#include "core/states/game_machine.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/lifetime_scope.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"

namespace tidewind {
namespace {
constexpr const char* TutorialState = "GameTutorialState";
constexpr const char* PlayingState = "GamePlayingState";

// As a request by type: an active state is not left and entered again.
void RequestState(GameMachine* machine, const char* name) {
    if (machine && !machine->IsInState(name)) machine->RequestStateChange(name);
}
}  // namespace

TutorialModule::TutorialModule(engine::IObjectResolver& resolver)
    : _resolver(&resolver), _gameMachine(resolver.TryResolve<GameMachine>()) {}

TutorialModule::TutorialModule(std::shared_ptr<ITutorialScreens> screens,
                               std::shared_ptr<GameMachine> gameMachine)
    : _monitors(std::move(screens)), _gameMachine(std::move(gameMachine)) {}

std::shared_ptr<ITutorialScreens> TutorialModule::Screens() {
    // The screen layer registers its side after the modules are built.
    if (!_monitors && _resolver) _monitors = _resolver->TryResolve<ITutorialScreens>();
    return _monitors;
}

int TutorialModule::PlayCount(const ITutorial& tutorial) {
    return PrefInt(tutorial.GetSaveKey(), 0).Value();
}

engine::Task<bool> TutorialModule::TryPlay(std::string typeName, Installation installation, int playCount) {
    if (_playing) co_return false;
    auto screens = Screens();
    ITutorial* tutorial = screens ? screens->Find(typeName) : nullptr;
    if (!tutorial) {
        engine::Log::Warning("[TutorialModule] No tutorial screen {}; nothing is played", typeName);
        co_return false;
    }
    std::shared_ptr<engine::LifetimeScope> scope;
    if (installation) {
        if (auto* parent = dynamic_cast<engine::LifetimeScope*>(_resolver)) {
            // named after the screen's class + "Scope" where scopes carry names; ours are anonymous
            scope = parent->CreateChild(installation);
        } else {
            engine::Log::Warning("[TutorialModule] No scope to build {}Scope in", typeName);
        }
        tutorial->SetCustomScope(scope);
    }
    PrefInt counter(tutorial->GetSaveKey(), 0);
    if (counter.Value() >= playCount) co_return false;

    _playing = true;
    screens->Open(*tutorial);
    RequestState(_gameMachine.lock().get(), TutorialState);
    auto frame = engine::NextFrame();
    co_await frame;

    auto source = std::make_shared<engine::CancellationTokenSource>();
    _playCts = source;
    bool counted = false;
    // A tutorial that was cancelled before its first frame (the state left at once) does not play.
    if (auto machine = _gameMachine.lock(); machine && !machine->IsInState(TutorialState)) source->Cancel();
    try {
        source->Token().ThrowIfCancellationRequested();
        auto play = tutorial->Play(source->Token());
        counted = co_await play;
    } catch (const engine::OperationCanceledException&) {
        counted = false;  // a cancelled play is a result: not counted, shown again next time
    }
    if (_playCts == source) _playCts.reset();
    // Back to playing only from the tutorial state: a play cut short because the game moved on
    // (a win, a revive, a new level) must not pull it back.
    if (auto machine = _gameMachine.lock(); machine && machine->IsInState(TutorialState))
        RequestState(machine.get(), PlayingState);
    screens->Close(*tutorial);
    if (scope) scope->Dispose();
    _playing = false;
    if (!counted) co_return false;
    counter.Set(counter.Value() + 1);
    co_return true;
}

void TutorialModule::Cancel() {
    // The source stays held until the play has unwound; cancelling twice is harmless.
    if (auto source = _playCts) source->Cancel();
}

}  // namespace tidewind
