#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "engine/object/object.h"
#include "engine/object/transform.h"
#include "engine/render/camera.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/level/system_base.h"

namespace tidewind {

class Carrier;
class Conveyor;
class PrefabModule;
class RemoteConfigModule;
struct LevelSheetLevel;
struct SplineSheetLayout;
struct SplineSheetCell;
enum class CarrierType : int;

// Lays the level out from its sheet rows over six frames, then announces it.
class LevelBuildSystem : public SystemBase {
public:
    void OnAwake() override;

    void SetCarrierBlockArgs();
    Carrier* CreateCarrier(CarrierType type);
    engine::Transform* Root() const { return _parent.Get(); }

protected:
    void Inject(engine::IObjectResolver& resolver) override;

private:
    engine::Task<> Build();
    void LayPathPoints(const std::vector<SplineSheetCell>& cells);
    void Subdivide();
    void CreateCarriers(const std::vector<SplineSheetCell>& cells);
    void ApplyCameraRotation();
    // The blocks the carriers' fill will make: colour entries of the rented carriers times the
    // colour-group size.
    int PlannedBlockCount();

    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<LevelSheetLevel> _level;
    engine::Handle<Conveyor> _conveyor;
    std::shared_ptr<ConveyorConfig> _conveyorConfig;
    std::shared_ptr<CarrierConfig> _carrierConfig;
    std::shared_ptr<Carriers> _carriers;
    std::shared_ptr<CameraConfig> _cameraConfig;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    engine::Handle<engine::Transform> _parent;
    const SplineSheetLayout* _splineRef = nullptr;
    BlockPhysicsConfig _blockPhysicsConfig;
    LoseConfig _loseConfig;
};

// Dresses the surroundings once the camera has framed the level: the shine under the board and
// the green-screen mode.
class LevelEnvironmentSystem : public SystemBase {
public:
    void ApplyGreenLevel(bool isGreenLevel);
    engine::GameObject* Shine() const { return _shineInstance.Get(); }
    // Centres the ground's floor grids under the built board: its track and its carriers.
    void LayFloorUnderBoard();

protected:
    void Inject(engine::IObjectResolver& resolver) override;
    void BuildMessages(engine::DisposableBag& bag) override;

private:
    std::shared_ptr<PrefabModule> _prefabModule;
    std::shared_ptr<ConveyorConfig> _conveyorConfig;
    engine::Handle<Conveyor> _conveyor;
    engine::Handle<engine::GameObject> _surface;
    engine::Handle<engine::Camera> _camera;
    engine::Handle<engine::GameObject> _shineInstance;
    std::optional<engine::Color> _originalBackgroundColor;
};

}  // namespace tidewind
