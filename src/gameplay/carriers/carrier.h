#pragma once
#include <set>
#include <unordered_map>
#include <vector>

#include "core/views/entity_components.h"
#include "data/sheets/level_sheets.h"
#include "engine/bus/message_bus.h"
#include "engine/ecs/world.h"
#include "engine/object/component.h"
#include "engine/object/transform.h"
#include "gameplay/carriers/block_interfaces.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor_rules.h"

namespace tidewind {

class Block;
class Carrier;

// Entity components of the level world.
struct CarrierView {
    Carrier* Behaviour = nullptr;
};
struct BlockView {
    Block* Behaviour = nullptr;
};
struct FeatureContainer {
    std::string Data;
};

// What every carrier of a level shares: the grid numbers, sizes and the bus.
struct CarrierContext {
    const CarrierBlockNumbers* Numbers = nullptr;
    CarrierConfig::SizeArgs Size;
    engine::MessageBus* Bus = nullptr;
    engine::ecs::World* World = nullptr;
    engine::CancellationToken SceneLoadToken;
};

// A truck on the board holding blocks in its serpentine grid.
class Carrier : public engine::Component, public IBlockContainer {
public:
    // Parts of the template.
    engine::Transform* BlockParent = nullptr;
    engine::Transform* Pivot = nullptr;
    engine::Transform* FrontPoint = nullptr;
    engine::Transform* TransferProjectPoint = nullptr;

    // Takes the level's numbers and enters the carrier in the world; the pool's rent.
    void OnRent(const CarrierContext& context);
    // Back to the empty, unlocked state; the pool's return.
    void OnReturn();
    int Entity() const { return _entity; }
    void SetShown(bool shown);

    void Interact();
    void SetType(CarrierType type) { Type = type; }
    CarrierType Type = CarrierType::None;
    const std::vector<Block*>& GetBlocks() const { return _blocks; }

    int GetBlockIdx(Block* block) const;
    engine::Vector3Int GetBlockCoordinate(int index) const;
    engine::Vector3Int GetBlockCoordinate(Block* block) const {
        return GetBlockCoordinate(GetBlockIdx(block));
    }
    int CoordinateToIndex(engine::Vector3Int coordinate) const;
    engine::Vector3 CoordinateToLocalPosition(engine::Vector3Int coordinate) const;
    bool IsBlockExists(engine::Vector3Int coordinate) const;
    Block* GetBlockAt(engine::Vector3Int coordinate) const;
    void GetBlocksInLayer(int z, std::vector<Block*>& blocks) const;

    int GetMaxBlockCount() const;
    bool IsFull() const { return static_cast<int>(_blocks.size()) >= GetMaxBlockCount(); }
    int GetAvailableSpaceCount() const { return GetMaxBlockCount() - static_cast<int>(_blocks.size()); }
    bool HasReachedCompleteCount() const;
    bool IsEmpty() const { return _blocks.empty(); }
    void SetCustomMaxBlockCount(int count) { _customMaxBlockCount = count; }

    ColorType GetNextColorType() const;
    ColorType GetCompleteColorType() const { return GetNextColorType(); }
    Block* GetNextFirstBlock() const { return _blocks.empty() ? nullptr : _blocks.back(); }
    bool AreAllBlocksSameColor() const;
    bool CanComplete() const { return HasReachedCompleteCount() && AreAllBlocksSameColor(); }

    void FindNextTransferBlocks(std::vector<Block*>& blocks) const;
    void FindBlocksWithSameColor(std::vector<Block*>& blocks) const;

    bool CanTransferBlock(Block* block) const;
    bool IsBetterCarrier(Block* block) const;
    void AddTransferHandler(IBlockTransferHandler* handler) { _transferHandlers.push_back(handler); }

    void DisableInteraction(const void* source);
    void EnableInteraction(const void* source);
    bool CanInteract() const { return !_isInteractionLocked; }
    void DisableTransfer(const void* source);
    void EnableTransfer(const void* source);
    bool CanBeginTransfer() const { return !_isTransferLocked; }

    bool IsTransferring() const { return _isTransferring; }
    bool IsComplete() const { return _isComplete; }
    bool IsTransferringOrAddingBlocks() const { return _isTransferring || _addingBlockCount > 0; }
    void BeginTransfer() { _isTransferring = true; }
    void EndTransfer() { _isTransferring = false; }

    engine::Task<> AddBlock(Block* block, float delay, bool motion) override;
    void RemoveBlock(Block* block) override;
    void SetComplete();

private:
    template <class T>
    void Publish(const T& message) {
        if (_context.Bus) _context.Bus->Publish(message);
    }
    BlockSize Size() const { return _context.Numbers ? _context.Numbers->Size : BlockSize{}; }

    CarrierContext _context;
    int _entity = -1;
    std::vector<Block*> _blocks;
    std::unordered_map<Block*, int> _idxByBlock;
    std::vector<IBlockTransferHandler*> _transferHandlers;
    std::set<const void*> _interactionBlockers, _transferBlockers;
    bool _isInteractionLocked = false;
    bool _isTransferLocked = false;
    bool _isTransferring = false;
    bool _isComplete = false;
    int _addingBlockCount = 0;
    int _customMaxBlockCount = 0;
};

}  // namespace tidewind
