#pragma once
#include <memory>

#include "core/vocabulary/game_enums.h"
#include "data/remote/remote_configs.h"
#include "engine/object/object.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class Block;
class Conveyor;
class Level;
class PrefabModule;
struct LevelSheetLevel;

// Fills every shown carrier from the level's carrier row when the build completes.
class CarrierBlockCreateSystem : public SystemBase {
protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void CreateBlocks();
    Block* CreateBlock(FeatureType feature);

    std::shared_ptr<Level> _level;
    std::shared_ptr<LevelSheetLevel> _levelRow;
    std::shared_ptr<BlockConfig> _blockConfig;
    std::shared_ptr<Blocks> _blocks;
    std::shared_ptr<PrefabModule> _prefabModule;
    engine::Handle<Conveyor> _conveyor;
    PaceConfig _paceConfig;
    engine::ecs::Filter* _carriers = nullptr;
};

// Hides the carriers the level row gives no colours: the spares.
class CarrierVisibilitySystem : public SystemBase {
protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<LevelSheetLevel> _levelRow;
};

}  // namespace tidewind
