#pragma once
// The board's data assets: carrier sizes per physics type, the conveyor's numbers and templates,
// the block meshes and physics tuning.
#include <map>

#include "core/data_containers/data.h"
#include "core/vocabulary/game_enums.h"
#include "data/remote/remote_configs.h"
#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/render/mesh.h"

namespace tidewind {

using PhysicsType = BlockPhysicsConfig::PhysicsType;

class CarrierConfig : public Data {
public:
    // One physics type's carrier and slot sizes.
    struct SizeArgs {
        engine::Vector3 ContainerSize{1, 1, 1};
        engine::Vector3 ContainerOffset;
        float ScaleMultiplier = 1;
        int SingleColorMultiplier = 1;
        int SlotElementCount = 1;
        float SplineLengthBlockMultiplier = 1;
    };
    std::map<PhysicsType, SizeArgs> Sizes;

    // Null, with a log line, for a physics type the asset gives no sizes.
    const SizeArgs* GetSize(PhysicsType type) const;
};

class ConveyorConfig : public Data {
public:
    float Speed = 1;
    float ConveyorHeight = 0.25f;
    engine::GameObject* EndPrefab = nullptr;
    engine::GameObject* ShinePrefab = nullptr;
    engine::GameObject* ColliderPrefab = nullptr;
    engine::GameObject* ArrowPrefab = nullptr;
    // a handle: a template torn down with the engine reads as none, never as a dangling object
    engine::Handle<engine::GameObject> SlotPrefab;
    engine::GameObject* ViewPrefab = nullptr;
    float ArrowPerDistance = 1;
    float SlotElementOffset = 0.3f;
    float SlotCollisionDistance = 1;
    int ClosestSlotDepth = 2;
    float CarrierTriggerOffset = 0.35f;
    int LoanSystemSlotCount = 1;
    engine::Color SideRedColor{1, 0, 0, 1};
    float RedRatio = 0.8f;
    float ColorPingPongModifier = 4;
    float ColorLerpModifier = 6;
};

class BlockConfig : public Data {
public:
    engine::MeshPtr BeveledMesh, FlatMesh, CornerMesh, MiddleMesh, SphereMesh, GroupBeveledMesh,
        GroupCornerMesh, GroupCenterMesh;
    engine::GameObject* ConveyorBlock = nullptr;
    engine::GameObject* BlockGroupShapePrefab = nullptr;
    float ConveyorForce = 6;
    float Mass = 0.2f;
    float Drag = 1.5f;
    float AngularDrag = 2;
    float InitialImpulseForce = 1.2f;
    float MaxLinearVelocity = 4;
    float ForceDirectionOffset = 0.4f;
    int BakeSampleCount = 256;
    float CellSize = 0.25f;
    int MaxSearchRadius = 3;
};

// How the level camera frames the board.
class CameraConfig : public Data {
public:
    engine::Vector2 CenterOffset;
    float FramingSize = 1;
    float TopOffset = 0, BottomOffset = 0, LeftOffset = 0, RightOffset = 0;
};

// Templates by feature type: the block templates (`Blocks`) and carrier templates (`Carriers`).
class PrefabCollection : public Data {
public:
    struct Data {
        engine::Handle<engine::GameObject> Prefab;
    };
    std::map<FeatureType, Data> Collection;

    // The feature's template, else the None entry's; null when neither exists.
    engine::GameObject* Get(FeatureType type) const;
    // Only the feature's own entry.
    bool TryGet(FeatureType type, Data& data) const;
};
class Blocks : public PrefabCollection {};
class Carriers : public PrefabCollection {};

// Declares the gameplay data assets to DataAssets; safe twice.
void RegisterGameplayDataAssets();

}  // namespace tidewind
