#pragma once
#include <array>
#include <memory>

#include "engine/async/task.h"
#include "engine/object/object.h"
#include "engine/object/transform.h"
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
class CameraBoundsSystem : public SystemBase {
public:
    void OnAwake() override;
    void CalculateCameraBounds();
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
