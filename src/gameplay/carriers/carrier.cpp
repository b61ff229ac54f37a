/*
 * Keeps a carrier's blocks as an ordered stack whose last element is the top, and derives each
 * block's grid cell from its index. Adding a block registers it at once and then moves it into
 * place over time, so the stack can be full while blocks are still in flight; a counter of
 * arriving blocks lets the completion show wait for them. Selection, locking and stack changes go
 * out as messages. Carriers are pooled: renting prepares the visuals and configs, returning wipes
 * the stack, locks and motions.
 */
#include "gameplay/carriers/carrier.h"

#include <algorithm>

#include "core/data_containers/core_data_assets.h"
#include "data/remote/remote_config_module.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/physics/physics.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier_grid.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/conveyor/conveyor.h"
#include "services/audio/audio_module.h"
#include "services/haptics/haptic_module.h"
#include "services/pools/prefab_module.h"

namespace tidewind {

namespace {
// Gives Numbers() something with static lifetime to refer to when there is no conveyor.
const CarrierBlockNumbers kNoNumbers;
}

void Carrier::Inject(engine::IObjectResolver& resolver) {
    // Services are resolved with TryResolve and may be absent, so the code below tests each
    // pointer before using it.
    GameBehaviourBase::Inject(resolver);
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _blockConfig = resolver.TryResolve<BlockConfig>();
    _particles = resolver.TryResolve<Particles>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _hapticModule = resolver.TryResolve<HapticModule>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    _audioModule = resolver.TryResolve<AudioModule>();
}

// The stacking sound rises in pitch over quick repeats; neither stacking variant on means none.
void Carrier::PlayAddBlockSound() {
    if (!_audioModule || !_audioModule->Sounds || (!_soundConfig.Stack && !_soundConfig.Stackv2)) return;
    auto player = _audioModule->GetPlayer().WithCooldown(0.06f).WithVolumeScale(0.5f);
    // Stack wins when both variants are on. It climbs from 0.85 to at most 1.2, the other from 0.6
    // to at most 1.4.
    if (_soundConfig.Stack)
        player.WithPitch(0.85f).WithPitchIncrease(0.01f, 0.5f).WithMaxPitch(1.2f);
    else
        player.WithPitch(0.6f).WithPitchIncrease(0.02f, 1.0f).WithMaxPitch(1.4f);
    player.Play(_audioModule->Sounds->AddBlock);
}

void Carrier::OnCreated() {
    // Remembered before any colouring, so that each rent can start again from the same material.
    if (HeadRenderer) _originalMaterial = HeadRenderer->sharedMaterial();
    // The handlers are gathered once, at creation; one attached later has no say in
    // CanTransferBlock or IsBetterCarrier.
    if (auto* go = gameObject()) go->GetComponentsInChildren(true, _transferHandlers);
    GameBehaviourBase::OnCreated();
}

void Carrier::OnRent() {
    // Renting a carrier already in use must not reset its visuals or configs.
    if (IsRented()) return;
    GameBehaviourBase::OnRent();
    RegisterView<Carrier>();
    InjectMaterial(_originalMaterial);
    ApplyOpenBackMotion(true);
    if (Checkmark) Checkmark->SetActive(false);
    for (auto* r : GroupBlocks)
        if (r) r->SetEnabled(false);
    if (Highlight) Highlight->SetActive(false);
    // Read again at each rent, so a pooled carrier picks up the current settings; without the
    // module it keeps those it had.
    if (_remoteConfigModule) {
        _blockPhysicsConfig = _remoteConfigModule->GetDataClassNew<BlockPhysicsConfig>();
        _soundConfig = _remoteConfigModule->GetDataClassNew<SoundConfig>();
    }
    // The sizes are copied, so the cell positions and block scale used by AddBlock stay the same
    // for the whole rental.
    const auto* size = _conveyor.Get() ? _conveyor->SizeArgs() : nullptr;
    _sizeArgs = size ? *size : CarrierConfig::SizeArgs{};
}

// Everything a level left behind is cleared here, because the same object serves the next rent.
// The blocks are only forgotten: this method drops its pointers and leaves the objects to others.
void Carrier::OnReturn() {
    GameBehaviourBase::OnReturn();
    _blocks.clear();
    _idxByBlock.clear();
    _interactionBlockers.clear();
    _transferBlockers.clear();
    _isTransferring = _isComplete = _isInteractionLocked = _isTransferLocked = false;
    _isGroupBlockDisabled = _isTransferMotionDisabled = false;
    _originalPosition.reset();
    _addingBlockCount = _customMaxBlockCount = 0;
    // A motion left running would go on moving a carrier that is back in the pool.
    _backMotions->Cancel();
    _transferMotions->Cancel();
}

void Carrier::SetShown(bool shown) {
    if (gameObject()) gameObject()->SetActive(shown);
}

const CarrierBlockNumbers& Carrier::Numbers() const {
    auto* conveyor = _conveyor.Get();
    return conveyor ? conveyor->Numbers : kNoNumbers;
}

void Carrier::Interact() {
    if (!_isInteractionLocked) Publish(CarrierSelectMessage{this});
}

int Carrier::GetBlockIdx(Block* block) const {
    auto it = _idxByBlock.find(block);
    return it == _idxByBlock.end() ? -1 : it->second;
}

engine::Vector3Int Carrier::GetBlockCoordinate(int index) const {
    return CarrierGrid::IndexToCoordinate(Size(), index);
}
int Carrier::CoordinateToIndex(engine::Vector3Int c) const {
    return CarrierGrid::CoordinateToIndex(Size(), c);
}
engine::Vector3 Carrier::CoordinateToLocalPosition(engine::Vector3Int c) const {
    return CarrierGrid::CoordinateToLocalPosition(Size(), c, _sizeArgs.ContainerSize,
                                                  _sizeArgs.ContainerOffset);
}
// The grid test comes first, as a cell outside the grid could yield the index of a real block.
// Blocks fill the indices from 0 without gaps, so an index below the count means an occupied cell.
bool Carrier::IsBlockExists(engine::Vector3Int c) const {
    return CarrierGrid::Contains(Size(), c) && CoordinateToIndex(c) < static_cast<int>(_blocks.size());
}
Block* Carrier::GetBlockAt(engine::Vector3Int c) const {
    int i = CoordinateToIndex(c);
    return i >= 0 && i < static_cast<int>(_blocks.size()) ? _blocks[i] : nullptr;
}
// Appends to `blocks` without clearing it, and skips empty cells. A layer outside the grid adds
// nothing.
void Carrier::GetBlocksInLayer(int z, std::vector<Block*>& blocks) const {
    auto size = Size();
    if (z < 0 || z >= size.Z) return;
    for (int x = 0; x < size.X; ++x)
        for (int y = 0; y < size.Y; ++y)
            if (auto* b = GetBlockAt({x, y, z})) blocks.push_back(b);
}
engine::Renderer* Carrier::GetGroupBlockOf(Block* block) const {
    int group = Numbers().GroupBlockCount;
    int index = GetBlockIdx(block);
    // Rules out a division by zero and the -1 of a block that is not here.
    if (group <= 0 || index < 0) return nullptr;
    // One renderer stands for `group` consecutive blocks: with 6 per group, indices 0 to 5 give
    // renderer 0 and index 13 gives renderer 2.
    size_t at = static_cast<size_t>(index / group);
    return at < GroupBlocks.size() ? GroupBlocks[at] : nullptr;
}

int Carrier::GetMaxBlockCount() const {
    return _customMaxBlockCount > 0 ? _customMaxBlockCount : Numbers().MaxBlockCount;
}
bool Carrier::HasReachedCompleteCount() const {
    // A custom capacity changes what GetMaxBlockCount reports, but not the count needed for
    // completion.
    int max = Numbers().MaxBlockCount;
    // an empty grid never completes
    return max > 0 && static_cast<int>(_blocks.size()) >= max;
}

ColorType Carrier::GetNextColorType() const {
    return _blocks.empty() ? ColorType{BaseColor::None, ColorShade::Default} : _blocks.back()->GetColorType();
}

bool Carrier::AreAllBlocksSameColor() const {
    auto top = GetNextColorType();
    // An empty carrier counts as one colour, since there is no block to disagree.
    return std::all_of(_blocks.begin(), _blocks.end(), [&](Block* b) { return b->GetColorType() == top; });
}

void Carrier::FindNextTransferBlocks(std::vector<Block*>& blocks) const {
    int count = static_cast<int>(_blocks.size());
    // TopRunLength sees the stack only through these two callbacks, which give it an index's
    // colour and whether that block is held back.
    int n = CarrierGrid::TopRunLength(
        count, GetMaxBlockCount(), [&](int i) { return _blocks[i]->GetColorType(); },
        [&](int i) { return !_blocks[i]->CanBeginTransfer(); });
    // Appended from the top down: with 7 blocks and a run of 3, the indices are 6, 5, 4.
    for (int i = count - 1; i >= count - n; --i) blocks.push_back(_blocks[i]);
}

// Unlike FindNextTransferBlocks, this looks at colour alone and ignores capacity and whether a
// block can start moving. Red, blue, blue from the bottom gives indices 2 and 1.
void Carrier::FindBlocksWithSameColor(std::vector<Block*>& blocks) const {
    auto top = GetNextColorType();
    for (int i = static_cast<int>(_blocks.size()) - 1; i >= 0 && _blocks[i]->GetColorType() == top; --i)
        blocks.push_back(_blocks[i]);
}

// A single refusal is enough; a carrier without handlers takes any block.
bool Carrier::CanTransferBlock(Block* block) const {
    for (auto* h : _transferHandlers)
        if (!h->CanTransferBlock(block)) return false;
    return true;
}
bool Carrier::IsBetterCarrier(Block* block) const {
    // Without this test a plain carrier would pass the loop and count as better for every block.
    if (_transferHandlers.empty()) return false;
    for (auto* h : _transferHandlers)
        if (!h->IsBetterCarrier(block)) return false;
    return true;
}

// Locks are kept per source: if A and B both disable, enabling A changes nothing until B enables
// too. The same source disabling twice still needs just one enable.
void Carrier::DisableInteraction(const void* source) {
    _interactionBlockers.insert(source);
    _isInteractionLocked = true;
    Publish(CarrierInteractUpdateMessage{this, false});
}
void Carrier::EnableInteraction(const void* source) {
    _interactionBlockers.erase(source);
    if (!_interactionBlockers.empty()) return;
    _isInteractionLocked = false;
    Publish(CarrierInteractUpdateMessage{this, true});
}
// Same bookkeeping as for interaction, but no message is published.
void Carrier::DisableTransfer(const void* source) {
    _transferBlockers.insert(source);
    _isTransferLocked = true;
}
void Carrier::EnableTransfer(const void* source) {
    _transferBlockers.erase(source);
    if (_transferBlockers.empty()) _isTransferLocked = false;
}

void Carrier::BeginTransfer() {
    _isTransferring = true;
    ApplyBeginTransferMotion();
}
void Carrier::EndTransfer() {
    _isTransferring = false;
    ApplyEndTransferMotion();
}

void Carrier::DisableGroupBlock() {
    // The flag is set before the message, so a listener reading it sees the new state.
    _isGroupBlockDisabled = true;
    Publish(BlockCarrierMeshUpdateMessage{this});
}
void Carrier::EnableGroupBlock() {
    _isGroupBlockDisabled = false;
    Publish(BlockCarrierMeshUpdateMessage{this});
}

// Up to the first wait nothing suspends, so the stack, index and counter change together. Blocks
// added one after another therefore get different cells even while all of them are still flying.
engine::Task<> Carrier::AddBlock(Block* block, float delay, bool motion) {
    block->SetContainer(this);
    // A block in a carrier or on its way there no longer rides: it must not shove the loose ones.
    if (auto* body = block->Body()) {
        body->isKinematic = true;
        body->detectCollisions = false;
    }
    if (auto* collider = block->GetComponent<engine::SphereCollider>()) collider->SetEnabled(false);
    // Raised before the completion check below, so PlayCompletion sees this block as still
    // arriving.
    ++_addingBlockCount;
    int index = static_cast<int>(_blocks.size());
    _blocks.push_back(block);
    _idxByBlock[block] = index;
    // The cell is fixed now, from the index at registration, and the landing position later comes
    // from it.
    auto coordinate = GetBlockCoordinate(index);
    int entity = block->Entity();
    if (entity >= 0 && World) {
        auto& riding = World->GetPool<BlockPhysicsActive>();
        if (riding.Has(entity)) riding.Del(entity);
    }
    // The last block completes the carrier when it is registered, not when it lands.
    if (CanComplete()) SetComplete();
    auto* tr = block->transform();
    // Detached with its world pose kept, so the block stays put during the delay even if its
    // former parent moves.
    tr->SetParent(nullptr, true);
    // A local copy, because the catch below may need the token after the carrier itself is gone.
    auto token = SceneLoadToken;
    if (motion) {
        auto wait = engine::Delay(delay, false, token);
        co_await wait;
        // Taken by another container while waiting: it is no longer arriving here.
        if (block->Container() != this) {
            --_addingBlockCount;
            co_return;
        }
    }
    // The world pose is kept again, so the jump starts where the block is seen, while its target
    // is local to the new parent.
    tr->SetParent(BlockParent ? BlockParent : transform(), true);
    if (motion) PlayAddBlockSound();
    if (_hapticModule) _hapticModule->PlaySoft();
    float s = _sizeArgs.ScaleMultiplier;
    // Set after the change of parent, since keeping the world pose rewrites the local scale.
    tr->SetLocalScale({s, s, s});
    if (_blockConfig) block->SetMesh(_blockConfig->BeveledMesh);
    auto local = CoordinateToLocalPosition(coordinate);
    if (motion) {
        auto jump = block->ApplyMoveToCarrierMotion(local, engine::Quaternion::identity());
        // Lets the catch find out whether the carrier outlived the wait before touching a member.
        engine::Handle<Carrier> self(this);
        try {
            co_await jump;
        } catch (const engine::OperationCanceledException&) {
            // as for a slot: only the scene's end leaves the count raised; a carrier torn down
            // before its block is gone, so nothing of it is touched
            if (!self.IsAlive() || token.IsCancellationRequested()) throw;
            --_addingBlockCount;
            co_return;
        }
    } else {
        // Without motion there is no wait on this path, so the block is in its place when the call
        // is done.
        tr->SetLocalPosition(local);
        tr->SetLocalRotation(engine::Quaternion::identity());
    }
    // Lowered before the message, so listeners no longer count this block as arriving.
    --_addingBlockCount;
    block->CompleteContainer();
    Publish(CarrierAddBlockMessage{this, block});
}

// A block that is not in the stack leaves the list and map as they are, but the message is still
// published.
void Carrier::RemoveBlock(Block* block) {
    block->ClearContainer();
    auto it = std::find(_blocks.begin(), _blocks.end(), block);
    if (it != _blocks.end()) _blocks.erase(it);
    _idxByBlock.erase(block);
    Publish(CarrierRemoveBlockMessage{this, block});
}

void Carrier::SetComplete() {
    if (_isComplete) return;
    // Set before publishing, so a listener that leads back here cannot complete the carrier twice.
    // OnReturn clears it for the next rent.
    _isComplete = true;
    engine::Log::Info("[Carrier] Carrier {} complete: {} {} blocks", Entity(), _blocks.size(),
                      GetCompleteColorType().ToString());
    // Not awaited: the message goes out without waiting for the checkmark.
    PlayCompletion().Forget();
    Publish(CarrierCompleteMessage{this});
}

// The checkmark waits for every flying block to land; the scene's end stops it quietly.
engine::Task<> Carrier::PlayCompletion() {
    auto token = SceneLoadToken;
    try {
        // Checked once per frame; a carrier with nothing in flight goes straight on.
        while (IsTransferringOrAddingBlocks()) {
            auto frame = engine::NextFrame(token);
            co_await frame;
        }
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    ApplyCheckmarkMotion();
    ApplyCloseBackMotion(false);
    if (_audioModule && _audioModule->Sounds)
        _audioModule->GetPlayer().Play(_soundConfig.Stack ? _audioModule->Sounds->CarrierCompleteAb
                                                          : _audioModule->Sounds->CarrierComplete);
    if (_prefabModule && _particles && _particles->CarrierComplete) {
        // The effect appears at the checkmark, or at the carrier's own position when it has none.
        auto at = Checkmark ? Checkmark->transform()->position() : transform()->position();
        _prefabModule->Rent(_particles->CarrierComplete, at, engine::Quaternion::identity());
    }
}

}  // namespace tidewind
