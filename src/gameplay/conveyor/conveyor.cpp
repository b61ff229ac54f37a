/*
 * Keeps the conveyor's speed, block-grid numbers and slot counts, and drives the spline followers
 * with them. Setup stores the configs, picks the size arguments and fetches the slot filters;
 * SetCarrierBlockArgs has to come after it, since it computes Numbers from those arguments.
 * Changes of the base speed, the scale or a slot's offset all end in UpdateSpeed, which tweens the
 * registered followers. Occupancy is counted afresh from the slot views on each call.
 */
#include "gameplay/conveyor/conveyor.h"

#include <algorithm>

#include "core/views/renderer_property_registry.h"
#include "data/remote/remote_config_module.h"
#include "gameplay/conveyor/conveyor_slot.h"

namespace tidewind {

void Conveyor::Inject(engine::IObjectResolver& resolver) {
    auto remote = resolver.TryResolve<RemoteConfigModule>();
    auto physics = remote ? remote->GetDataClassNew<BlockPhysicsConfig>().Type : BlockPhysicsConfig{}.Type;
    auto world = resolver.TryResolve<engine::ecs::World>();
    auto* spline = gameObject() ? gameObject()->GetComponent<engine::Spline>() : nullptr;
    Setup(resolver.TryResolve<ConveyorConfig>(), resolver.TryResolve<CarrierConfig>(), world.get(), spline,
          physics);
}

void Conveyor::Setup(std::shared_ptr<ConveyorConfig> conveyorConfig,
                     std::shared_ptr<CarrierConfig> carrierConfig, engine::ecs::World* world,
                     engine::Spline* spline, PhysicsType physicsType) {
    _conveyorConfig = std::move(conveyorConfig);
    _carrierConfig = std::move(carrierConfig);
    _world = world;
    _spline = spline;
    _physicsType = physicsType;
    _sizeArgs = _carrierConfig ? _carrierConfig->GetSize(physicsType) : nullptr;
    if (_world) {
        // One filter leaves out slots tagged ExtraSlot, the other takes them in. Without a world
        // neither is fetched, and the counts return 0 on a null filter.
        _conveyorSlotFilter =
            &_world->GetFilter(engine::ecs::Inc<ConveyorSlotView>{}, engine::ecs::Exc<ExtraSlot>{});
        _conveyorSlotExtraFilter = &_world->GetFilter(engine::ecs::Inc<ConveyorSlotView>{});
    }
}

int Conveyor::GetOccupiedSlotCount(bool withoutExtra) const {
    auto* filter = SlotFilter(withoutExtra);
    if (!filter) return 0;
    auto& views = _world->GetPool<ConveyorSlotView>();
    int n = 0;
    filter->ForEach([&](int e) {
        // A slot counts from its first block on, even while that block is still on its way,
        // because AddBlock lists the block before it flies.
        if (views.Get(e).Behaviour->HasElement()) ++n;
    });
    return n;
}

int Conveyor::GetTotalSlotCount(bool withoutExtra) const {
    auto* filter = SlotFilter(withoutExtra);
    return filter ? filter->Count() : 0;
}

// A conveyor without slots (no grid for the physics type) is never full.
bool Conveyor::AreAllSlotsOccupied(bool withoutExtra) const {
    int total = GetTotalSlotCount(withoutExtra);
    return total > 0 && GetOccupiedSlotCount(withoutExtra) == total;
}

float Conveyor::GetOccupiedSlotRatio01(bool withoutExtra) const {
    auto* filter = SlotFilter(withoutExtra);
    int total = filter ? filter->Count() : 0;
    if (total == 0) return 0;
    auto& views = _world->GetPool<ConveyorSlotView>();
    int full = 0;
    filter->ForEach([&](int e) {
        auto* slot = views.Get(e).Behaviour;
        // Stricter than HasElement: the slot must be filled to capacity with nothing in flight.
        // With 10 slots, 4 of them filled and one of those still receiving, the result is 3 / 10 =
        // 0.3.
        if (!slot->HasSpace() && !slot->IsElementBeingAdded()) ++full;
    });
    return static_cast<float>(full) / static_cast<float>(total);
}

void Conveyor::SetCarrierBlockArgs(const CarrierBlockArgs& args) {
    // without sizes for the physics type the board gets an empty grid (GetSize logged it)
    int multiplier = _sizeArgs ? _sizeArgs->SingleColorMultiplier : 0;
    int elements = _sizeArgs ? _sizeArgs->SlotElementCount : 0;
    Numbers = ComputeBlockNumbers(_sizeArgs ? args.Size : BlockSize{}, args.SlotCount, multiplier, elements);
}

void Conveyor::AddFollower(engine::SplineFollower* follower) {
    if (!follower) return;
    bool known =
        std::any_of(_followers.begin(), _followers.end(), [&](const auto& h) { return h.Get() == follower; });
    // Listed followers get later speed changes through UpdateSpeed. A repeated one is not listed
    // twice but is still brought to the current speed and spline.
    if (!known) _followers.emplace_back(follower);
    UpdateFollower(follower);
}

void Conveyor::UpdateFollower(engine::SplineFollower* follower) const {
    if (!follower) return;
    follower->followSpeed = Speed;
    follower->SetSpline(_spline.Get());
}

bool Conveyor::SetSpeed(float speed) {
    UnscaledSpeed = speed;
    // UnscaledSpeed is kept so a new scale starts from the base: 2 at scale 1.8 gives 3.6, and a
    // later scale of 0.2 gives 0.4, not 0.72.
    Speed = SpeedScale * speed;
    UpdateSpeed();
    return true;
}

bool Conveyor::SetSpeedScale(float scale) {
    SpeedScale = scale;
    Speed = UnscaledSpeed * scale;
    UpdateSpeed();
    return true;
}

// Overrides Speed alone. The base and the scale stay, so the next SetSpeed or SetSpeedScale
// computes Speed from them again.
void Conveyor::ApplySpeed(float speed) {
    Speed = speed;
    UpdateSpeed();
}

void Conveyor::SetSpeedOffset(ConveyorSlot* slot, float offset) {
    if (!slot || !slot->Follower()) return;
    _speedOffsetBySlot[slot->Follower()] = offset;
    UpdateSpeed();
}

float Conveyor::GetSpeedOffsetOf(ConveyorSlot* slot) const {
    if (!slot) return 0;
    auto it = _speedOffsetBySlot.find(slot->Follower());
    return it == _speedOffsetBySlot.end() ? 0.0f : it->second;
}

void Conveyor::UpdateSpeed() {
    for (auto& h : _followers) {
        auto* follower = h.Get();
        if (!follower) continue;
        auto offset = _speedOffsetBySlot.find(follower);
        float target = Speed + (offset == _speedOffsetBySlot.end() ? 0.0f : offset->second);
        auto& running = _speedMotionBySlot[follower];
        // The old motion has to stop first, or two tweens would write the same followSpeed. The
        // new one starts from the speed reached so far, so there is no jump, and it holds a handle
        // because the follower may be gone before the tween ends.
        running.Cancel();
        running = engine::Tween::Create(follower->followSpeed, target, 1.0f)
                      .Bind([handle = h](float v) {
                          if (auto* f = handle.Get()) f->followSpeed = v;
                      })
                      .AddTo(_motions);
    }
}

void Conveyor::SetSideColor(engine::Color color) {
    auto* registry = gameObject() ? gameObject()->GetComponent<RendererPropertyRegistry>() : nullptr;
    if (!registry) return;
    _propertyBlock.Clear();
    for (const auto& target : registry->GetTargets(SideColorKey)) {
        _propertyBlock.SetColor(target.PropertyId, color);
        if (!target.TargetRenderers) continue;
        for (auto* renderer : *target.TargetRenderers)
            if (renderer) renderer->SetPropertyBlock(_propertyBlock, target.MaterialIndex);
    }
}

}  // namespace tidewind
