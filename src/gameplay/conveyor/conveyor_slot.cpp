#include "gameplay/conveyor/conveyor_slot.h"

#include <algorithm>

#include "engine/async/loop_awaiters.h"
#include "engine/object/game_object.h"
#include "engine/render/renderer.h"
#include "gameplay/blocks/block.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_messages.h"

namespace tidewind {

engine::Vector3 SlotElementPosition(int place, int count, float e) {
    return {e * static_cast<float>(place) - e * static_cast<float>(count - 1) / 2.0f, e / 2.0f, 0.0f};
}

void ConveyorSlot::OnRent(const ConveyorSlotContext& context) {
    _context = context;
    if (_context.World && _entity < 0) {
        _entity = _context.World->NewEntity();
        _context.World->GetPool<ConveyorSlotView>().Add(_entity).Behaviour = this;
    }
}

void ConveyorSlot::OnReturn() {
    if (_context.World && _entity >= 0 && _context.World->IsEntityAlive(_entity))
        _context.World->DelEntity(_entity);
    _entity = -1;
    _addingElementCount = 0;
    _blocks.clear();
}

engine::SplineFollower* ConveyorSlot::Follower() const {
    return gameObject() ? gameObject()->GetComponent<engine::SplineFollower>() : nullptr;
}

bool ConveyorSlot::IsPhysicsMode() const {
    return _context.Owner && _context.Owner->GetPhysicsType() != PhysicsType::None;
}

bool ConveyorSlot::HasSpace() const {
    int capacity = _context.Owner ? _context.Owner->Numbers.SlotElementCount : 0;
    return static_cast<int>(_blocks.size()) < capacity;
}

int ConveyorSlot::GetIndexOf(Block* block) const {
    auto it = std::find(_blocks.begin(), _blocks.end(), block);
    return it == _blocks.end() ? -1 : static_cast<int>(it - _blocks.begin());
}

bool ConveyorSlot::IsCompatibleWith(const ConveyorSlot& other) const {
    auto* mine = GetFirstBlock();
    auto* theirs = other.GetFirstBlock();
    return mine && theirs && mine->IsCompatibleWith(*theirs);
}

engine::Task<> ConveyorSlot::AddBlock(Block* block, float delay, bool motion) {
    (void)motion;  // the soft haptic arrives with the haptics feature
    if (auto* follower = Follower()) follower->follow = true;
    block->SetContainer(this);
    int place = static_cast<int>(_blocks.size());
    _blocks.push_back(block);
    if (_context.World && block->Entity() >= 0 && _context.World->IsEntityAlive(block->Entity()))
        _context.World->GetPool<BlockPhysicsActive>().Ensure(block->Entity());

    int count = _context.Owner ? _context.Owner->Numbers.SlotElementCount : 1;
    float spacing = _context.Config ? _context.Config->SlotElementOffset : 0.3f;
    auto target = SlotElementPosition(place, count, spacing);
    bool physics = IsPhysicsMode();
    if (physics) target = transform()->TransformPoint(target);
    ++_addingElementCount;

    auto token = _context.SceneLoadToken;
    co_await engine::NextFrame(token);
    co_await engine::Delay(delay, engine::DelayType::DeltaTime, engine::PlayerLoopTiming::FixedUpdate, token);

    auto* tr = block->transform();
    tr->SetParent(physics ? nullptr : transform(), true);
    const auto* size = _context.Owner ? _context.Owner->SizeArgs() : nullptr;
    float s = size ? size->ScaleMultiplier : 1.0f;
    tr->SetLocalScale({s, s, s});
    if (_context.Blocks) {
        auto mesh = physics && _context.Sphere ? _context.Blocks->SphereMesh : _context.Blocks->BeveledMesh;
        if (auto* filter = block->gameObject()->GetComponent<engine::MeshFilter>(); filter && mesh)
            filter->sharedMesh = mesh;
    }
    co_await block->ApplyMoveToSlotMotion(target, engine::Quaternion::identity(), token);
    --_addingElementCount;
    block->CompleteContainer();
    Publish(ConveyorSlotAddBlockMessage{this, block});
}

void ConveyorSlot::RemoveBlock(Block* block) {
    block->ClearContainer();
    auto it = std::find(_blocks.begin(), _blocks.end(), block);
    if (it != _blocks.end()) _blocks.erase(it);
    Publish(ConveyorSlotRemoveBlockMessage{this, block});
}

}  // namespace tidewind
