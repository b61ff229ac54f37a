#include "engine/camera/group_framing.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/target_group.h"
#include "engine/camera/virtual_camera.h"
#include "engine/log/log.h"
#include "engine/object/transform.h"

namespace tidewind::engine {

Vector3 CameraGroupFraming::FramingPosition(const Bounds& box, Quaternion rotation, float fieldOfView,
                                            float aspect, float framingSize, Vector2 centerOffset,
                                            float minimumDistance) {
    Vector3 r = rotation * Vector3::right(), u = rotation * Vector3::up(), f = rotation * Vector3::forward();
    float ty = std::tan(std::clamp(fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad * 0.5f) * framingSize;
    float tx = ty * std::max(aspect, 1e-3f);
    // A corner at (x, y, z) in the camera's axes around the box centre is in view from
    // depth d behind the centre, shifted (a, b), when |x - a| <= tx (z + d) and
    // |y - b| <= ty (z + d): the smallest d meeting every corner fits the tighter axis.
    Vector3 corners[8];
    float m1 = -1e30f, m2 = -1e30f, n1 = -1e30f, n2 = -1e30f;
    for (int i = 0; i < 8; ++i) {
        Vector3 e{i & 1 ? box.extents.x : -box.extents.x, i & 2 ? box.extents.y : -box.extents.y,
                  i & 4 ? box.extents.z : -box.extents.z};
        corners[i] = {Vector3::Dot(e, r), Vector3::Dot(e, u), Vector3::Dot(e, f)};
        const Vector3& c = corners[i];
        m1 = std::max(m1, c.x - tx * c.z);
        m2 = std::max(m2, -c.x - tx * c.z);
        n1 = std::max(n1, c.y - ty * c.z);
        n2 = std::max(n2, -c.y - ty * c.z);
    }
    float d = std::max({(m1 + m2) / (2 * tx), (n1 + n2) / (2 * ty), minimumDistance});
    // Along each axis, the shift that leaves equal screen margins on both sides; the
    // near and far corners project differently, so it is found by halving.
    auto centre = [&](int axis, float lo, float hi) {
        auto imbalance = [&](float shift) {
            float top = -1e30f, bottom = -1e30f;
            for (const auto& c : corners) {
                float v = ((axis == 0 ? c.x : c.y) - shift) / std::max(c.z + d, 1e-4f);
                top = std::max(top, v);
                bottom = std::max(bottom, -v);
            }
            return top - bottom;
        };
        for (int i = 0; i < 48; ++i) {
            float mid = (lo + hi) / 2;
            if (imbalance(mid) > 0)
                lo = mid;
            else
                hi = mid;
        }
        return (lo + hi) / 2;
    };
    float reach = std::max(box.extents.magnitude(), 1.0f);
    float a = centre(0, -reach, reach), b = centre(1, -reach, reach);
    // The offset moves the picture, so the camera goes the other way; one screen at
    // the centre's depth is 2 tx d wide (without the framing size).
    float sx = 2 * tx / framingSize * d, sy = 2 * ty / framingSize * d;
    a -= centerOffset.x * sx;
    b -= centerOffset.y * sy;
    return box.center + r * a + u * b - f * d;
}

void CameraGroupFraming::Frame(VirtualCamera& camera, float aspect) {
    auto* group = TargetGroup.Get();
    if (!group) return;
    group->DoUpdate();
    if (group->IsEmpty()) return;
    float size = FramingSize;
    if (!(size > 0)) {
        static bool logged = false;
        if (!logged) Log::Warning("[CameraGroupFraming] FramingSize {} is not above 0; 1 used", size);
        logged = true;
        size = 1;
    }
    auto* t = camera.transform();
    t->SetPosition(FramingPosition(group->BoundingBox(), t->rotation(), camera.FieldOfView, aspect, size,
                                   CenterOffset, MinimumDistance));
}

}  // namespace tidewind::engine
