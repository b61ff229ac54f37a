#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "data/remote/remote_configs.h"
#include "engine/ecs/world.h"
#include "engine/object/object.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class Conveyor;
class ConveyorSlot;
class GameMachine;
class PrefabModule;
class RemoteConfigModule;
namespace engine {
class Spline;
class SplineFollower;
}  // namespace engine

struct ConveyorSlotLink;
struct ConveyorBlockGroup;

// Numbers the runs of touching compatible slots every frame (ConveyorBlockGroup.GroupId); a slot
// with a block still arriving belongs to no run (-1).
class ConveyorBlockGroupSystem : public SystemBase {
public:
    void OnUpdate(float deltaTime) override;

protected:
    void Inject(engine::IObjectResolver& resolver) override;

private:
    engine::Handle<Conveyor> _conveyor;
    engine::ecs::Filter* _links = nullptr;
    // Per entity, the pass that last put its slot in a run: a steady frame allocates nothing.
    std::vector<uint32_t> _visitedIn;
    uint32_t _pass = 0;
};

// In slot mode, speeds up a run that has a compatible run ahead of it until the two touch.
class ConveyorSlotMergeSystem : public SystemBase {
public:
    void OnUpdate(float deltaTime) override;
    // The slots that were closing up on the last frame, in address order.
    const std::vector<ConveyorSlot*>& Merging() const { return _previousMergeSlots; }

protected:
    void Inject(engine::IObjectResolver& resolver) override;

private:
    engine::Handle<Conveyor> _conveyor;
    ConveyorSystemConfig _systemConfig;
    engine::ecs::Filter* _links = nullptr;
    // Lists kept between frames, so a steady frame allocates nothing; a run has a few groups.
    std::vector<int> _mergingIds, _targetIds;
    std::vector<ConveyorSlot*> _mergeSlots, _previousMergeSlots;
};

// Physics-step slot systems that take their stores when they wake and have no step work: the
// slots ride their followers and the intake's spline triggers meet the carriers.
class ConveyorSlotActivateSystem : public FixedStepSystemBase {
protected:
    void Inject(engine::IObjectResolver& resolver) override;

private:
    engine::ecs::Pool<ConveyorSlotView>* _slotViews = nullptr;
};

class ConveyorSlotCollisionSystem : public FixedStepSystemBase {
protected:
    void Inject(engine::IObjectResolver& resolver) override;

private:
    engine::ecs::Filter* _links = nullptr;
    engine::ecs::Pool<ConveyorSlotView>* _slotViews = nullptr;
    engine::ecs::Pool<ConveyorSlotLink>* _linkPool = nullptr;
};

// Keeps every slot's ConveyorSlotLink on the physics step: its neighbours in order of spline
// position (the last slot's next is the first, so every slot has both), the spline distances
// to them and the three percents. The unclamped distances run forward through the spline's
// end; the clamped ones never pass it, so on an open track the pair that meets over the end
// stands the track's length apart and never joins a run.
class ConveyorSlotLinkSystem : public FixedStepSystemBase {
public:
    void OnUpdate(float deltaTime) override;

protected:
    void Inject(engine::IObjectResolver& resolver) override;

private:
    engine::Handle<Conveyor> _conveyor;
    engine::ecs::Pool<ConveyorSlotView>* _slotViews = nullptr;
    engine::ecs::Pool<ConveyorSlotLink>* _linkPool = nullptr;
    engine::ecs::Filter* _links = nullptr;
    // The slots by spline position, pool order among equals; kept between steps.
    struct Placed {
        double percent;
        int index;
        ConveyorSlot* slot;
    };
    std::vector<Placed> _ordered;
};

// Creates the conveyor's slots when the level is built, sets the base speed and spaces them a
// frame later.
class ConveyorSlotCreateSystem : public SystemBase {
public:
    const std::vector<engine::SplineFollower*>& Slots() const { return _slots; }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void OnLevelBuildComplete();
    engine::Task<> SpaceSlots(int total, float length);
    ConveyorSlot* CreateConveyorSlot(engine::Transform* parent);

    engine::Handle<Conveyor> _conveyor;
    std::shared_ptr<ConveyorConfig> _conveyorConfig;
    std::shared_ptr<BlockConfig> _blockConfig;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::vector<engine::SplineFollower*> _slots;
};

// The conveyor's speed multiplier, every frame.
class ConveyorSpeedSystem : public SystemBase {
public:
    void OnUpdate(float deltaTime) override;
    bool IsLastCarrier();
    bool IsHoldInputActive() const;

protected:
    void Inject(engine::IObjectResolver& resolver) override;

private:
    engine::Handle<Conveyor> _conveyor;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::shared_ptr<GameMachine> _gameMachine;
    PaceConfig _paceConfig;
    engine::ecs::Filter* _carriers = nullptr;
};

}  // namespace tidewind
