#pragma once
#include <vector>

#include "engine/bus/message_bus.h"
#include "engine/ecs/world.h"
#include "engine/object/component.h"
#include "engine/spline/spline.h"
#include "gameplay/carriers/block_interfaces.h"
#include "gameplay/config/gameplay_configs.h"

namespace tidewind {

class Block;
class Conveyor;

// What every slot of a level shares.
struct ConveyorSlotContext {
    class Conveyor* Owner = nullptr;
    const ConveyorConfig* Config = nullptr;
    const class BlockConfig* Blocks = nullptr;
    engine::MessageBus* Bus = nullptr;
    engine::ecs::World* World = nullptr;
    engine::CancellationToken SceneLoadToken;
    bool Sphere = false;
};

// One unit of conveyor capacity riding the spline; holds up to SlotElementCount blocks.
class ConveyorSlot : public engine::Component, public IBlockContainer {
public:
    // Enters the slot in the world; the pool's rent.
    void OnRent(const ConveyorSlotContext& context);
    // Empties the slot and leaves the world; the pool's return.
    void OnReturn();
    int Entity() const { return _entity; }
    engine::SplineFollower* Follower() const;

    engine::Task<> AddBlock(Block* block, float delay, bool motion) override;
    void RemoveBlock(Block* block) override;

    bool HasSpace() const;
    bool HasElement() const { return !_blocks.empty(); }
    bool IsElementBeingAdded() const { return _addingElementCount > 0; }
    int GetIndexOf(Block* block) const;
    Block* GetFirstBlock() const { return _blocks.empty() ? nullptr : _blocks.front(); }
    const std::vector<Block*>& GetElements() const { return _blocks; }
    bool IsCompatibleWith(const ConveyorSlot& other) const;

private:
    template <class T>
    void Publish(const T& message) {
        if (_context.Bus) _context.Bus->Publish(message);
    }
    bool IsPhysicsMode() const;

    ConveyorSlotContext _context;
    int _entity = -1;
    std::vector<Block*> _blocks;
    int _addingElementCount = 0;
};

// Where the i-th of n blocks rests in a slot, in the slot's own space: a centred row along x,
// spaced e, half a spacing up.
engine::Vector3 SlotElementPosition(int place, int count, float spacing);

}  // namespace tidewind
