/*
 * Takes blocks in and lets them go while the slot itself rides the spline. AddBlock claims a
 * place, then waits, reparents the block, flies it to its spot and announces it. _blocks therefore
 * holds arriving blocks as well as settled ones, and _addingElementCount tells how many are still
 * on their way. A block's Container() decides whether a waiting arrival is still meant for this
 * slot. OnReturn resets both so the pooled slot starts empty.
 */
#include "gameplay/conveyor/conveyor_slot.h"

#include <algorithm>

#include "data/remote/remote_config_module.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/object/game_object.h"
#include "engine/render/renderer.h"
#include "gameplay/blocks/block.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/conveyor/conveyor_messages.h"
#include "services/haptics/haptic_module.h"

namespace tidewind {

engine::Vector3 SlotElementPosition(int place, int count, float e) {
    // For count 3 and e 0.3 the places lie at x = -0.3, 0 and 0.3, with y = 0.15.
    return {e * static_cast<float>(place) - e * static_cast<float>(count - 1) / 2.0f, e / 2.0f, 0.0f};
}

void ConveyorSlot::Inject(engine::IObjectResolver& resolver) {
    GameBehaviourBase::Inject(resolver);
    _config = resolver.TryResolve<ConveyorConfig>();
    _blockConfig = resolver.TryResolve<BlockConfig>();
    _hapticModule = resolver.TryResolve<HapticModule>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
    if (auto remote = resolver.TryResolve<RemoteConfigModule>())
        _blockPhysicsConfig = remote->GetDataClassNew<BlockPhysicsConfig>();
}

void ConveyorSlot::OnCreated() {
    _follower = gameObject() ? gameObject()->GetComponent<engine::SplineFollower>() : nullptr;
    GameBehaviourBase::OnCreated();
}

void ConveyorSlot::OnRent() {
    // A repeated call must not register the view a second time.
    if (IsRented()) return;
    GameBehaviourBase::OnRent();
    RegisterView<ConveyorSlot>();
}

void ConveyorSlot::OnReturn() {
    GameBehaviourBase::OnReturn();
    _addingElementCount = 0;
    _blocks.clear();
}

bool ConveyorSlot::IsPhysicsMode() const {
    return _conveyor.Get() && _conveyor->GetPhysicsType() != PhysicsType::None;
}

bool ConveyorSlot::HasSpace() const {
    int capacity = _conveyor.Get() ? _conveyor->Numbers.SlotElementCount : 0;
    // Arriving blocks take up capacity too. Without a conveyor the capacity is 0 and the slot
    // reads as having no space.
    return static_cast<int>(_blocks.size()) < capacity;
}

int ConveyorSlot::GetIndexOf(Block* block) const {
    auto it = std::find(_blocks.begin(), _blocks.end(), block);
    return it == _blocks.end() ? -1 : static_cast<int>(it - _blocks.begin());
}

bool ConveyorSlot::IsCompatibleWith(const ConveyorSlot& other) const {
    auto* mine = GetFirstBlock();
    auto* theirs = other.GetFirstBlock();
    // An empty slot matches nothing, not even another empty one.
    return mine && theirs && mine->IsCompatibleWith(*theirs);
}

engine::Task<> ConveyorSlot::AddBlock(Block* block, float delay, bool motion) {
    if (_follower) _follower->follow = true;
    block->SetContainer(this);
    int place = static_cast<int>(_blocks.size());
    // Listed before the first wait, so a second AddBlock in the meantime gets the next place and
    // HasSpace already counts this block.
    _blocks.push_back(block);
    if (World && block->Entity() >= 0) World->GetPool<BlockPhysicsActive>().Ensure(block->Entity());

    auto* conveyor = _conveyor.Get();
    int count = conveyor ? conveyor->Numbers.SlotElementCount : 1;
    float spacing = _config ? _config->SlotElementOffset : 0.3f;
    auto target = SlotElementPosition(place, count, spacing);
    bool physics = IsPhysicsMode();
    // In physics mode the block is not parented to the slot, so its goal is a world position taken
    // now; otherwise the goal stays local to the slot.
    if (physics) target = transform()->TransformPoint(target);
    ++_addingElementCount;

    auto token = SceneLoadToken;
    auto frame = engine::NextFrame(token);
    co_await frame;
    auto wait =
        engine::Delay(delay, engine::DelayType::DeltaTime, engine::PlayerLoopTiming::FixedUpdate, token);
    co_await wait;
    // Taken by another container while waiting: it is no longer arriving here.
    if (block->Container() != this) {
        --_addingElementCount;
        co_return;
    }

    auto* tr = block->transform();
    tr->SetParent(physics ? nullptr : transform(), true);
    // Looked up again because the conveyor may have gone during the waits.
    conveyor = _conveyor.Get();
    const auto* size = conveyor ? conveyor->SizeArgs() : nullptr;
    float s = size ? size->ScaleMultiplier : 1.0f;
    tr->SetLocalScale({s, s, s});
    if (_blockConfig)
        block->SetMesh(physics && _blockPhysicsConfig.Sphere ? _blockConfig->SphereMesh
                                                             : _blockConfig->BeveledMesh);
    if (motion && _hapticModule) _hapticModule->PlaySoft();
    auto jump = block->ApplyMoveToSlotMotion(target, engine::Quaternion::identity());
    // Lets the handler tell whether the slot outlived the jump before it touches a member.
    engine::Handle<ConveyorSlot> self(this);
    try {
        co_await jump;
    } catch (const engine::OperationCanceledException&) {
        // The scene's end leaves the count to the pool (and a slot torn down before its block is
        // gone); a jump cut short by another container's jump ends here, and the count it raised
        // goes back down.
        if (!self.IsAlive() || token.IsCancellationRequested()) throw;
        --_addingElementCount;
        co_return;
    }
    --_addingElementCount;
    block->CompleteContainer();
    // The count is already down when subscribers hear of the block, so IsElementBeingAdded no
    // longer includes it.
    Publish(ConveyorSlotAddBlockMessage{this, block});
}

void ConveyorSlot::RemoveBlock(Block* block) {
    block->ClearContainer();
    auto it = std::find(_blocks.begin(), _blocks.end(), block);
    // The blocks behind move up one index and keep their order, so GetFirstBlock turns to the next
    // oldest. The message goes out even when the block was not listed.
    if (it != _blocks.end()) _blocks.erase(it);
    Publish(ConveyorSlotRemoveBlockMessage{this, block});
}

}  // namespace tidewind
