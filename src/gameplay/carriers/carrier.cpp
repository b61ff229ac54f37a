#include "gameplay/carriers/carrier.h"

#include <algorithm>

#include "engine/async/loop_awaiters.h"
#include "engine/object/game_object.h"
#include "gameplay/blocks/block.h"
#include "gameplay/carriers/carrier_grid.h"
#include "gameplay/carriers/carrier_messages.h"

namespace tidewind {

void Carrier::OnRent(const CarrierContext& context) {
    _context = context;
    if (_context.World && _entity < 0) {
        _entity = _context.World->NewEntity();
        _context.World->GetPool<CarrierView>().Add(_entity).Behaviour = this;
        if (gameObject() && gameObject()->activeInHierarchy())
            _context.World->GetPool<Enabled>().Add(_entity);
    }
}

void Carrier::SetShown(bool shown) {
    if (gameObject()) gameObject()->SetActive(shown);
    if (!_context.World || _entity < 0 || !_context.World->IsEntityAlive(_entity)) return;
    auto& enabled = _context.World->GetPool<Enabled>();
    if (shown && !enabled.Has(_entity)) enabled.Add(_entity);
    if (!shown) enabled.Del(_entity);
}

void Carrier::OnReturn() {
    if (_context.World && _entity >= 0) _context.World->DelEntity(_entity);
    _entity = -1;
    _blocks.clear();
    _idxByBlock.clear();
    _interactionBlockers.clear();
    _transferBlockers.clear();
    _isTransferring = _isComplete = _isInteractionLocked = _isTransferLocked = false;
    _addingBlockCount = _customMaxBlockCount = 0;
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
    return CarrierGrid::CoordinateToLocalPosition(Size(), c, _context.Size.ContainerSize,
                                                  _context.Size.ContainerOffset);
}
bool Carrier::IsBlockExists(engine::Vector3Int c) const {
    return CarrierGrid::Contains(Size(), c) && CoordinateToIndex(c) < static_cast<int>(_blocks.size());
}
Block* Carrier::GetBlockAt(engine::Vector3Int c) const {
    int i = CoordinateToIndex(c);
    return i >= 0 && i < static_cast<int>(_blocks.size()) ? _blocks[i] : nullptr;
}
void Carrier::GetBlocksInLayer(int z, std::vector<Block*>& blocks) const {
    auto size = Size();
    if (z < 0 || z >= size.Z) return;
    for (int x = 0; x < size.X; ++x)
        for (int y = 0; y < size.Y; ++y)
            if (auto* b = GetBlockAt({x, y, z})) blocks.push_back(b);
}

int Carrier::GetMaxBlockCount() const {
    if (_customMaxBlockCount > 0) return _customMaxBlockCount;
    return _context.Numbers ? _context.Numbers->MaxBlockCount : 0;
}
bool Carrier::HasReachedCompleteCount() const {
    int max = _context.Numbers ? _context.Numbers->MaxBlockCount : 0;
    // an empty grid never completes
    return max > 0 && static_cast<int>(_blocks.size()) >= max;
}

ColorType Carrier::GetNextColorType() const {
    return _blocks.empty() ? ColorType{BaseColor::None, ColorShade::Default} : _blocks.back()->GetColorType();
}

bool Carrier::AreAllBlocksSameColor() const {
    auto top = GetNextColorType();
    return std::all_of(_blocks.begin(), _blocks.end(), [&](Block* b) { return b->GetColorType() == top; });
}

void Carrier::FindNextTransferBlocks(std::vector<Block*>& blocks) const {
    int count = static_cast<int>(_blocks.size());
    int n = CarrierGrid::TopRunLength(
        count, GetMaxBlockCount(), [&](int i) { return _blocks[i]->GetColorType(); },
        [&](int i) { return !_blocks[i]->CanBeginTransfer(); });
    for (int i = count - 1; i >= count - n; --i) blocks.push_back(_blocks[i]);
}

void Carrier::FindBlocksWithSameColor(std::vector<Block*>& blocks) const {
    auto top = GetNextColorType();
    for (int i = static_cast<int>(_blocks.size()) - 1; i >= 0 && _blocks[i]->GetColorType() == top; --i)
        blocks.push_back(_blocks[i]);
}

bool Carrier::CanTransferBlock(Block* block) const {
    for (auto* h : _transferHandlers)
        if (!h->CanTransferBlock(block)) return false;
    return true;
}
bool Carrier::IsBetterCarrier(Block* block) const {
    if (_transferHandlers.empty()) return false;
    for (auto* h : _transferHandlers)
        if (!h->IsBetterCarrier(block)) return false;
    return true;
}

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
void Carrier::DisableTransfer(const void* source) {
    _transferBlockers.insert(source);
    _isTransferLocked = true;
}
void Carrier::EnableTransfer(const void* source) {
    _transferBlockers.erase(source);
    if (_transferBlockers.empty()) _isTransferLocked = false;
}

engine::Task<> Carrier::AddBlock(Block* block, float delay, bool motion) {
    block->SetContainer(this);
    ++_addingBlockCount;
    int index = static_cast<int>(_blocks.size());
    _blocks.push_back(block);
    _idxByBlock[block] = index;
    auto coordinate = GetBlockCoordinate(index);
    if (CanComplete()) SetComplete();
    auto* tr = block->transform();
    tr->SetParent(nullptr, true);
    if (motion) co_await engine::Delay(delay, false, _context.SceneLoadToken);
    tr->SetParent(BlockParent ? BlockParent : transform(), true);
    float s = _context.Size.ScaleMultiplier;
    tr->SetLocalScale({s, s, s});
    auto local = CoordinateToLocalPosition(coordinate);
    if (motion) {
        co_await block->ApplyMoveToCarrierMotion(local, engine::Quaternion::identity(),
                                                 _context.SceneLoadToken);
    } else {
        tr->SetLocalPosition(local);
        tr->SetLocalRotation(engine::Quaternion::identity());
    }
    --_addingBlockCount;
    block->CompleteContainer();
    Publish(CarrierAddBlockMessage{this, block});
}

void Carrier::RemoveBlock(Block* block) {
    block->ClearContainer();
    auto it = std::find(_blocks.begin(), _blocks.end(), block);
    if (it != _blocks.end()) _blocks.erase(it);
    _idxByBlock.erase(block);
    Publish(CarrierRemoveBlockMessage{this, block});
}

void Carrier::SetComplete() {
    if (_isComplete) return;
    _isComplete = true;
    Publish(CarrierCompleteMessage{this});
}

}  // namespace tidewind
