#pragma once
// Boots the real game headless, in-process, into a shipped level; shared by the level benches.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "engine/object/game_object.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/resources/resources.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "gameplay/conveyor/conveyor_systems.h"
#include "gameplay/level/scene_scope.h"
#include "temp_data_dir.h"

namespace tidewind::bench {

// The shipped level with the most blocks (colour entries over its carriers), then the most slots.
inline int LargestLevelIndex() {
    auto levels = engine::Resources::LoadJson("Sheets/Local/Levels");
    auto carriers = engine::Resources::LoadJson("Sheets/Local/Carriers");
    if (!levels || !carriers || !levels->is_array()) return 0;
    std::map<int, int> entries;
    for (auto& row : *carriers) {
        int n = 0;
        auto colors = row.value("Colors", nlohmann::json::object());
        for (auto& list : colors) n += static_cast<int>(list.size());
        entries[row.value("Id", 0)] = n;
    }
    int best = 0;
    std::pair<int, int> bestSize{-1, -1};
    for (int i = 0; i < static_cast<int>(levels->size()); ++i) {
        auto& row = (*levels)[i];
        std::pair<int, int> size{entries[row.value("Carriers", 0)], row.value("SlotCount", 0)};
        if (size > bestSize) bestSize = size, best = i;
    }
    return best;
}

inline std::shared_ptr<GameMachine> FindGameMachine() {
    auto* root = ScopeH::FindScope<BootstrapScope>();
    return root && root->Container() ? root->Container()->TryResolve<GameMachine>() : nullptr;
}

inline bool IsPlaying() {
    auto machine = FindGameMachine();
    return machine && machine->IsInState(std::string("GamePlayingState"));
}

// A fresh engine booted from scene 0 with `level` as the saved level, stepped until the level's
// slots exist (and, with `playing`, until the level is being played). Null when it does not get
// there in `maxFrames`. With `database` the progress lives in the game's own database store, on a
// new file, as on a device.
inline SceneScope* BootLevel(int level, bool playing, int maxFrames = 900, bool database = false) {
    GameApp::ResetEngine();
    UseTempDataDir();
    if (database)
        UseFreshDatabase();
    else
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    GameApp::Configure();
    Prefs::Level.WriteStore(level);
    GameApp::Boot();
    auto& loop = engine::FrameLoop::Main();
    for (int frame = 0; frame < maxFrames; ++frame) {
        loop.Step(1.0f / 60.0f);
        auto machine = FindGameMachine();
        // past level 2 the game starts on the main menu
        if (machine && machine->IsInState(std::string("GameMainMenuState")))
            machine->RequestStateChange(std::string("GameStartState"));
        auto* scope = engine::FindObjectOfType<SceneScope>(false);
        if (!scope || !scope->Container() || !scope->World()) continue;
        auto slots = scope->Container()->TryResolve<ConveyorSlotCreateSystem>();
        if (slots && !slots->Slots().empty() && (!playing || IsPlaying())) return scope;
    }
    return nullptr;
}

}  // namespace tidewind::bench
