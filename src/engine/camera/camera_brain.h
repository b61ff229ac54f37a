#pragma once
#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/object/object.h"

namespace tidewind::engine {

class VirtualCamera;

// The camera rig's driver on the camera object: after the frame's updates it
// moves the camera to the live virtual camera with the highest priority and
// takes its lens. With no live virtual camera the camera stays where it is.
// When the winner changes and either camera asks for a blend (`BlendSeconds`), the view
// eases from where it was to the new camera over the longer of the two times (scaled time).
class CameraBrain : public Component {
public:
    // The virtual camera followed last, or null.
    VirtualCamera* ActiveVirtualCamera() const;
    // True while the view is still on its way to the active camera.
    bool IsBlending() const { return _blendSeconds > 0; }
    // What LateUpdate does; tests and the app call it after moving things by hand.
    void ManualUpdate();

protected:
    void LateUpdate() override { ManualUpdate(); }

private:
    Handle<VirtualCamera> _active;
    float _outgoingBlend = 0;  // the blend time of the camera followed last
    float _blendSeconds = 0, _blendElapsed = 0;
    Vector3 _fromPosition;
    Quaternion _fromRotation = Quaternion::identity();
    float _fromFieldOfView = 0;
};

}  // namespace tidewind::engine
