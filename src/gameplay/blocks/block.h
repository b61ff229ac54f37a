#pragma once
#include "core/colors/color_type.h"
#include "core/views/game_behaviour_base.h"
#include "core/vocabulary/game_enums.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "gameplay/carriers/block_interfaces.h"

namespace tidewind::engine {
class Rigidbody;
}

namespace tidewind {

class Carrier;

// A coloured block, pooled. Held by at most one container at a time.
class Block : public GameBehaviourBase {
public:
    ColorType GetColorType() const { return _colorType; }
    FeatureType GetFeatureType() const { return _featureType; }
    float MotionDurationMultiplier() const { return _motionDurationMultiplier; }
    IBlockContainer* Container() const { return _container; }
    // The block's entity in the level world; -1 while not rented.
    int Entity() const { return EntityID(); }
    engine::MeshFilter* MeshFilter() const { return _meshFilter; }
    engine::MeshRenderer* MeshRenderer() const { return _meshRenderer; }
    // Found once: the physics systems ask for it per block per step.
    engine::Rigidbody* Body() const;

    void OnRent() override;
    void OnReturn() override;

    // Stores the colour and paints it without an offset.
    void SetColorType(ColorType colorType);
    void SetFeatureType(FeatureType featureType) { _featureType = featureType; }
    void SetMotionDurationMultiplier(float durationMultiplier) {
        _motionDurationMultiplier = durationMultiplier;
    }
    void SetFeature(IBlockFeature* feature) { _blockFeature = feature; }
    void SetMesh(const engine::MeshPtr& mesh);

    // The previous container lets go of the block first.
    void SetContainer(IBlockContainer* container);
    // Drops the container without telling it.
    void ClearContainer() { _container = nullptr; }
    void CompleteContainer() { _isContainerChanged = false; }
    bool IsContainerModified() const { return _isContainerChanged; }

    bool IsCompatibleWith(const Carrier& carrier) const;
    bool IsCompatibleWith(Block& block);

    void DisableTransfer() { _isTransferLocked = true; }
    void EnableTransfer() { _isTransferLocked = false; }
    bool CanBeginTransfer() const { return !_isTransferLocked; }
    bool CanBlockToLoseSystem() const { return _blockFeature && _blockFeature->CanBlockToLoseSystem(); }

    // The jump into a carrier or onto a slot, to a local pose; cancels a running jump and
    // ends with the scene-load token.
    engine::Task<> ApplyMoveToCarrierMotion(engine::Vector3 position, engine::Quaternion rotation);
    engine::Task<> ApplyMoveToSlotMotion(engine::Vector3 position, engine::Quaternion rotation) {
        return ApplyMoveToCarrierMotion(position, rotation);
    }
    engine::MotionHandle ApplyJumpMotion(engine::Vector3 fromPosition, engine::Vector3 toPosition,
                                         engine::Quaternion fromRotation, engine::Quaternion toRotation);

protected:
    void OnCreated() override;

private:
    ColorType _colorType;
    FeatureType _featureType = FeatureType::None;
    float _motionDurationMultiplier = 1;
    IBlockContainer* _container = nullptr;
    engine::MeshFilter* _meshFilter = nullptr;
    engine::MeshRenderer* _meshRenderer = nullptr;
    mutable engine::Rigidbody* _body = nullptr;
    IBlockFeature* _blockFeature = nullptr;
    bool _isContainerChanged = false;
    bool _isTransferLocked = false;
    engine::MotionHandle _localMoveMotion;
};

using BlockView = BehaviourView<Block>;

// The jump's pose at eased t: a straight line plus an arc of sin(pi t) * OutQuint(t) * 2 pi M.
engine::Vector3 BlockJumpPosition(engine::Vector3 from, engine::Vector3 to, float t,
                                  float durationMultiplier);
// Seconds a jump lasts.
inline float BlockJumpDuration(float durationMultiplier) {
    return durationMultiplier * 0.7f;
}

}  // namespace tidewind
