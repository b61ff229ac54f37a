#pragma once
#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/object/object.h"

namespace tidewind::engine {

class CameraTargetGroup;
class VirtualCamera;

// Moves its virtual camera, keeping its rotation, so that a target group fills
// `FramingSize` of the view along its tighter axis, centred; then shifts the
// picture by `CenterOffset`, in screen sizes ((1, 0): one screen width to the right).
class CameraGroupFraming : public Component {
public:
    Handle<CameraTargetGroup> TargetGroup;
    float FramingSize = 1;
    Vector2 CenterOffset;
    // Closest the camera comes to the group's centre, so a point-sized group stays finite.
    float MinimumDistance = 1;

    // Places `camera`'s object for a screen of `aspect`; nothing without a group to frame.
    void Frame(VirtualCamera& camera, float aspect);
    // Where a camera of rotation `rotation` and vertical field of view `fieldOfView` (degrees)
    // stands to frame the box so; the pure part of Frame.
    static Vector3 FramingPosition(const Bounds& box, Quaternion rotation, float fieldOfView, float aspect,
                                   float framingSize, Vector2 centerOffset, float minimumDistance);
};

}  // namespace tidewind::engine
