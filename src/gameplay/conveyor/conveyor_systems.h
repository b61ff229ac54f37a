#pragma once
#include <memory>
#include <vector>

#include "engine/object/object.h"
#include "gameplay/config/gameplay_configs.h"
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

class ConveyorBlockGroupSystem : public SystemBase {};
class ConveyorSlotActivateSystem : public FixedStepSystemBase {};
class ConveyorSlotCollisionSystem : public FixedStepSystemBase {};
class ConveyorSlotLinkSystem : public FixedStepSystemBase {};
class ConveyorSlotMergeSystem : public SystemBase {};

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
