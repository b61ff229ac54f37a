#pragma once
// The conveyor's dress: arrows riding the track, end pieces on an open track, the warning
// colour of its sides, the ground plane, spline-mesh repeat counts and slot-mode block meshes.
#include <memory>
#include <vector>

#include "core/views/game_behaviour_base.h"
#include "data/remote/remote_configs.h"
#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/object/object.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class Conveyor;
class ConveyorSlot;
class PrefabModule;
class RemoteConfigModule;
namespace engine {
class Spline;
class SplineFollower;
class SplineMesh;
}  // namespace engine

// Where arrow i of n sits on a path of length `length`: travelled from the start.
inline float ArrowDistance(float length, int count, int i) {
    return count > 0 ? length / static_cast<float>(count) * static_cast<float>(i) : 0;
}
// How many arrows a path of `length` takes at least `perDistance` apart.
int ArrowCount(float length, float perDistance);

// Direction arrows: spread evenly over the track and riding it at the conveyor's speed.
class ConveyorArrowSystem : public SystemBase {
public:
    std::vector<engine::Handle<engine::SplineFollower>> Arrows;
    engine::Task<> CreateArrows();

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<ConveyorConfig> _config;
    std::shared_ptr<PrefabModule> _prefabModule;
    engine::Handle<Conveyor> _conveyor;
    engine::Handle<engine::Spline> _spline;
};

// An end piece at each end of an open track; in the physics modes a block that rolls off the
// far end comes back at the start with its speed.
class ConveyorEndMeshSystem : public SystemBase {
public:
    std::vector<engine::Handle<engine::GameObject>> EndMeshes;

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void CreateEndMeshes();

    std::shared_ptr<ConveyorConfig> _conveyorConfig;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    engine::Handle<engine::Spline> _spline;
    BlockPhysicsConfig _blockPhysicsConfig;
};

// The side colour at game time `t`: a triangle pulse toward red from when the track first
// reached the warning ratio, else an ease back toward the default.
struct ConveyorWarningState {
    engine::Color Default, Previous;
    float RedStartTimestamp = 0;
};
engine::Color ConveyorWarningColor(ConveyorWarningState& state, const ConveyorConfig& config, float ratio,
                                   float t, float deltaTime);

// Pulses the conveyor's sides toward the warning red while the track is nearly full.
class ConveyorRedSystem : public SystemBase {
public:
    void OnAwake() override;
    void OnUpdate(float deltaTime) override;
    engine::Color CurrentColor() const { return _state.Previous; }

protected:
    void Inject(engine::IObjectResolver& resolver) override;

private:
    engine::Handle<Conveyor> _conveyor;
    std::shared_ptr<ConveyorConfig> _config;
    ConveyorWarningState _state;
    bool _ready = false;
};

// The ground plane one deck height under the level.
class Surface : public GameBehaviourBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;

protected:
    void OnFirstFrame() override;

private:
    std::shared_ptr<ConveyorConfig> _conveyorConfig;
};

// Keeps the repeat counts of the spline mesh channels matched to the path's length.
class SplineMeshAutoCount : public engine::Component {
public:
    struct Element {
        float LengthMultiplier = 1;
        int TargetChannelIdx = 0;
    };
    std::vector<Element> Elements;

    void UpdateMeshCount();
    // The channels' repeat counts, by channel.
    const std::vector<int>& Counts() const { return _counts; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Handle<engine::Spline> _splineComputer;
    engine::Handle<engine::SplineMesh> _splineMesh;
    int _listener = 0;
    std::vector<int> _counts;
};

// One stretched block laid over a run of linked slots; pooled.
class ConveyorBlock : public GameBehaviourBase {
public:
    engine::Transform* BoneParent = nullptr;
    // How far the bar reaches past its end slots' centres, and how high its pieces stand over
    // the track (where a slot's blocks rest).
    float EndMargin = 0.15f;
    float Lift = 0.15f;

    void Set(engine::Spline* spline, ConveyorSlot* first, ConveyorSlot* last);
    void HandleClosedSpline(engine::Spline* spline, double& from, double& to) const;
    const std::vector<engine::Transform*>& Bones() const { return _bones; }
    void Inject(engine::IObjectResolver& resolver) override;

protected:
    void OnCreated() override;

private:
    std::vector<engine::Transform*> _bones;
    engine::Handle<Conveyor> _conveyor;
};

// In slot mode, blocks settled in slots hide and one stretched mesh covers each run of linked
// compatible slots.
class BlockSlotMeshSystem : public SystemBase {
public:
    void OnUpdate(float deltaTime) override;
    size_t MeshCount() const { return _conveyorBlocks.size(); }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<BlockConfig> _blockConfig;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    engine::Handle<Conveyor> _conveyor;
    engine::Handle<engine::Spline> _spline;
    BlockPhysicsConfig _blockPhysicsConfig;
    std::vector<ConveyorBlock*> _conveyorBlocks;
    std::vector<ConveyorSlot*> _run;
    std::vector<ConveyorSlot*> _visited;
};

// Component types of the conveyor's dress; once at start-up.
void RegisterConveyorVisualComponents();

}  // namespace tidewind
