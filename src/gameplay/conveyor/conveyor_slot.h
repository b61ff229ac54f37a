#pragma once
#include <memory>
#include <vector>

#include "core/views/game_behaviour_base.h"
#include "engine/spline/spline.h"
#include "gameplay/carriers/block_interfaces.h"
#include "gameplay/config/gameplay_configs.h"

namespace tidewind {

class Block;
class Conveyor;
class HapticModule;

// One unit of conveyor capacity riding the spline; holds up to SlotElementCount blocks. Pooled.
class ConveyorSlot : public GameBehaviourBase, public IBlockContainer {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void OnRent() override;
    void OnReturn() override;
    int Entity() const { return EntityID(); }
    engine::SplineFollower* Follower() const { return _follower; }

    engine::Task<> AddBlock(Block* block, float delay, bool motion) override;
    void RemoveBlock(Block* block) override;

    bool HasSpace() const;
    bool HasElement() const { return !_blocks.empty(); }
    bool IsElementBeingAdded() const { return _addingElementCount > 0; }
    int GetIndexOf(Block* block) const;
    Block* GetFirstBlock() const { return _blocks.empty() ? nullptr : _blocks.front(); }
    const std::vector<Block*>& GetElements() const { return _blocks; }
    bool IsCompatibleWith(const ConveyorSlot& other) const;

protected:
    void OnCreated() override;

private:
    bool IsPhysicsMode() const;

    engine::SplineFollower* _follower = nullptr;
    std::shared_ptr<ConveyorConfig> _config;
    std::shared_ptr<BlockConfig> _blockConfig;
    std::shared_ptr<HapticModule> _hapticModule;
    engine::Handle<Conveyor> _conveyor;
    BlockPhysicsConfig _blockPhysicsConfig;
    std::vector<Block*> _blocks;
    int _addingElementCount = 0;
};

using ConveyorSlotView = BehaviourView<ConveyorSlot>;

// Where the i-th of n blocks rests in a slot, in the slot's own space: a centred row along x,
// spaced e, half a spacing up.
engine::Vector3 SlotElementPosition(int place, int count, float spacing);

}  // namespace tidewind
