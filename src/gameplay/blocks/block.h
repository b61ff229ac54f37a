#pragma once
#include "core/colors/color_type.h"
#include "core/vocabulary/game_enums.h"
#include "engine/object/component.h"
#include "engine/tween/tween.h"
#include "gameplay/carriers/block_interfaces.h"

namespace tidewind {

class Carrier;

// A coloured block. Held by at most one container at a time.
class Block : public engine::Component {
public:
    ColorType GetColorType() const { return _colorType; }
    FeatureType GetFeatureType() const { return _featureType; }
    float MotionDurationMultiplier() const { return _motionDurationMultiplier; }
    IBlockContainer* Container() const { return _container; }
    // The block's entity in the level world; -1 outside one.
    int Entity() const { return _entity; }
    void SetEntity(int entity) { _entity = entity; }

    void SetColorType(ColorType colorType) { _colorType = colorType; }
    void SetFeatureType(FeatureType featureType) { _featureType = featureType; }
    void SetMotionDurationMultiplier(float m) { _motionDurationMultiplier = m; }
    void SetFeature(IBlockFeature* feature) { _blockFeature = feature; }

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

    // The jump into a carrier or onto a slot, to a local pose; cancels a running jump.
    engine::Task<> ApplyMoveToCarrierMotion(engine::Vector3 position, engine::Quaternion rotation,
                                            engine::CancellationToken token = {});
    engine::Task<> ApplyMoveToSlotMotion(engine::Vector3 position, engine::Quaternion rotation,
                                         engine::CancellationToken token = {}) {
        return ApplyMoveToCarrierMotion(position, rotation, token);
    }
    engine::MotionHandle ApplyJumpMotion(engine::Vector3 fromPosition, engine::Vector3 toPosition,
                                         engine::Quaternion fromRotation, engine::Quaternion toRotation);

    // Back to a fresh block, as a return to the pool leaves it.
    void ResetState();

protected:
    void OnDestroy() override { _localMoveMotion.Cancel(); }

private:
    ColorType _colorType;
    FeatureType _featureType = FeatureType::None;
    float _motionDurationMultiplier = 1;
    IBlockContainer* _container = nullptr;
    int _entity = -1;
    IBlockFeature* _blockFeature = nullptr;
    bool _isContainerChanged = false;
    bool _isTransferLocked = false;
    engine::MotionHandle _localMoveMotion;
};

// The jump's pose at eased t: a straight line plus an arc of sin(pi t) * OutQuint(t) * 2 pi M.
engine::Vector3 BlockJumpPosition(engine::Vector3 from, engine::Vector3 to, float t,
                                  float durationMultiplier);
// Seconds a jump lasts.
inline float BlockJumpDuration(float durationMultiplier) {
    return durationMultiplier * 0.7f;
}

}  // namespace tidewind
