#pragma once
#include <array>
#include <memory>

#include "engine/async/task.h"
#include "engine/object/object.h"
#include "engine/object/transform.h"
#include "engine/render/camera.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/level/system_base.h"

namespace tidewind::engine {
class CameraTargetGroup;
class CameraGroupFraming;
}  // namespace tidewind::engine

namespace tidewind {

class Conveyor;
class GameMachine;
struct LevelSheetLevel;
struct LevelTransitionData;

// Keeps four target points around the board in the camera rig's target group and
// announces each framing.
// The scene camera draws nothing until the first framing: before it the view would show an
// unframed corner of the track.
class CameraBoundsSystem : public SystemBase {
public:
    void OnAwake() override;
    void Dispose() override;
    void CalculateCameraBounds();
    bool IsFramed() const { return _isBoundsInitialized; }
    void SetGroupFramingSettings();
    engine::Transform* Target(int i) const { return _targets[i].Get(); }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void CreateTargetGroup();
    engine::Transform* CreateTarget(const char* targetName);

    std::shared_ptr<CameraConfig> _config;
    engine::Handle<engine::CameraTargetGroup> _targetGroup;
    engine::Handle<engine::CameraGroupFraming> _groupFraming;
    engine::Handle<Conveyor> _conveyor;
    engine::Handle<engine::Camera> _camera;
    std::shared_ptr<LevelSheetLevel> _level;
    engine::Handle<engine::Transform> _targetGroupParent;
    std::array<engine::Handle<engine::Transform>, 4> _targets;  // top, bottom, left, right
    bool _isBoundsInitialized = false;
    engine::ecs::Filter* _filter = nullptr;
};

// The camera slide between transition levels: in on the level after one, out
// after the win on one, which then starts the next level directly.
class CameraTransitionSystem : public SystemBase {
public:
    engine::Task<> HandleLevelEnter();
    engine::Task<> HandleLevelExit();

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<GameMachine> _gameMachine;
    engine::Handle<engine::CameraGroupFraming> _groupFraming;
    std::shared_ptr<LevelTransitionData> _levelTransitionData;
    bool _levelEnter = false;
    bool _levelExit = false;
};

}  // namespace tidewind
