#pragma once
#include <array>
#include <memory>

#include "engine/object/object.h"
#include "engine/object/transform.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class Conveyor;

// Keeps four target points around the board and announces each framing. The engine has no
// group-framing camera rig yet, so the points are not handed to one.
class CameraBoundsSystem : public SystemBase {
public:
    void OnAwake() override;
    void CalculateCameraBounds();
    engine::Transform* Target(int i) const { return _targets[i].Get(); }

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    void CreateTargetGroup();

    std::shared_ptr<CameraConfig> _config;
    engine::Handle<Conveyor> _conveyor;
    engine::Handle<engine::Transform> _targetGroupParent;
    std::array<engine::Handle<engine::Transform>, 4> _targets;  // top, bottom, left, right
    bool _isBoundsInitialized = false;
    engine::ecs::Filter* _filter = nullptr;
};
class CameraTransitionSystem : public SystemBase {};
class LevelAnimationSystem : public SystemBase {};

}  // namespace tidewind
