/*
 * Lists the existing cameras and converts points between world, eye, viewport and screen space.
 * Outward, a point passes through the view and projection matrices and the divide by w; on the way
 * back, ViewportToWorldPoint rebuilds the eye-space point from the lens fields and inverts only
 * the view matrix. A change to the projection therefore needs a matching change there. No matrix
 * is cached, so each call sees the current transform, fields and screen size.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/object/transform.h"
#include "engine/render/instance_list.h"
#include "engine/render/screen.h"

namespace tidewind::engine {
using Instances = detail::InstanceList<Camera>;

Camera::Camera() {
    Instances::Add(this, _registryIndex);
}

// _registryIndex is left out because the copy adds its own entry to the list. A new setting must
// be named here, or copies fall back to its default.
Camera::Camera(const Camera& other)
    : Component(other),
      fieldOfView(other.fieldOfView),
      nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane),
      orthographic(other.orthographic),
      orthographicSize(other.orthographicSize),
      depth(other.depth),
      backgroundColor(other.backgroundColor),
      clearFlags(other.clearFlags),
      cullingMask(other.cullingMask) {
    Instances::Add(this, _registryIndex);
}

Camera::~Camera() {
    Instances::Remove(_registryIndex, &Camera::_registryIndex);
}

const std::vector<Camera*>& Camera::All() {
    return Instances::All();
}

int Camera::pixelWidth() const {
    return Screen::width();
}

int Camera::pixelHeight() const {
    return Screen::height();
}

float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    auto* t = transform();
    Matrix4x4 world =
        t ? Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()) : Matrix4x4::identity();
    // The transform looks along +z and eye space along -z, so z is flipped after the inverse. From
    // a camera at the origin, unrotated, a point at z = 10 gets eye z = -10. Unit scale in TRS
    // keeps the object's scale out of the view.
    return Matrix4x4::Scale({1, 1, -1}) * world.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 eye = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vector4 clip = projectionMatrix() * Vector4{eye.x, eye.y, eye.z, 1};
    // In perspective, w is zero for a point in the camera's own plane; the tiny value avoids
    // dividing by zero.
    float w = clip.w != 0 ? clip.w : 1e-6f;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -eye.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    // The eye-space point at distance z on the ray through the viewport point.
    float nx = viewport.x * 2 - 1, ny = viewport.y * 2 - 1;
    Vector3 eye;
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        eye = {nx * w, ny * h, -viewport.z};
    } else {
        // Half the view's height at distance 1. With a field of view of 60 it is tan(30°), about
        // 0.577, so the top edge at distance 10 lies 5.77 above the centre.
        float ty = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f), tx = ty * aspect();
        eye = {nx * tx * viewport.z, ny * ty * viewport.z, -viewport.z};
    }
    return worldToCameraMatrix().inverse().MultiplyPoint3x4(eye);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint({screen.x / pixelWidth(), screen.y / pixelHeight(), screen.z});
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    // Orthographic rays are parallel, so the direction is the camera's forward wherever the screen
    // point lies.
    if (orthographic) {
        auto* t = transform();
        return Ray(nearPoint, t ? t->forward() : Vector3::forward());
    }
    // A second point one unit deeper under the same pixel gives the direction; the z passed in by
    // the caller is ignored.
    Vector3 farPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1});
    return Ray(nearPoint, farPoint - nearPoint);
}

}  // namespace tidewind::engine
