/*
 * Declares the carrier, which keeps its blocks in one ordered list and reads a block's place in
 * the grid from its position in that list. The back of the list is the next block out, so colour
 * and completion queries start there. Interaction and transfer are locked separately, each with
 * its own set of blockers and a flag that callers read. Door, block-adding and transfer motions
 * sit in three groups, so one kind can be cancelled without stopping the others. Level systems set
 * up the carrier through its type, SetShown and AddBlock.
 */
#pragma once
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/views/entity_components.h"
#include "core/views/fresh_on_copy.h"
#include "core/views/game_behaviour_base.h"
#include "data/sheets/level_sheets.h"
#include "engine/object/transform.h"
#include "engine/render/renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "gameplay/carriers/block_interfaces.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor_rules.h"
#include "services/interaction/interactable.h"

namespace tidewind {

class AudioModule;
class Block;
class Carrier;
class Conveyor;
class HapticModule;
class Particles;
class PrefabModule;
class RemoteConfigModule;

using CarrierView = BehaviourView<Carrier>;
// Component on a block's entity that keeps the level entry's feature data as raw text; the fill
// system writes it after adding the block.
struct FeatureContainer {
    std::string Data;
};

// A truck on the board holding blocks in its serpentine grid; pooled.
class Carrier : public GameBehaviourBase, public IBlockContainer, public ITouchInteractable {
public:
    // Parts of the template.
    engine::GameObject* ModelParent = nullptr;
    engine::Transform* BlockParent = nullptr;
    engine::Transform* FrontPoint = nullptr;
    engine::Transform* TransferProjectPoint = nullptr;
    engine::Renderer* HeadRenderer = nullptr;
    engine::SkinnedMeshRenderer* BackTopRenderer = nullptr;
    engine::SkinnedMeshRenderer* BackRearRenderer = nullptr;
    engine::GameObject* View = nullptr;
    engine::GameObject* Checkmark = nullptr;
    engine::GameObject* Highlight = nullptr;
    engine::Transform* LeftTire = nullptr;
    engine::Transform* RightTire = nullptr;
    engine::Transform* Pivot = nullptr;
    std::vector<engine::Renderer*> GroupBlocks;
    std::vector<engine::MeshFilter*> GroupBlockFilters;

    void Inject(engine::IObjectResolver& resolver) override;
    void OnRent() override;
    void OnReturn() override;
    int Entity() const { return EntityID(); }
    // Shows or hides the carrier's object; its entity carries Enabled while shown.
    void SetShown(bool shown);

    void Interact();
    // A tap on the board; where it landed does not matter.
    void Interact(const engine::Finger&, const engine::RaycastHit&) override { Interact(); }
    void SetType(CarrierType type) { Type = type; }
    // The key that the fill and visibility systems look up in the level's carrier row, so it has
    // to be set before the level build completes.
    CarrierType Type = CarrierType::None;
    // Returns the live list, not a copy: adding or removing blocks while looping over it can
    // invalidate the loop's iterators.
    const std::vector<Block*>& GetBlocks() const { return _blocks; }

    int GetBlockIdx(Block* block) const;
    // In the CarrierGrid order with X = 3 and Y = 2, index 2 is (2,0,0) and index 3 is (2,1,0):
    // odd rows run backwards, so consecutive blocks within a layer stay neighbours.
    engine::Vector3Int GetBlockCoordinate(int index) const;
    engine::Vector3Int GetBlockCoordinate(Block* block) const {
        return GetBlockCoordinate(GetBlockIdx(block));
    }
    int CoordinateToIndex(engine::Vector3Int coordinate) const;
    engine::Vector3 CoordinateToLocalPosition(engine::Vector3Int coordinate) const;
    bool IsBlockExists(engine::Vector3Int coordinate) const;
    Block* GetBlockAt(engine::Vector3Int coordinate) const;
    void GetBlocksInLayer(int z, std::vector<Block*>& blocks) const;
    engine::Renderer* GetGroupBlockOf(Block* block) const;

    int GetMaxBlockCount() const;
    bool IsFull() const { return static_cast<int>(_blocks.size()) >= GetMaxBlockCount(); }
    // Goes negative when the carrier holds more than its maximum, for example 9 - 10 = -1, so test
    // for <= 0 rather than == 0. IsFull uses >= for the same case.
    int GetAvailableSpaceCount() const { return GetMaxBlockCount() - static_cast<int>(_blocks.size()); }
    bool HasReachedCompleteCount() const;
    bool IsEmpty() const { return _blocks.empty(); }
    void SetCustomMaxBlockCount(int count) { _customMaxBlockCount = count; }

    ColorType GetNextColorType() const;
    // This is the next block's colour; it speaks for the whole carrier only when
    // AreAllBlocksSameColor holds, which CanComplete checks separately.
    ColorType GetCompleteColorType() const { return GetNextColorType(); }
    Block* GetNextFirstBlock() const { return _blocks.empty() ? nullptr : _blocks.back(); }
    bool AreAllBlocksSameColor() const;
    bool CanComplete() const { return HasReachedCompleteCount() && AreAllBlocksSameColor(); }

    void FindNextTransferBlocks(std::vector<Block*>& blocks) const;
    void FindBlocksWithSameColor(std::vector<Block*>& blocks) const;

    bool CanTransferBlock(Block* block) const;
    bool IsBetterCarrier(Block* block) const;
    // Appends without looking for duplicates, so a handler added twice is listed twice.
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
    // Blocks start leaving for the conveyor, and stop: the carrier leans forward and back.
    void BeginTransfer();
    void EndTransfer();
    void DisableTransferMotion() { _isTransferMotionDisabled = true; }
    void EnableTransferMotion() { _isTransferMotionDisabled = false; }
    bool IsTransferMotionDisabled() const { return _isTransferMotionDisabled; }

    bool IsGroupBlockDisabled() const { return _isGroupBlockDisabled; }
    void DisableGroupBlock();
    void EnableGroupBlock();

    engine::Task<> AddBlock(Block* block, float delay, bool motion) override;
    void RemoveBlock(Block* block) override;
    void SetComplete();

    // Motions: the back door (started, not awaited), the lean and the checkmark.
    void ApplyOpenBackMotion(bool immediate);
    void ApplyCloseBackMotion(bool immediate);
    void ApplyBeginTransferMotion();
    void ApplyEndTransferMotion();
    void ApplyCheckmarkMotion();
    // Asks the motion group, not the door coroutine, so closing still counts as playing while its
    // last two tweens run after the coroutine has ended.
    bool IsBackMotionPlaying() const { return _backMotions->IsPlaying(); }

    const CarrierBlockNumbers& Numbers() const;

protected:
    void OnCreated() override;

private:
    BlockSize Size() const { return Numbers().Size; }
    engine::Task<> OpenBack(bool immediate);
    engine::Task<> CloseBack(bool immediate);
    engine::Task<> PlayCompletion();
    void PlayAddBlockSound();
    void LeanTo(engine::Vector3 from, engine::Vector3 to);
    engine::MotionHandle BlendShape(engine::SkinnedMeshRenderer* renderer, int shape, float from, float to,
                                    float duration);

    // A handle rather than a pointer, so a conveyor that has been destroyed reads as null.
    engine::Handle<Conveyor> _conveyor;
    std::shared_ptr<BlockConfig> _blockConfig;
    std::shared_ptr<Particles> _particles;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<HapticModule> _hapticModule;
    std::shared_ptr<AudioModule> _audioModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    CarrierConfig::SizeArgs _sizeArgs;
    BlockPhysicsConfig _blockPhysicsConfig;
    SoundConfig _soundConfig;

    std::vector<Block*> _blocks;
    // Mirrors positions in _blocks. Removing a block from anywhere but the end shifts the later
    // ones, so both containers must change together.
    std::unordered_map<Block*, int> _idxByBlock;
    std::vector<IBlockTransferHandler*> _transferHandlers;
    // Sets of source addresses, so a source is held at most once however often it blocks; these
    // are not counters.
    std::set<const void*> _interactionBlockers, _transferBlockers;
    bool _isInteractionLocked = false;
    bool _isTransferLocked = false;
    bool _isTransferring = false;
    bool _isComplete = false;
    bool _isGroupBlockDisabled = false;
    bool _isTransferMotionDisabled = false;
    // A count rather than a flag because several AddBlock tasks can overlap; the carrier is busy
    // while it is above zero.
    int _addingBlockCount = 0;
    int _customMaxBlockCount = 0;
    engine::MaterialPtr _originalMaterial;
    // Resting position, stored when the first transfer lean begins. Empty means there is no lean
    // to return from.
    std::optional<engine::Vector3> _originalPosition;
    FreshOnCopy<engine::MotionGroup> _backMotions, _addBlockMotions, _transferMotions;
};

}  // namespace tidewind
