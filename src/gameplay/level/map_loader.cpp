/*
 * Places the decoration of the current level, taking the level's row from the bootstrap scope's
 * sheets; without sheets or rows it does nothing, and Map() stays null.
 */
#include "gameplay/level/map_loader.h"

#include <string>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "data/sheets/sheet_container.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/resources/resources.h"

namespace tidewind {

void MapLoader::CreateMap() {
    auto* root = ScopeH::FindScope<BootstrapScope>();
    auto sheets = root && root->Container() ? root->Container()->TryResolve<SheetContainer>() : nullptr;
    if (!sheets || !sheets->Levels || sheets->Levels->Count() == 0) return;
    int maxOffset = sheets->Constants ? sheets->Constants->GetInt(GameConstant::MaxLevelOffset) : 0;
    // Same arguments as SceneScope::HandleSheetContainer, so that the decoration and the
    // registered level come from one row.
    const auto& row = sheets->Levels->GetCurrent(maxOffset, 0);
    // A row whose Map is 7 loads "Maps/7".
    std::string path = "Maps/" + std::to_string(row.Map);
    auto* original = engine::Resources::LoadTemplate(path);
    if (!original) {
        // the board plays without its decoration
        engine::Log::Warning("[MapLoader] No map template \"{0}\" for level {1}", path, row.Id);
        return;
    }
    _map = engine::Instantiate(original);
}

}  // namespace tidewind
