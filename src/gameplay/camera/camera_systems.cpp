/*
 * Frames the board and slides the view between levels, driven by messages. A bounds request
 * gathers points from the track and the enabled carriers, moves four target objects around their
 * extent and publishes CameraUpdateCompleteMessage; the first of these starts the level's entry
 * slide. A win starts the exit slide and then a state change. Both systems write the same framing
 * CenterOffset: the bounds side sets it before it publishes, and the entry slide takes that value
 * as its end.
 */
#include "gameplay/camera/camera_systems.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/extensions/motion_extensions.h"
#include "core/states/game_machine.h"
#include "data/sheets/level_sheets.h"
#include "engine/async/loop_awaiters.h"
#include "engine/camera/group_framing.h"
#include "engine/camera/target_group.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/spline/spline.h"
#include "engine/tween/tween.h"
#include "gameplay/camera/camera_rules.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/level/level.h"
#include "gameplay/level/level_messages.h"

namespace tidewind {

void CameraBoundsSystem::Inject(engine::IObjectResolver& resolver) {
    _config = resolver.TryResolve<CameraConfig>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
    _level = resolver.TryResolve<LevelSheetLevel>();
    _targetGroup = resolver.TryResolve<engine::CameraTargetGroup>().get();
    _groupFraming = resolver.TryResolve<engine::CameraGroupFraming>().get();
    _camera = resolver.TryResolve<engine::Camera>().get();
}

void CameraBoundsSystem::OnAwake() {
    SystemBase::OnAwake();
    _filter = &World().GetFilter(engine::ecs::Inc<CarrierView, Enabled>{});
    CreateTargetGroup();
    if (auto* camera = _camera.Get()) camera->SetEnabled(false);
}

void CameraBoundsSystem::Dispose() {
    // a level left before its framing must not leave the camera dark
    if (auto* camera = _camera.Get()) camera->SetEnabled(true);
    SystemBase::Dispose();
}

void CameraBoundsSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CameraUpdateBoundsMessage>(
        bag, [this](const CameraUpdateBoundsMessage&) { CalculateCameraBounds(); });
}

void CameraBoundsSystem::CreateTargetGroup() {
    _targetGroupParent = engine::GameObject::Create("Camera Targets")->transform();
    const char* names[] = {"Top", "Bottom", "Left", "Right"};
    // The order top, bottom, left, right is shared with `goals` in CalculateCameraBounds, which
    // pairs the two by index.
    for (int i = 0; i < 4; ++i) _targets[i] = CreateTarget(names[i]);
}

engine::Transform* CameraBoundsSystem::CreateTarget(const char* targetName) {
    auto* t = engine::GameObject::Create(targetName)->transform();
    t->SetParent(_targetGroupParent.Get(), false);
    // ScreenQuarterTurn counts this radius of 1 on both sides of each axis, as its + 2, so the two
    // have to change together.
    if (auto* group = _targetGroup.Get()) group->AddMember(t, 1, 1);
    return t;
}

void CameraBoundsSystem::SetGroupFramingSettings() {
    auto* framing = _groupFraming.Get();
    if (!framing) return;
    engine::Vector2 offset = _config ? _config->CenterOffset : engine::Vector2{};
    if (_level && _level->Spline) {
        auto row = _level->Spline->CameraOffset;
        // The level's row replaces the config's offset as a whole once either part is non-zero: a
        // row of {0, 0.2} gives X = 0 even if the config has another X. A row of zeros keeps the
        // config's offset.
        if (std::abs(row.X) > 0.00001f || std::abs(row.Y) > 0.00001f) offset = {row.X, row.Y};
    }
    framing->CenterOffset = offset;
    if (_config) framing->FramingSize = _config->FramingSize;
}

void CameraBoundsSystem::CalculateCameraBounds() {
    SetGroupFramingSettings();
    std::vector<engine::Vector3> points;
    if (auto* conveyor = _conveyor.Get(); conveyor && conveyor->GetSpline()) {
        auto* spline = conveyor->GetSpline();
        // Each control point is projected onto the curve, so the extent follows the track itself
        // and not a control point lying beside it.
        for (const auto& p : spline->GetPoints(engine::SplineSpace::World))
            points.push_back(spline->EvaluatePosition(spline->Project(p.position)));
    }
    if (_filter) {
        auto& views = World().GetPool<CarrierView>();
        _filter->ForEach([&](int e) {
            auto* carrier = views.Get(e).Behaviour;
            points.push_back(carrier->transform()->position());
            if (carrier->FrontPoint) points.push_back(carrier->FrontPoint->position());
        });
    }
    CameraOffsets offsets;
    if (_config)
        offsets = {_config->TopOffset, _config->BottomOffset, _config->LeftOffset, _config->RightOffset};
    auto next = ComputeCameraTargets(points, offsets);
    const engine::Vector3 goals[] = {next.Top, next.Bottom, next.Left, next.Right};

    // `first` is read before the flag is set. The first framing places the targets at once, since
    // the camera is about to be shown; later ones glide there in 0.4 s from wherever the targets
    // are.
    bool first = !_isBoundsInitialized;
    _isBoundsInitialized = true;
    for (int i = 0; i < 4; ++i) {
        auto* target = _targets[i].Get();
        if (!target) continue;
        if (first) {
            target->SetPosition(goals[i]);
            continue;
        }
        engine::Tween::Create(target->position(), goals[i], 0.4f)
            .Bind([h = _targets[i]](const engine::Vector3& v) {
                if (auto* t = h.Get()) t->SetPosition(v);
            })
            .AddTo(SceneLoadToken);
    }
    if (auto* group = _targetGroup.Get()) group->DoUpdate();
    if (auto* camera = _camera.Get(); first && camera) camera->SetEnabled(true);
    // the targets' present places: on a later framing the glides have only begun
    engine::Vector3 center;
    // Each target adds a quarter, which gives the mean of the four. On the first framing that is
    // the centre of the goals; later it lags behind the goals sent in the same message.
    for (auto& h : _targets)
        if (auto* t = h.Get()) center += t->position() * 0.25f;
    Publish(CameraUpdateCompleteMessage{center, next.Top, next.Bottom, next.Left, next.Right});
}

void CameraTransitionSystem::Inject(engine::IObjectResolver& resolver) {
    _gameMachine = resolver.TryResolve<GameMachine>();
    _groupFraming = resolver.TryResolve<engine::CameraGroupFraming>().get();
    _levelTransitionData = resolver.TryResolve<LevelTransitionData>();
}

void CameraTransitionSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CameraUpdateCompleteMessage>(
        bag, [this](const CameraUpdateCompleteMessage&) { HandleLevelEnter().Forget(); });
    Subscribe<LevelWinMessage>(bag, [this](const LevelWinMessage&) { HandleLevelExit().Forget(); });
}

namespace {
// The framing's centre offset from `from` to `to` in 0.5 s after `delay` (the start value
// holding through it), ended by the scene load.
engine::Task<> SlideCenterOffset(engine::CameraGroupFraming* framing, engine::Vector2 from,
                                 engine::Vector2 to, engine::Ease ease, float delay,
                                 engine::CancellationToken token) {
    framing->CenterOffset = from;
    auto slide = Extensions::BindToCenterOffset(
                     engine::Tween::Create(from, to, 0.5f).WithEase(ease).WithDelay(delay), framing)
                     .AddTo(token);
    auto wait = slide.ToTask(token);
    co_await wait;
}
}  // namespace

// Called for each framing but acts on the first only. With an offset of {0.2, 0} the slide starts
// at {1.2, 0} and is back at {0.2, 0} after 0.05 + 0.5 s. Without a slide the completion still
// goes out, a frame later, so it never comes from within the handling of the framing's own
// message.
engine::Task<> CameraTransitionSystem::HandleLevelEnter() {
    if (_levelEnter) co_return;
    _levelEnter = true;
    auto token = SceneLoadToken;
    auto* framing = _groupFraming.Get();
    if (_levelTransitionData && _levelTransitionData->Enter && framing) {
        engine::Vector2 value = framing->CenterOffset;
        auto slide = SlideCenterOffset(framing, value + engine::Vector2{1, 0}, value, engine::Ease::OutSine,
                                       0.05f, token);
        co_await slide;
    }
    auto frame = engine::NextFrame(token);
    co_await frame;
    Publish(LevelTransitionCompleteMessage{});
}

// Only the first win counts. On a level with an exit slide the view holds for 1.5 s and moves one
// unit in 0.5 s before the next state is requested; without a framing component the request comes
// at once.
engine::Task<> CameraTransitionSystem::HandleLevelExit() {
    if (_levelExit) co_return;
    _levelExit = true;
    if (!_levelTransitionData || !_levelTransitionData->Exit) co_return;
    auto token = SceneLoadToken;
    if (auto* framing = _groupFraming.Get()) {
        engine::Vector2 value = framing->CenterOffset;
        auto slide = SlideCenterOffset(framing, value, value - engine::Vector2{1, 0}, engine::Ease::InOutSine,
                                       1.5f, token);
        co_await slide;
    }
    // A scene load that began meanwhile takes over, and no state is requested on top of it.
    if (token.IsCancellationRequested()) co_return;
    const std::string start = "GameStartState";
    if (_gameMachine && !_gameMachine->IsInState(start)) _gameMachine->RequestStateChange(start);
}

}  // namespace tidewind
