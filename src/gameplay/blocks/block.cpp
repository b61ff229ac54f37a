/*
 * Keeps a pooled block's state through rent and return, moves it between containers, answers
 * whether it fits a carrier or another block, and plays its jump. Renting registers the block and
 * looks up its feature; returning clears what the rental left behind, so the next one starts
 * without a container or a transfer lock. A move starts from the present local pose and runs
 * ApplyJumpMotion, which takes its places from BlockJumpPosition.
 */
#include "gameplay/blocks/block.h"

#include <cmath>

#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/physics/physics.h"
#include "gameplay/carriers/carrier.h"

namespace tidewind {

void Block::OnCreated() {
    if (auto* go = gameObject()) {
        _meshFilter = go->GetComponent<engine::MeshFilter>();
        _meshRenderer = go->GetComponent<engine::MeshRenderer>();
        _body = go->GetComponent<engine::Rigidbody>();
    }
    GameBehaviourBase::OnCreated();
}

engine::Rigidbody* Block::Body() const {
    // a body added after the block woke is found on first ask
    if (!_body && gameObject()) _body = gameObject()->GetComponent<engine::Rigidbody>();
    return _body;
}

// A second rent without a return is ignored. The feature is looked up on each rent because
// OnReturn clears it.
void Block::OnRent() {
    if (IsRented()) return;
    GameBehaviourBase::OnRent();
    _blockFeature = gameObject() ? gameObject()->GetComponent<IBlockFeature>() : nullptr;
    RegisterView<Block>();
}

void Block::OnReturn() {
    GameBehaviourBase::OnReturn();
    // a block left loose on the track must not fall out of the carrier it is rented into next
    if (auto* body = Body()) {
        body->isKinematic = true;
        body->SetVelocity(engine::Vector3::zero());
        body->SetAngularVelocity(engine::Vector3::zero());
    }
    _blockFeature = nullptr;
    _container = nullptr;
    _isContainerChanged = false;
    _isTransferLocked = false;
}

void Block::SetColorType(ColorType colorType) {
    _colorType = colorType;
    InjectColorType(colorType);
}

void Block::SetMesh(const engine::MeshPtr& mesh) {
    if (_meshFilter && mesh) _meshFilter->sharedMesh = mesh;
}

// RemoveBlock runs before the assignment, so whatever the old container does to the pointer, the
// new one stands. Null detaches the block and still marks a change until CompleteContainer.
void Block::SetContainer(IBlockContainer* container) {
    if (_container) _container->RemoveBlock(this);
    _container = container;
    _isContainerChanged = true;
}

bool Block::IsCompatibleWith(const Carrier& carrier) const {
    return carrier.IsEmpty() || carrier.GetNextColorType() == _colorType;
}

bool Block::IsCompatibleWith(Block& block) {
    if (_colorType == block._colorType) return true;
    // Different colours can still match when both blocks have the same feature type, other than
    // None, and this one holds a feature to decide it.
    if (_featureType != FeatureType::None && _featureType == block._featureType && _blockFeature)
        return _blockFeature->IsCompatibleWith(this);
    return false;
}

engine::Vector3 BlockJumpPosition(engine::Vector3 from, engine::Vector3 to, float t, float m) {
    constexpr float Pi = 3.14159265f;
    float c = engine::Mathf::Clamp01(t);
    // The arc vanishes at both ends, so the jump starts and lands on the line. With t = 0.5 and m
    // = 1, outQuint is 0.96875 and the sine is 1, which lifts the block about 6.09 above the
    // midpoint; m = 2 doubles that.
    float outQuint = 1 - std::pow(1 - t, 5.0f);
    engine::Vector3 p = from + (to - from) * c;
    p.y += std::sin(Pi * t) * outQuint * 2 * Pi * m;
    return p;
}

engine::MotionHandle Block::ApplyJumpMotion(engine::Vector3 fromPosition, engine::Vector3 toPosition,
                                            engine::Quaternion fromRotation, engine::Quaternion toRotation) {
    float m = _motionDurationMultiplier;
    return engine::Tween::Create(0.0f, 1.0f, BlockJumpDuration(m))
        .WithEase(engine::Ease::InOutSine)
        .WithClock(engine::TweenClock::Fixed)
        .Bind([target = engine::Handle<engine::Transform>(transform()), fromPosition, toPosition,
               fromRotation, toRotation, m](float t) {
            auto* tr = target.Get();
            if (!tr) return;
            tr->SetLocalPosition(BlockJumpPosition(fromPosition, toPosition, t, m));
            float c = engine::Mathf::Clamp01(t);
            // normalised linear interpolation, along the shorter way
            float sign = engine::Quaternion::Dot(fromRotation, toRotation) < 0 ? -1.0f : 1.0f;
            engine::Quaternion q{fromRotation.x + (sign * toRotation.x - fromRotation.x) * c,
                                 fromRotation.y + (sign * toRotation.y - fromRotation.y) * c,
                                 fromRotation.z + (sign * toRotation.z - fromRotation.z) * c,
                                 fromRotation.w + (sign * toRotation.w - fromRotation.w) * c};
            tr->SetLocalRotation(q.Normalized());
        });
}

engine::Task<> Block::ApplyMoveToCarrierMotion(engine::Vector3 position, engine::Quaternion rotation) {
    // Two jumps must not write the same pose, so the old one goes first and the new one starts
    // from wherever it left the block. The pose is local, so the parent has to be set before the
    // call.
    if (_localMoveMotion.IsActive()) _localMoveMotion.Cancel();
    auto* tr = transform();
    _localMoveMotion = ApplyJumpMotion(tr->localPosition(), position, tr->localRotation(), rotation);
    Register(_localMoveMotion);
    auto jump = _localMoveMotion.ToTask(SceneLoadToken);
    co_await jump;
}

}  // namespace tidewind
