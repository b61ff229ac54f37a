/*
 * Runs a debug hand cursor from the per-frame Render: Space toggles the root object, a shown root
 * trails the mouse through a smoothed point, and left-button edges start the press tweens. The
 * smoothed point stays in mouse coordinates and is converted to canvas space each frame. While the
 * root is hidden, neither following nor pressing runs.
 */
#include "screens/overlays/hand_monitor.h"

#include <algorithm>

#include "core/console/input_h.h"
#include "engine/input/key_input.h"
#include "engine/object/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"

namespace tidewind {

void HandMonitor::Awake() {
    if (auto* root = GetObject(ObjectRole::Root)) root->SetActive(false);
}

bool HandMonitor::IsHandShown() const {
    auto* self = const_cast<HandMonitor*>(this);
    auto* root = self->GetObject(ObjectRole::Root);
    return root && root->activeSelf();
}

void HandMonitor::Press(bool pressed) {
    auto* root = GetObject(ObjectRole::Root);
    auto* hand = GetImage(ImageRole::Hand);
    if (!root) return;
    // The start values below are read from the current transform, so a quick release takes over
    // from the half-pressed pose without a jump.
    _motions->Cancel();
    engine::Handle<engine::GameObject> rootHandle(root);
    engine::Handle<engine::Image> handHandle(hand);
    float fromScale = root->transform()->localScale().x;
    float toScale = pressed ? PressedScale : 1;
    _motions->Add(engine::Tween::Create(fromScale, toScale, PressSeconds)
                      .WithClock(engine::TweenClock::Unscaled)
                      .Bind([rootHandle](float s) {
                          if (auto* r = rootHandle.Get()) r->transform()->SetLocalScale({s, s, s});
                      }));
    if (!hand) return;
    float fromAngle = hand->transform()->localEulerAngles().z;
    // An angle read as 350 becomes -10, so the turn back to 0 takes the short way round.
    if (fromAngle > 180) fromAngle -= 360;
    float toAngle = pressed ? PressedDegrees : 0;
    _motions->Add(engine::Tween::Create(fromAngle, toAngle, PressSeconds)
                      .WithClock(engine::TweenClock::Unscaled)
                      .Bind([handHandle](float a) {
                          if (auto* h = handHandle.Get())
                              h->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, a));
                      }));
}

void HandMonitor::Render() {
    MonitorBase::Render();
    auto* root = GetObject(ObjectRole::Root);
    if (!root) return;
    if (InputH::GetKeyDown(engine::Key::Space)) {
        bool show = !root->activeSelf();
        root->SetActive(show);
        auto mouse = engine::KeyInput::MousePosition();
        // Starts at the mouse, or the hand would slide in from where it was last hidden.
        if (show) _smoothed = {mouse.x, mouse.y, 0};
    }
    if (!root->activeSelf()) return;
    auto mouse = engine::KeyInput::MousePosition();
    // A 0.016 s frame closes 0.16 of the gap; from 0.1 s on the clamp gives 1, so a slow frame
    // lands on the mouse instead of overshooting.
    float t = std::min(1.0f, std::max(0.0f, engine::Time::unscaledDeltaTime() * FollowRate));
    _smoothed = _smoothed + (engine::Vector3{mouse.x, mouse.y, 0} - _smoothed) * t;
    ScreenToCanvasSpace(root->transform(), _smoothed);
    if (engine::KeyInput::GetMouseButtonDown(0)) Press(true);
    if (engine::KeyInput::GetMouseButtonUp(0)) Press(false);
}

}  // namespace tidewind
