#pragma once
#include <string_view>
#include <vector>

#include "core/util/transform_extensions.h"
#include "core/util/vector3h.h"
#include "engine/camera/group_framing.h"
#include "engine/math/math.h"
#include "engine/object/object.h"
#include "engine/object/transform.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/spline/spline.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"

// Bindings of a prepared value motion to one property of one target. Each
// keeps its target inside the motion: binding allocates the motion, stepping
// nothing. Targets are held by handle: a destroyed target is no longer written.
namespace tidewind::Extensions {

// The follower's follow speed.
inline engine::MotionHandle BindToFollowerSpeed(engine::MotionBuilder<float> builder,
                                                engine::SplineFollower* follower) {
    return builder.Bind([target = engine::Handle<engine::SplineFollower>(follower)](float v) {
        if (auto* f = target.Get()) f->followSpeed = v;
    });
}

// The group framing's centre offset.
inline engine::MotionHandle BindToCenterOffset(engine::MotionBuilder<engine::Vector2> builder,
                                               engine::CameraGroupFraming* framing) {
    return builder.Bind([target = engine::Handle<engine::CameraGroupFraming>(framing)](engine::Vector2 v) {
        if (auto* f = target.Get()) f->CenterOffset = v;
    });
}

// Shared by every property-block motion; a step clears it before use, so it
// holds nothing between steps and never allocates once grown.
inline engine::MaterialPropertyBlock PropertyBlock;

// Blend shape `idx` of the skinned mesh.
inline engine::MotionHandle BindToBlendShape(engine::MotionBuilder<float> builder,
                                             engine::SkinnedMeshRenderer* renderer, int idx) {
    return builder.Bind([target = engine::Handle<engine::SkinnedMeshRenderer>(renderer), idx](float v) {
        if (auto* r = target.Get()) r->SetBlendShapeWeight(idx, v);
    });
}

// The float property `propertyName` of material slot `idx`, through the shared
// block: the slot's block holds only this property afterwards. A slot the
// renderer does not have is skipped. The id is looked up once, at binding.
inline engine::MotionHandle BindToPropertyBlock(engine::MotionBuilder<float> builder,
                                                engine::Renderer* renderer, std::string_view propertyName,
                                                int idx) {
    int id = engine::Shader::PropertyToID(propertyName);
    return builder.Bind([target = engine::Handle<engine::Renderer>(renderer), id, idx](float v) {
        auto* r = target.Get();
        if (!r || idx < 0 || static_cast<size_t>(idx) >= r->sharedMaterials().size()) return;
        PropertyBlock.Clear();
        PropertyBlock.SetFloat(id, v);
        r->SetPropertyBlock(PropertyBlock, idx);
    });
}

// The UI shader effect's transition rate (0 to 1). Any effect component with
// SetTransitionRate serves, held by handle like every other target.
template <class Effect>
engine::MotionHandle BindToTransitionRate(engine::MotionBuilder<float> builder, Effect* effect) {
    return builder.Bind([target = engine::Handle<Effect>(effect)](float v) {
        if (auto* e = target.Get()) e->SetTransitionRate(v);
    });
}

// The engine's global time scale.
inline engine::MotionHandle BindToTimeScale(engine::MotionBuilder<float> builder) {
    return builder.Bind([](float v) { engine::Time::SetTimeScale(v); });
}

// Each component raised to at least Vector3H::AlmostZero, so an undershooting
// easing never writes a zero or negative scale.
inline engine::Vector3 NonNegativeScale(engine::Vector3 v) {
    return engine::Vector3::Max(v, Util::Vector3H::AlmostZero);
}

// The jump's position at t: straight from p0 to p1 (t clamped), lifted by
// sin(pi t) * jumpPower * pi * t with t unclamped, so an overshooting easing
// holds the target and dips.
inline engine::Vector3 JumpPosition(engine::Vector3 p0, engine::Vector3 p1, float jumpPower, float t) {
    constexpr float Pi = 3.1415927f;
    float c = engine::Mathf::Clamp01(t);
    engine::Vector3 p = p0 + (p1 - p0) * c;
    p.y += std::sin(Pi * t) * jumpPower * Pi * t;
    return p;
}

// The local scale, never below AlmostZero on any axis.
inline engine::MotionHandle BindToLocalScaleNonNegative(engine::MotionBuilder<engine::Vector3> builder,
                                                        engine::Transform* transform) {
    return builder.Bind([target = engine::Handle<engine::Transform>(transform)](engine::Vector3 v) {
        if (auto* t = target.Get()) t->SetLocalScale(NonNegativeScale(v));
    });
}

// The local scale, about the world point `pivot` (Util ScaleAround).
inline engine::MotionHandle BindToLocalScaleAround(engine::MotionBuilder<engine::Vector3> builder,
                                                   engine::Transform* transform, engine::Vector3 pivot) {
    return builder.Bind([target = engine::Handle<engine::Transform>(transform), pivot](engine::Vector3 v) {
        if (auto* t = target.Get()) Util::Extensions::ScaleAround(t, pivot, v);
    });
}

// A jump of the world position from where the transform is now to
// `toPosition`; the motion runs t from 0 to 1 (JumpPosition).
inline engine::MotionHandle BindToJump(engine::MotionBuilder<float> builder, engine::Transform* transform,
                                       engine::Vector3 toPosition, float jumpPower) {
    engine::Vector3 from = transform ? transform->position() : engine::Vector3{};
    return builder.Bind(
        [target = engine::Handle<engine::Transform>(transform), from, toPosition, jumpPower](float t) {
            if (auto* tr = target.Get()) tr->SetPosition(JumpPosition(from, toPosition, jumpPower, t));
        });
}

// Registers the motion with its owner (a pooled view's Register, or a group),
// so that the owner's return cancels it; returns the handle for chaining.
template <class Owner>
engine::MotionHandle AddTo(engine::MotionHandle handle, Owner* owner) {
    if (owner) owner->Register(handle);
    return handle;
}
inline engine::MotionHandle AddTo(engine::MotionHandle handle, engine::MotionGroup& group) {
    return handle.AddTo(group);
}

// True when any motion still runs; stops at the first active one.
inline bool HasPlayingMotions(const std::vector<engine::MotionHandle>& group) {
    for (const auto& h : group)
        if (h.IsActive()) return true;
    return false;
}
inline bool HasPlayingMotions(const engine::MotionGroup& group) {
    return group.IsPlaying();
}

}  // namespace tidewind::Extensions
