#pragma once
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/di/object_resolver.h"
#include "engine/ecs/world.h"
#include "engine/object/component.h"
#include "engine/render/material.h"
#include "engine/spline/spline.h"
#include "engine/tween/tween.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor_rules.h"
#include "gameplay/conveyor/conveyor_slot.h"

namespace tidewind {

class ConveyorSlot;
class RemoteConfigModule;

// Entity components of the conveyor's slots and riding blocks.
struct ExtraSlot {};
struct BlockPhysicsActive {};
struct ConveyorSlotLink {
    ConveyorSlot *Current = nullptr, *Next = nullptr, *Previous = nullptr;
    float NextDistanceUnclamped = 0, PreviousDistanceUnclamped = 0, NextDistance = 0, PreviousDistance = 0;
    double CurrentPercent = 0, NextPercent = 0, PreviousPercent = 0;
};
struct ConveyorBlockGroup {
    int GroupId = -1;
};

// What the level build hands the conveyor: the carriers' grid and the colour groups it carries.
struct CarrierBlockArgs {
    BlockSize Size;
    int SlotCount = 0;
};

// The level's one conveyor: its speed, its slot counts and the block-grid numbers.
class Conveyor : public engine::Component {
public:
    // Takes the configs, the world and the spline; the scene scope calls it once built.
    void Inject(engine::IObjectResolver& resolver);
    void Setup(std::shared_ptr<ConveyorConfig> conveyorConfig, std::shared_ptr<CarrierConfig> carrierConfig,
               engine::ecs::World* world, engine::Spline* spline, PhysicsType physicsType);

    int GetOccupiedSlotCount(bool withoutExtra) const;
    int GetTotalSlotCount(bool withoutExtra) const;
    bool AreAllSlotsOccupied(bool withoutExtra) const;
    // Full slots with nothing arriving over all slots; 0 without slots.
    float GetOccupiedSlotRatio01(bool withoutExtra) const;

    void SetCarrierBlockArgs(const CarrierBlockArgs& args);
    void AddFollower(engine::SplineFollower* follower);
    void UpdateFollower(engine::SplineFollower* follower) const;
    bool SetSpeed(float speed);
    bool SetSpeedScale(float scale);
    void ApplySpeed(float speed);
    void SetSpeedOffset(ConveyorSlot* slot, float offset);
    float GetSpeedOffsetOf(ConveyorSlot* slot) const;
    float GetSpeedOf(ConveyorSlot* slot) const { return Speed + GetSpeedOffsetOf(slot); }
    void SetCollisionDistance(float distance) { SlotCollisionDistance = distance; }
    // Paints the sides (the "Side Color" targets of the object's property registry) through one
    // shared block; the materials stay as they are.
    static constexpr const char* SideColorKey = "Side Color";
    void SetSideColor(engine::Color color);

    engine::Spline* GetSpline() const { return _spline.Get(); }
    PhysicsType GetPhysicsType() const { return _physicsType; }
    // The size arguments of the current physics type; null when the asset has none.
    const CarrierConfig::SizeArgs* SizeArgs() const { return _sizeArgs; }

    float SlotCollisionDistance = 0;
    float UnscaledSpeed = 0;
    float SpeedScale = 1;
    float Speed = 0;
    // BlockSize, MaxBlockCount, GroupBlockCount, SlotElementCount, GroupSlotCount, SlotCount.
    CarrierBlockNumbers Numbers;

protected:
    void OnDestroy() override { _motions.Cancel(); }

private:
    void UpdateSpeed();
    engine::ecs::Filter* SlotFilter(bool withoutExtra) const {
        return withoutExtra ? _conveyorSlotFilter : _conveyorSlotExtraFilter;
    }

    std::shared_ptr<ConveyorConfig> _conveyorConfig;
    std::shared_ptr<CarrierConfig> _carrierConfig;
    const CarrierConfig::SizeArgs* _sizeArgs = nullptr;
    engine::ecs::World* _world = nullptr;
    engine::Handle<engine::Spline> _spline;
    PhysicsType _physicsType = PhysicsType::FreeAdaptive;
    engine::ecs::Filter* _conveyorSlotFilter = nullptr;
    engine::ecs::Filter* _conveyorSlotExtraFilter = nullptr;
    std::vector<engine::Handle<engine::SplineFollower>> _followers;
    std::unordered_map<engine::SplineFollower*, float> _speedOffsetBySlot;
    std::unordered_map<engine::SplineFollower*, engine::MotionHandle> _speedMotionBySlot;
    engine::MotionGroup _motions;
    engine::MaterialPropertyBlock _propertyBlock;
};

}  // namespace tidewind
