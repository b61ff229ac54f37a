/*
 * Plays a level's entry and exit. The first camera framing starts the entry: touches are blocked,
 * the conveyor is hidden, carriers drive in from outside the view, then the conveyor grows and its
 * arrows and ends appear. A win starts the exit, which shrinks the conveyor first and then sends
 * the carriers out. Both use ApplyMoveMotion for the drives and AnimateClip for the conveyor, and
 * both measure by the stored first framing. The flows are coroutines that can outlast the system,
 * so they hold a copy of `_alive` and check it after a wait before touching members.
 */
#include "gameplay/camera/level_animation_system.h"

#include <algorithm>
#include <cmath>

#include "core/data_containers/core_data_assets.h"
#include "core/extensions/motion_extensions.h"
#include "core/util/vector3h.h"
#include "core/views/entity_components.h"
#include "data/remote/remote_config_module.h"
#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_mesh.h"
#include "engine/tween/tween.h"
#include "gameplay/camera/level_animation_listener.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/config/gameplay_configs.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/features/special_carriers.h"
#include "gameplay/visuals/conveyor_visual_systems.h"
#include "services/interaction/interaction_module.h"
#include "services/pools/prefab_module.h"
#include "services/views/game_screens.h"

namespace tidewind {

using engine::Log;
using engine::Quaternion;
using engine::Tween;
using engine::TweenClock;
using engine::Vector3;

namespace {
constexpr float Pi = 3.14159265f;
constexpr float TireLimit = 40;

// A zero result stands for no movement, and SignedAngle answers 0 when given one.
Vector3 DirectionOrZero(Vector3 from, Vector3 to) {
    Vector3 d = to - from;
    float m = d.magnitude();
    return m <= 0.00001f ? Vector3::zero() : d / m;
}

// Degrees from `from` to `to` about `axis`, signed by the turn's sense; 0 for a zero vector.
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    float a = from.magnitude(), b = to.magnitude();
    if (a <= 0.00001f || b <= 0.00001f) return 0;
    // Rounding can push the cosine just past 1, where acos gives NaN. From forward (0, 0, 1) to
    // right (1, 0, 0) about up, the cross product points up, so the angle is +90.
    float c = std::clamp(Vector3::Dot(from, to) / (a * b), -1.0f, 1.0f);
    float angle = std::acos(c) * 180 / Pi;
    return Vector3::Dot(Vector3::Cross(from, to), axis) < 0 ? -angle : angle;
}

void SetTire(engine::Transform* tire, float degrees) {
    if (tire) tire->SetLocalRotation(Quaternion::AngleAxis(degrees, Vector3::up()));
}
}  // namespace

Vector3 PositionOutOfCameraBounds(const CameraUpdateCompleteMessage& frame, const CameraConfig& config,
                                  Vector3 p, Vector3 f, Vector3 r) {
    float dz = std::fabs(Vector3::Dot(f, Vector3::forward()));
    float dx = std::fabs(Vector3::Dot(f, Vector3::right()));
    float dist =
        dz >= dx ? (frame.Top - frame.Bottom).magnitude() / 2 + config.TopOffset + config.BottomOffset + 1.5f
                 : (frame.Left - frame.Right).magnitude() / 2 + config.LeftOffset + config.RightOffset + 5;
    Vector3 toCenter = frame.Center - p;
    float h = Vector3::Dot(f, toCenter) < 0 ? dist : -dist;
    float lat = Vector3::Dot(r, toCenter);
    float k = dz * lat >= dx ? 3.0f : 1.0f;
    return p + f * h - r * (lat * k);
}

void LevelAnimationSystem::Inject(engine::IObjectResolver& resolver) {
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    _prefabModule = resolver.TryResolve<PrefabModule>();
    _particles = resolver.TryResolve<Particles>();
    _interactionModule = resolver.TryResolve<InteractionModule>();
    _monitors = resolver.TryResolve<IGameScreens>();
    _cameraConfig = resolver.TryResolve<CameraConfig>();
    _conveyorArrowSystem = resolver.TryResolve<ConveyorArrowSystem>();
    _conveyorEndMeshSystem = resolver.TryResolve<ConveyorEndMeshSystem>();
    auto conveyor = resolver.TryResolve<Conveyor>();
    _spline = conveyor && conveyor->GetSpline() ? conveyor->GetSpline()
                                                : resolver.TryResolve<engine::Spline>().get();
    auto mesh = resolver.TryResolve<engine::SplineMesh>();
    _splineMesh = mesh
                      ? mesh.get()
                      : (_spline.Get() ? _spline->gameObject()->GetComponent<engine::SplineMesh>() : nullptr);
}

void LevelAnimationSystem::OnAwake() {
    SystemBase::OnAwake();
    if (_remoteConfigModule)
        _levelAnimationConfig = _remoteConfigModule->GetDataClassNew<LevelAnimationConfig>();
}

// The flag drops first, so a flow resumed from here on leaves the members alone. RunEnter then
// returns before its own release, and the touches are released here instead.
void LevelAnimationSystem::Dispose() {
    *_alive = false;
    // whatever still runs of the flows lets go of the touches with the scene
    if (_isEntering) {
        if (_interactionModule) _interactionModule->DisableRestriction(this);
        if (_monitors) _monitors->RestoreRaycaster(this);
        _isEntering = false;
    }
    SystemBase::Dispose();
}

void LevelAnimationSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CameraUpdateCompleteMessage>(bag, [this](const auto& m) { OnCameraUpdateComplete(m); });
    Subscribe<LevelWinMessage>(bag, [this](const auto& m) { OnLevelWin(m); });
}

void LevelAnimationSystem::OnCameraUpdateComplete(const CameraUpdateCompleteMessage& message) {
    // later framings (a spare carrier switched on) do not restart the entry
    if (_isLevelEntered) return;
    _isLevelEntered = true;
    // The first framing is kept for the exit too, which measures its way out of view by it. With
    // the entry switched off, its completion is still announced, at once.
    _cameraMessage = message;
    if (_levelAnimationConfig.Enter)
        HandleLevelEnterAnimation();
    else
        Publish(LevelAnimationEnterCompleteMessage{});
}

void LevelAnimationSystem::HandleLevelEnterAnimation() {
    RunEnter().Forget();
}

engine::Task<> LevelAnimationSystem::RunEnter() {
    // These copies live in the coroutine's frame because the members may be gone when it resumes.
    // `owner` is the key under which the touches are blocked and given back.
    auto alive = _alive;
    auto interaction = _interactionModule;
    auto monitors = _monitors;
    const void* owner = this;
    _isEntering = true;
    if (interaction) interaction->EnableRestriction(owner);
    if (monitors) monitors->DisableRaycaster(owner);
    Log::Info("[LevelAnimationSystem] Level enter started");
    Publish(LevelAnimationEnterStartMessage{});
    // A cancelled or failed entry falls through to the release below. A failed one still announces
    // its completion, so whoever waits for it is not held up; once the scene-load token is
    // cancelled, nothing is announced.
    try {
        co_await ApplyLevelEnter();
    } catch (const engine::OperationCanceledException&) {
    } catch (const std::exception& e) {
        if (*alive) Log::Warning("[LevelAnimationSystem] Level enter failed: {}", e.what());
    }
    // the touches come back whatever became of the entry; a scene already gone has lifted them
    if (!*alive) co_return;
    _isEntering = false;
    if (interaction) interaction->DisableRestriction(owner);
    if (monitors) monitors->RestoreRaycaster(owner);
    if (SceneLoadToken.IsCancellationRequested()) co_return;
    Log::Info("[LevelAnimationSystem] Level enter complete");
    Publish(LevelAnimationEnterCompleteMessage{});
}

template <class F>
void LevelAnimationSystem::ForEachDrivingCarrier(F&& fn) {
    auto& views = World().GetPool<CarrierView>();
    auto& enabled = World().GetPool<Enabled>();
    // The filter does not ask for Enabled, so switched-off carriers come through too and the
    // second argument tells them apart. Tunnel carriers are passed over.
    World().GetFilter(engine::ecs::Inc<CarrierView>{}).ForEach([&](int e) {
        auto* carrier = views.Get(e).Behaviour;
        if (!carrier || carrier->gameObject()->GetComponent<TunnelCarrier>()) return;
        fn(carrier, enabled.Has(e));
    });
}

engine::Task<> LevelAnimationSystem::ApplyLevelEnter() {
    auto alive = _alive;
    auto token = SceneLoadToken;
    auto* spline = _spline.Get();
    float length = spline ? spline->CalculateLength() : 0;
    if (auto* mesh = _splineMesh.Get()) mesh->SetClipRange(0, 0);
    std::vector<engine::Transform*> arrows, ends;
    if (_conveyorArrowSystem)
        for (auto& a : _conveyorArrowSystem->Arrows)
            if (auto* f = a.Get()) arrows.push_back(f->transform());
    if (_conveyorEndMeshSystem)
        for (auto& e : _conveyorEndMeshSystem->EndMeshes)
            if (auto* go = e.Get()) ends.push_back(go->transform());
    for (auto* t : arrows) t->SetLocalScale(Vector3::zero());
    for (auto* t : ends) t->SetLocalScale(Util::Vector3H::AlmostZero);

    _tasks.clear();
    ForEachDrivingCarrier([this](Carrier* carrier, bool shown) {
        auto* tr = carrier->transform();
        Vector3 p = tr->position();
        Vector3 s = GetPositionOutOfCameraBounds(tr);
        tr->SetPosition(s);
        if (shown) {
            carrier->ApplyCloseBackMotion(true);
            _tasks.push_back(ApplyMoveMotion(carrier, s, p));
        } else {
            // a spare carrier switched off stays where it was built
            tr->SetPosition(p);
        }
    });
    // The drives' own tasks are given no token, so this is where a scene load ends the wait for
    // them.
    co_await engine::AttachExternalCancellation(engine::WhenAll(std::move(_tasks)), token);
    if (!*alive) co_return;
    _tasks.clear();
    Log::Info("[LevelAnimationSystem] Carriers arrived");
    Publish(LevelAnimationCarrierCompleteMessage{});
    RentTrail();
    co_await AnimateClip(0, 1, ConveyorGrowDuration(length));
    if (!*alive) co_return;

    // The tweens from here on are not awaited: the entry counts as complete as soon as the
    // conveyor has grown, with arrows and ends still appearing for up to 0.6 s.
    for (auto* t : arrows)
        Tween::Create(Vector3::zero(), Vector3::one(), 0.5f)
            .Bind([h = engine::Handle<engine::Transform>(t)](Vector3 v) {
                if (auto* x = h.Get()) x->SetLocalScale(v);
            })
            .AddTo(token);
    for (auto* t : ends) {
        // InOutBack dips below its start value, which from near zero would turn the scale
        // negative; this binding keeps it from doing so.
        Extensions::BindToLocalScaleNonNegative(
            Tween::Create(Util::Vector3H::AlmostZero, Vector3::one(), 0.5f).WithEase(engine::Ease::InOutBack),
            t)
            .AddTo(token);
        Vector3 place = t->position();
        Tween::Create(place - t->forward(), place, 0.2f)
            .WithEase(engine::Ease::OutBack)
            .WithDelay(0.4f)
            .Bind([h = engine::Handle<engine::Transform>(t)](Vector3 v) {
                if (auto* x = h.Get()) x->SetPosition(v);
            })
            .AddTo(token);
    }
}

// `v` is the share of the spline drawn from its start. The trail follows a little short of the tip
// and 0.5 lower: at v = 0.4 it sits at 0.37.
void LevelAnimationSystem::ApplyClip(float v) {
    if (auto* mesh = _splineMesh.Get()) mesh->SetClipRange(0, v);
    auto* trail = _conveyorTrail.Get();
    auto* spline = _spline.Get();
    if (trail && spline)
        trail->transform()->SetPosition(spline->EvaluatePosition(v * 0.925) - Vector3{0, 0.5f, 0});
}

engine::Task<> LevelAnimationSystem::AnimateClip(float from, float to, float duration) {
    auto alive = _alive;
    auto handle = Tween::Create(from, to, duration).Bind([this, alive](float v) {
        if (*alive) ApplyClip(v);
    });
    co_await handle.ToTask(SceneLoadToken);
}

void LevelAnimationSystem::RentTrail() {
    // One trail serves both flows: while the entry's is still there, the exit keeps using it.
    if (_conveyorTrail.Get() || !_prefabModule || !_particles || !_particles->ConveyorTrail) return;
    _conveyorTrail = _prefabModule->Rent(_particles->ConveyorTrail);
}

engine::Task<> LevelAnimationSystem::ApplyMoveMotion(Carrier* carrier, Vector3 from, Vector3 to) {
    auto* listener = carrier->gameObject()->GetComponent<ILevelAnimationListener>();
    if (listener) listener->OnLevelAnimationStart();
    auto* tr = carrier->transform();
    Vector3 d = DirectionOrZero(from, to);
    Vector3 right = tr->right();
    float rightDot = Vector3::Dot(d, right);
    Vector3 f0 = tr->forward();
    Quaternion q0 = tr->rotation();
    // A goal that is not ahead is reached in reverse: `drive` then points out of the carrier's
    // back, and headings are measured against it, so the carrier does not spin round to face its
    // goal.
    bool forwardMove = Vector3::Dot(d, f0) > 0;
    Vector3 drive = forwardMove ? f0 : f0 * -1.0f;
    engine::Handle<Carrier> target(carrier);
    auto alive = _alive;
    auto step = [target, from, to, right, rightDot, q0, drive, forwardMove](float x) {
        auto* c = target.Get();
        if (!c) return;
        auto* t = c->transform();
        // The path is the straight line plus a sideways swing that is zero at both ends; with
        // rightDot = 0.6 it is about 1.41 at x = 0.5. A goal straight ahead or behind gives no
        // swing. `right` and `rightDot` are taken once before the drive, so the turning carrier
        // does not bend its own path.
        Vector3 pos = from + (to - from) * std::clamp(x, 0.0f, 1.0f) +
                      right * (1.5f * rightDot * Pi * x * std::sin(Pi * x));
        // The order matters: the heading compares the old position with the new, so the move comes
        // last, and `before` must hold the facing prior to the turn below. On a step without
        // movement m is zero, the rotation is kept and the tires go straight.
        Vector3 m = DirectionOrZero(t->position(), pos);
        Vector3 before = t->forward();
        if (m.magnitude() > 0)
            t->SetRotation(Quaternion::AngleAxis(SignedAngle(drive, m, Vector3::up()), Vector3::up()) * q0);
        // The heading change in degrees is multiplied by TireLimit and then clamped to it: 0.5
        // steers by 20, and 1 or more by the full 40. The sign flips in reverse, and the right
        // tire's straight position is 180.
        float a = SignedAngle(m, forwardMove ? before : before * -1.0f, Vector3::up());
        float tire = std::clamp(forwardMove ? -a * TireLimit : a * TireLimit, -TireLimit, TireLimit);
        SetTire(c->LeftTire, tire);
        SetTire(c->RightTire, tire + 180);
        t->SetPosition(pos);
    };
    // The unscaled clock keeps the drive going when game time is slowed or stopped. The completion
    // also runs for drives out of the level, so there too the back opens and the carrier rocks.
    auto handle = Tween::Create(0.0f, 1.0f, CarrierDriveDuration(Vector3::Distance(from, to)))
                      .WithClock(TweenClock::Unscaled)
                      .WithOnComplete([this, alive, target, to, f0, drive, listener] {
                          auto* c = target.Get();
                          if (!*alive || !c) return;
                          if (listener) listener->OnLevelAnimationComplete();
                          c->transform()->SetPosition(to);
                          c->ApplyOpenBackMotion(false);
                          ApplyPostMoveMotion(c, f0, drive);
                      })
                      .Bind(step);
    carrier->Register(handle);
    co_await handle.ToTask();
}

void LevelAnimationSystem::ApplyPostMoveMotion(Carrier* carrier, Vector3 startForward,
                                               Vector3 driveDirection) {
    SetTire(carrier->LeftTire, 0);
    SetTire(carrier->RightTire, 180);
    auto* tr = carrier->transform();
    Quaternion final = Quaternion::LookRotation(startForward, Vector3::up());
    // The axis lies across the drive, so the first tip leans the way the carrier was going, in
    // reverse as well. A drive parallel to up gives no axis and falls back on the carrier's right.
    Vector3 axis = Vector3::Cross(tr->up(), driveDirection);
    if (axis.magnitude() <= 0.00001f) axis = tr->right();
    Quaternion start = tr->rotation();
    Quaternion tipForward = Quaternion::AngleAxis(2, axis) * final;
    Quaternion tipBack = Quaternion::AngleAxis(-2, axis) * final;
    engine::Handle<engine::Transform> target(tr);
    // a rock forward, back and upright again, 0.2 s each
    carrier->Register(Tween::Create(0.0f, 0.6f, 0.6f).Bind([=](float t) {
        auto* x = target.Get();
        if (!x) return;
        if (t < 0.2f)
            x->SetRotation(Quaternion::Slerp(start, tipForward, t / 0.2f));
        else if (t < 0.4f)
            x->SetRotation(Quaternion::Slerp(tipForward, tipBack, (t - 0.2f) / 0.2f));
        else
            x->SetRotation(Quaternion::Slerp(tipBack, final, std::min(1.0f, (t - 0.4f) / 0.2f)));
    }));
    // a short overshoot along the drive and back, each leg easing out
    Vector3 p = tr->position();
    // The carrier is 0.3 ahead at 0.2 s and back at 0.4 s; OutQuad has it 0.225 out after 0.1 s.
    // This tween writes only the position and the rock only the rotation, so the two can run
    // together.
    Vector3 over = p + driveDirection * 0.3f;
    carrier->Register(Tween::Create(0.0f, 0.4f, 0.4f).Bind([=](float t) {
        auto* x = target.Get();
        if (!x) return;
        if (t < 0.2f)
            x->SetPosition(
                Vector3::LerpUnclamped(p, over, engine::Evaluate(engine::Ease::OutQuad, t / 0.2f)));
        else
            x->SetPosition(Vector3::LerpUnclamped(
                over, p, engine::Evaluate(engine::Ease::OutQuad, std::min(1.0f, (t - 0.2f) / 0.2f))));
    }));
}

Vector3 LevelAnimationSystem::GetPositionOutOfCameraBounds(engine::Transform* transform) const {
    if (!transform) return {};
    CameraConfig none;
    return PositionOutOfCameraBounds(_cameraMessage.value_or(CameraUpdateCompleteMessage{}),
                                     _cameraConfig ? *_cameraConfig : none, transform->position(),
                                     transform->forward(), transform->right());
}

void LevelAnimationSystem::OnLevelWin(const LevelWinMessage&) {
    if (_levelAnimationConfig.Exit) ApplyLevelExit();
}

void LevelAnimationSystem::ApplyLevelExit() {
    RunExit().Forget();
}

engine::Task<> LevelAnimationSystem::RunExit() {
    auto alive = _alive;
    auto token = SceneLoadToken;
    // the wait ends with the scene: nothing of the exit runs once the level is gone
    try {
        co_await engine::Delay(1.0f, false, token);
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    if (!*alive) co_return;
    Log::Info("[LevelAnimationSystem] Level exit started");
    // Arrows and ends shrink alongside the conveyor; the flow does not wait for them.
    if (_conveyorArrowSystem)
        for (auto& a : _conveyorArrowSystem->Arrows)
            if (auto* f = a.Get())
                Tween::Create(Vector3::one(), Util::Vector3H::AlmostZero, 0.5f)
                    .Bind([h = engine::Handle<engine::Transform>(f->transform())](Vector3 v) {
                        if (auto* x = h.Get()) x->SetLocalScale(v);
                    })
                    .AddTo(token);
    if (_conveyorEndMeshSystem)
        for (auto& e : _conveyorEndMeshSystem->EndMeshes) {
            auto* go = e.Get();
            if (!go) continue;
            auto* t = go->transform();
            Vector3 place = t->position();
            Tween::Create(place, place - t->forward(), 0.2f)
                .WithEase(engine::Ease::OutBack)
                .Bind([h = engine::Handle<engine::Transform>(t)](Vector3 v) {
                    if (auto* x = h.Get()) x->SetPosition(v);
                })
                .AddTo(token);
            Extensions::BindToLocalScaleNonNegative(
                Tween::Create(Vector3::one(), Util::Vector3H::AlmostZero, 0.5f)
                    .WithEase(engine::Ease::InOutBack)
                    .WithDelay(0.1f),
                t)
                .AddTo(token);
        }
    RentTrail();
    auto* spline = _spline.Get();
    float length = spline ? spline->CalculateLength() : 0;
    // The carriers leave only after the conveyor has shrunk away, and a scene load during the
    // shrinking ends the exit before they start.
    try {
        co_await AnimateClip(1, 0, ConveyorShrinkDuration(length));
    } catch (const engine::OperationCanceledException&) {
        co_return;
    }
    if (!*alive) co_return;
    ForEachDrivingCarrier([this](Carrier* carrier, bool shown) {
        if (!shown) return;
        auto* tr = carrier->transform();
        // Each drive runs on its own, unawaited. Its goal comes from the same rule as the entry's
        // start, applied to the carrier's present pose.
        ApplyMoveMotion(carrier, tr->position(), GetPositionOutOfCameraBounds(tr)).Forget();
    });
    Log::Info("[LevelAnimationSystem] Carriers drive out");
}

}  // namespace tidewind
