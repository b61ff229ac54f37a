#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "data/remote/remote_configs.h"
#include "engine/async/task.h"
#include "engine/math/math.h"
#include "engine/object/object.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class Carrier;
class CameraConfig;
class ConveyorArrowSystem;
class ConveyorEndMeshSystem;
class IGameScreens;
class InteractionModule;
class Particles;
class PrefabModule;
class RemoteConfigModule;
namespace engine {
class Spline;
class SplineMesh;
class Transform;
}  // namespace engine

// Seconds the drive over `distance` lasts, and the conveyor's growth and shrinking over a path
// of `length`.
inline float CarrierDriveDuration(float distance) {
    return distance * 0.04f;
}
inline float ConveyorGrowDuration(float length) {
    return length * 0.0275f;
}
inline float ConveyorShrinkDuration(float length) {
    return length * 0.035f;
}

// Where a carrier at `position` facing `forward` (right axis `right`) starts its drive in, or
// ends its drive out: beyond the framed area along its own forward axis and pushed sideways
// away from the centre.
engine::Vector3 PositionOutOfCameraBounds(const CameraUpdateCompleteMessage& frame,
                                          const CameraConfig& config, engine::Vector3 position,
                                          engine::Vector3 forward, engine::Vector3 right);

// Stages the level's arrival after its first framing: the carriers drive in on unscaled time,
// then the conveyor grows with its trail and its arrows and end pieces pop in; after a win the
// departure in reverse. By default (`Enter` and `Exit` off) the level shows as built and the
// entry is announced complete at once. Touches are held off while the entry runs.
class LevelAnimationSystem : public SystemBase {
public:
    void OnAwake() override;
    void Dispose() override;
    void OnCameraUpdateComplete(const CameraUpdateCompleteMessage& message);
    void OnLevelWin(const LevelWinMessage& message);
    void HandleLevelEnterAnimation();
    void ApplyLevelExit();
    engine::Task<> ApplyLevelEnter();
    engine::Task<> ApplyMoveMotion(Carrier* carrier, engine::Vector3 from, engine::Vector3 to);
    void ApplyPostMoveMotion(Carrier* carrier, engine::Vector3 startForward, engine::Vector3 driveDirection);
    engine::Vector3 GetPositionOutOfCameraBounds(engine::Transform* transform) const;
    bool IsLevelEntered() const { return _isLevelEntered; }
    bool IsEntering() const { return _isEntering; }
    engine::GameObject* ConveyorTrail() const { return _conveyorTrail.Get(); }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    engine::Task<> RunEnter();
    engine::Task<> RunExit();
    // The conveyor drawn from its start up to v, the trail near its visible end.
    void ApplyClip(float v);
    engine::Task<> AnimateClip(float from, float to, float duration);
    void RentTrail();
    template <class F>
    void ForEachDrivingCarrier(F&& fn);

    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<Particles> _particles;
    std::shared_ptr<InteractionModule> _interactionModule;
    std::shared_ptr<IGameScreens> _monitors;
    std::shared_ptr<CameraConfig> _cameraConfig;
    std::shared_ptr<ConveyorArrowSystem> _conveyorArrowSystem;
    std::shared_ptr<ConveyorEndMeshSystem> _conveyorEndMeshSystem;
    engine::Handle<engine::SplineMesh> _splineMesh;
    engine::Handle<engine::Spline> _spline;
    engine::Handle<engine::GameObject> _conveyorTrail;
    LevelAnimationConfig _levelAnimationConfig;
    bool _isLevelEntered = false;
    bool _isEntering = false;
    std::optional<CameraUpdateCompleteMessage> _cameraMessage;
    std::vector<engine::Task<>> _tasks;
    // false once the system is disposed with its scene: a flow resumed later touches nothing
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace tidewind
