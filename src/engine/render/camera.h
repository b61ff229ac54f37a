#pragma once
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/render/matrix4x4.h"
#include "engine/render/ray.h"

namespace tidewind::engine {

namespace detail {
template <class T>
class InstanceList;
}

enum class CameraClearFlags { SolidColor = 2, Depth = 3, Nothing = 4 };

// The view into the scene. Perspective unless orthographic; the cameras with
// the greatest depth draw last. Screen points are in pixels from the lower-left
// corner of the screen, with z the distance in world units in front of the camera.
class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;
    float depth = 0;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    // Layers drawn: bit n for layer n.
    int cullingMask = -1;

    Camera();
    Camera(const Camera& other);
    ~Camera() override;

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // World to eye space: right-handed, looking down -z.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // From the near plane through the screen point.
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ScreenPointToRay(Vector2 screen) const { return ScreenPointToRay(Vector3{screen.x, screen.y, 0}); }
    // Viewport: 0..1 across the screen.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;

    bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask & (1 << layer)) != 0; }

    // Every camera that exists, running or not.
    static const std::vector<Camera*>& All();

private:
    friend class detail::InstanceList<Camera>;
    size_t _registryIndex = 0;
};

}  // namespace tidewind::engine
