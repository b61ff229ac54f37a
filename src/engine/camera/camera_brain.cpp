/*
 * Chooses the view for the frame: it asks VirtualCamera for the winner, starts a blend or a cut if
 * that changed, lets the winner update its pose, and writes the result to the camera.
 */
#include "engine/camera/camera_brain.h"

#include <algorithm>

#include "engine/camera/virtual_camera.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/tween/ease.h"

namespace tidewind::engine {

VirtualCamera* CameraBrain::ActiveVirtualCamera() const {
    return _active.Get();
}

void CameraBrain::ManualUpdate() {
    auto* live = VirtualCamera::Highest();
    auto* camera = GetComponent<Camera>();
    if (live != _active.Get()) {
        // a change from one camera to another blends when either asks; the first camera cuts in
        float seconds = live ? std::max(live->BlendSeconds, _outgoingBlend) : 0;
        // A followed camera that has since been destroyed reads as null, so its remembered blend
        // time also counts as having had a view.
        bool hadView = _active.Get() != nullptr || _outgoingBlend > 0;
        if (live && hadView && seconds > 0) {
            _blendSeconds = seconds;
            _blendElapsed = 0;
            // The start is the pose on screen, so a change in the middle of a blend continues
            // without a jump.
            _fromPosition = transform()->position();
            _fromRotation = transform()->rotation();
            _fromFieldOfView = camera ? camera->fieldOfView : live->FieldOfView;
        } else {
            _blendSeconds = 0;
        }
        _active = live;
        _outgoingBlend = live ? live->BlendSeconds : 0;
    }
    if (!live) return;
    live->UpdateState(camera ? camera->aspect() : 1.0f);
    auto* to = live->transform();
    Vector3 position = to->position();
    Quaternion rotation = to->rotation();
    float fieldOfView = live->FieldOfView;
    if (_blendSeconds > 0) {
        _blendElapsed += Time::deltaTime();
        float t = std::clamp(_blendElapsed / _blendSeconds, 0.0f, 1.0f);
        // The target pose is read anew each frame, so the blend follows a moving camera. After 1
        // of 2 seconds t and k are 0.5, and a field of view going from 60 to 40 stands at 50.
        float k = Evaluate(Ease::InOutSine, t);
        position = Vector3::LerpUnclamped(_fromPosition, position, k);
        rotation = Quaternion::Slerp(_fromRotation, rotation, k);
        fieldOfView = _fromFieldOfView + (fieldOfView - _fromFieldOfView) * k;
        if (t >= 1) _blendSeconds = 0;
    }
    if (camera) camera->fieldOfView = fieldOfView;
    transform()->SetPositionAndRotation(position, rotation);
}

}  // namespace tidewind::engine
