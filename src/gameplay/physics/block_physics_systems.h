#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "data/remote/remote_configs.h"
#include "engine/math/math.h"
#include "engine/object/object.h"
#include "engine/physics/physics.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class Block;
class Conveyor;
class ICarrierIntake;
class RemoteConfigModule;
namespace engine {
class Spline;
}

// A trigger volume that hands the blocks entering it to one listener.
class BlockTrigger : public engine::Component, public engine::ITriggerListener {
public:
    using Listener = std::function<void(Block*)>;
    // Replaces the listener.
    void AddListener(Listener listener) { _listener = std::move(listener); }
    void OnTriggerEnter(engine::Collider* other) override;

protected:
    void OnDisable() override { _listener = nullptr; }

private:
    Listener _listener;
};

// Pushes every loose conveyor block toward a point a little further along the track, on
// every physics step, with a force that follows the conveyor's speed.
class BlockPhysicsSystem : public FixedStepSystemBase {
public:
    void OnUpdate(float deltaTime) override;
    void Dispose() override;

    // Where a block at `position` is pushed toward.
    engine::Vector3 GetTargetForcePosition(engine::Vector3 position) const;
    void BakeSpline(int sampleCount);
    uint64_t HashPosition(engine::Vector3 position) const;
    // Calls `visit` with the sample list of every cell on ring `r` around the cell, in search order.
    template <class F>
    void ForEachInRing(int cx, int cy, int cz, int r, F&& visit) const;

    const std::vector<engine::Vector3>& BakedPositions() const { return _bakedPositions; }
    const std::vector<engine::Vector3>& BakedTargetPositions() const { return _bakedTargetPositions; }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    using PhysicsType = BlockPhysicsConfig::PhysicsType;
    bool IsSand() const {
        return _blockPhysicsConfig.Type == PhysicsType::SandLoop ||
               _blockPhysicsConfig.Type == PhysicsType::SandLoopLite;
    }
    void OnBlockLanded(Block* block);
    void OnBlockLeft(Block* block);
    engine::Vector3 PushDirection(engine::Vector3 position) const;

    std::shared_ptr<BlockConfig> _config;
    engine::Handle<Conveyor> _conveyor;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    BlockPhysicsConfig _blockPhysicsConfig;
    engine::ecs::Filter* _filter = nullptr;

    std::vector<engine::Vector3> _bakedPositions;
    std::vector<engine::Vector3> _bakedTargetPositions;
    std::unordered_map<uint64_t, std::vector<int>> _spatialHash;
    // Per cell next to a baked sample: the samples of the cell and its 26 neighbours, in the
    // order the nearest search visits them, so the first ring costs one lookup a block a step.
    std::unordered_map<uint64_t, std::vector<int>> _firstRing;
    float _cellSize = 1;

    // The engine's steps before this level changed them, put back when it ends.
    bool _stepsChanged = false;
    float _previousFixedDeltaTime = 0, _previousMaximumDeltaTime = 0;
};

// Places a trigger box across the track just upstream of every carrier; blocks riding the
// conveyor that enter it are offered to that carrier.
class BlockTriggerSystem : public FixedStepSystemBase {
public:
    const std::vector<engine::GameObject*>& Triggers() const { return _triggers; }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void AddCarrierTriggers();

    engine::Handle<Conveyor> _conveyor;
    std::shared_ptr<ConveyorConfig> _conveyorConfig;
    std::shared_ptr<ICarrierIntake> _blockTransferSystem;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::vector<engine::GameObject*> _triggers;
};

// Builds the track's collider along the conveyor spline once the level is built.
class ConveyorColliderSystem : public SystemBase {
public:
    engine::GameObject* ColliderObject() const { return _collider.Get(); }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void BuildCollider();

    engine::Handle<Conveyor> _conveyor;
    std::shared_ptr<ConveyorConfig> _conveyorConfig;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    engine::Handle<engine::GameObject> _collider;
};

// The rail height the physics type sets on the track collider; `fallback` for the others.
float ConveyorRailHeight(BlockPhysicsConfig::PhysicsType type, float fallback);
// A deck with a rail on each side along the spline, in `space`'s local coordinates.
std::shared_ptr<engine::Mesh> BuildConveyorColliderMesh(engine::Spline& spline, engine::Transform* space,
                                                        float halfWidth, float railHeight, int segments);

}  // namespace tidewind
