#include "gameplay/camera/camera_systems.h"

#include <vector>

#include "engine/object/game_object.h"
#include "engine/spline/spline.h"
#include "engine/tween/tween.h"
#include "gameplay/camera/camera_rules.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/conveyor/conveyor.h"
#include "gameplay/level/level_messages.h"

namespace tidewind {

void CameraBoundsSystem::Inject(engine::IObjectResolver& resolver) {
    _config = resolver.TryResolve<CameraConfig>();
    _conveyor = resolver.TryResolve<Conveyor>().get();
}

void CameraBoundsSystem::OnAwake() {
    SystemBase::OnAwake();
    _filter = &World().GetFilter(engine::ecs::Inc<CarrierView, Enabled>{});
    CreateTargetGroup();
}

void CameraBoundsSystem::BuildMessages(engine::DisposableBag& bag) {
    Subscribe<CameraUpdateBoundsMessage>(
        bag, [this](const CameraUpdateBoundsMessage&) { CalculateCameraBounds(); });
}

void CameraBoundsSystem::CreateTargetGroup() {
    auto* root = engine::GameObject::Create("Camera Targets");
    _targetGroupParent = root->transform();
    const char* names[] = {"Top", "Bottom", "Left", "Right"};
    for (int i = 0; i < 4; ++i) {
        auto* go = engine::GameObject::Create(names[i]);
        go->transform()->SetParent(root->transform(), false);
        _targets[i] = go->transform();
    }
}

void CameraBoundsSystem::CalculateCameraBounds() {
    std::vector<engine::Vector3> points;
    if (auto* conveyor = _conveyor.Get(); conveyor && conveyor->GetSpline()) {
        auto* spline = conveyor->GetSpline();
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

    engine::Vector3 center;
    for (int i = 0; i < 4; ++i) {
        auto* target = _targets[i].Get();
        if (!target) continue;
        center += target->position() * 0.25f;
        if (!_isBoundsInitialized) continue;
        engine::Tween::Create(target->position(), goals[i], 0.4f)
            .Bind([h = _targets[i]](const engine::Vector3& v) {
                if (auto* t = h.Get()) t->SetPosition(v);
            })
            .AddTo(SceneLoadToken);
    }
    if (!_isBoundsInitialized) {
        _isBoundsInitialized = true;
        for (int i = 0; i < 4; ++i)
            if (auto* t = _targets[i].Get()) t->SetPosition(goals[i]);
        center = next.Center();
    }
    Publish(CameraUpdateCompleteMessage{center, next.Top, next.Bottom, next.Left, next.Right});
}

}  // namespace tidewind
