#pragma once
#include <memory>

#include "core/bootstrap/installer_base.h"
#include "core/prefs/pref.h"
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"
#include "engine/di/object_resolver.h"

namespace tidewind {

class GameMachine;

// Keyboard shortcuts for testing: win, lose, restart, home, level steps, time-scale steps, pause and
// a single frame. In builds without the developer tools it hears no key.
class EditorHelperModule : public ModuleBase, public engine::ITickable {
public:
    using Interfaces = engine::TypeList<engine::ITickable>;

    explicit EditorHelperModule(engine::IObjectResolver& resolver);
    void Tick() override;

private:
    // As a request by state type: ignored while that state is active.
    void Request(const char* state);

    engine::IObjectResolver* _resolver;
    std::shared_ptr<GameMachine> _gameMachine;
    const PrefInt& _level;
    float _pausedTimeScale = 1;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace tidewind
