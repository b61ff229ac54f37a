/*
 * Works out the scale and pose of a screen-space root canvas and converts points between world,
 * canvas and screen. PlaceOnScreen takes the scale from ScaleFactorFor and writes size, position,
 * rotation and scale into the canvas's rect transform. The screen rectangles are computed from the
 * transforms as they stand, so after a change of screen or camera the canvas has to be placed
 * before they are asked for. DrawingCamera decides for both placing and mapping whether a camera
 * is involved.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen_mapping.h"

namespace tidewind::engine {

// Sides of zero or less give 1, which keeps the logarithms finite. For a 2160 by 1920 screen and a
// 1080 by 1920 reference the logarithms are 1 and 0: a match of 0 gives 2, a match of 1 gives 1,
// and 0.5 gives about 1.41.
float MatchScale(Vector2 screen, Vector2 reference, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float m = Mathf::Clamp01(match);
    float logW = std::log2(screen.x / reference.x), logH = std::log2(screen.y / reference.y);
    return std::exp2(logW + (logH - logW) * m);
}

float CanvasScaler::ScaleFactorFor(Vector2 screen, float dpi) const {
    switch (uiScaleMode) {
        case ScaleMode::ScaleWithScreenSize: {
            // A screen wider than the reference's shape keeps the layout's whole height: a
            // portrait layout then spreads sideways instead of losing its top and bottom.
            bool wider = referenceResolution.y > 0 && screen.y > 0 &&
                         screen.x / screen.y > referenceResolution.x / referenceResolution.y;
            // A 1920 by 1080 screen with a 1080 by 1920 reference has a ratio of 1.78 against
            // 0.56, so the match rises to 1 and the scale is 1080 / 1920 = 0.5625.
            return MatchScale(screen, referenceResolution,
                              wider ? std::max(matchWidthOrHeight, 1.0f) : matchWidthOrHeight);
        }
        case ScaleMode::ConstantPhysicalSize:
            // authored at 96 dots per inch
            return std::max(0.01f, scaleFactor) * (dpi > 0 ? dpi / 96 : 1);
        case ScaleMode::ConstantPixelSize:
        default:
            // The floor keeps the scale above zero, because PlaceOnScreen divides by it.
            return std::max(0.01f, scaleFactor);
    }
}

namespace CanvasSpace {

// Null also covers a camera canvas whose camera is unset or not running; such a canvas is then
// placed and mapped like an overlay.
Camera* DrawingCamera(const Canvas& root) {
    if (root.renderMode != RenderMode::ScreenSpaceCamera) return nullptr;
    auto* camera = root.worldCamera.Get();
    return camera && camera->isActiveAndEnabled() ? camera : nullptr;
}

void PlaceOnScreen(Canvas& root) {
    if (root.renderMode == RenderMode::WorldSpace || !root.isRootCanvas()) return;
    auto* rt = root.rectTransform();
    auto* scaler = root.GetComponent<CanvasScaler>();
    auto* camera = DrawingCamera(root);
    // A bare overlay keeps the size it was given; a scaler or a camera lays it over the screen.
    if (!rt || (!scaler && !camera)) return;
    Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    float scale = scaler ? scaler->ScaleFactorFor(screen, Screen::dpi()) : 1;
    // The size is in canvas units: a 1080 by 1920 screen at a scale of 0.5 needs 2160 by 3840
    // units to be covered.
    Vector2 size = screen / scale;
    // With both anchors on one point the size delta is the whole size, and with a central pivot
    // the position is the canvas's middle, which is what the placing below passes in.
    if (rt->anchorMin() != Vector2{0.5f, 0.5f}) rt->SetAnchorMin({0.5f, 0.5f});
    if (rt->anchorMax() != Vector2{0.5f, 0.5f}) rt->SetAnchorMax({0.5f, 0.5f});
    if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
    if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
    Vector3 centre{screen.x * 0.5f, screen.y * 0.5f, 0};
    // Placing marks every pose in the tree stale: done only when the canvas really moved.
    auto place = [rt](Vector3 position, Quaternion rotation, Vector3 scale) {
        constexpr float kEpsilon = 1e-5f;
        const Quaternion now = rt->rotation();
        // The absolute dot product of two unit quaternions is 1 when they are the same rotation,
        // also when their signs are opposite, so `turn` is then 0.
        const float turn =
            1 - std::abs(now.x * rotation.x + now.y * rotation.y + now.z * rotation.z + now.w * rotation.w);
        if ((rt->position() - position).sqrMagnitude() > kEpsilon * kEpsilon || turn > kEpsilon)
            rt->SetPositionAndRotation(position, rotation);
        if (rt->localScale() != scale) rt->SetLocalScale(scale);
    };
    if (!camera) {
        place(centre, Quaternion::identity(), {scale, scale, 1});
        return;
    }
    float d = root.planeDistance;
    Vector3 middle = camera->ScreenToWorldPoint({centre.x, centre.y, d});
    // The world distance between two neighbouring pixels on the canvas plane. If it is 0.01 and
    // the scale is 2, a canvas unit becomes 0.02 world units and still covers two pixels.
    float worldPerPixel = (camera->ScreenToWorldPoint({centre.x + 1, centre.y, d}) - middle).magnitude();
    float s = scale * worldPerPixel;
    place(middle, camera->transform()->rotation(), {s, s, s});
}

// The camera's matrices and pixel size are read once here, so a mapping serves many points but
// must be built again after the camera moves or resizes.
ScreenMapping::ScreenMapping(const Canvas& root) {
    if (auto* camera = DrawingCamera(root)) {
        _camera = true;
        _view = camera->worldToCameraMatrix();
        _projection = camera->projectionMatrix();
        _width = static_cast<float>(camera->pixelWidth());
        _height = static_cast<float>(camera->pixelHeight());
    }
}

Vector2 ScreenMapping::ToScreen(Vector3 world) const {
    // Without a camera the tree's world units are already pixels.
    if (!_camera) return {world.x, world.y};
    // as the camera's own world-to-screen point
    Vector3 eye = _view.MultiplyPoint3x4(world);
    Vector4 clip = _projection * Vector4{eye.x, eye.y, eye.z, 1};
    // Keeps the division below defined for a point whose w is 0.
    float w = clip.w != 0 ? clip.w : 1e-6f;
    // Takes -1 to 1 onto 0 to the full size: 0 on a width of 1080 lands at 540.
    return {(clip.x / w + 1) * 0.5f * _width, (clip.y / w + 1) * 0.5f * _height};
}

Rect ScreenMapping::ScreenRect(const RectTransform& rect) const {
    if (!_camera) return rect.WorldRect();
    auto corners = rect.GetWorldCorners();
    // Seen through a camera, a turned rectangle's corners can land in any order, so the bounds
    // grow from the first corner over the other three.
    Vector2 lo = ToScreen(corners[0]), hi = lo;
    for (int i = 1; i < 4; ++i) {
        Vector2 p = ToScreen(corners[i]);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vector2 ToScreen(const Canvas& root, Vector3 world) {
    return ScreenMapping(root).ToScreen(world);
}

Rect ScreenRect(const Canvas& root, const RectTransform& rect) {
    return ScreenMapping(root).ScreenRect(rect);
}

// A zero vector is the answer for a world canvas or a missing camera, and callers cannot tell it
// from a real position at the origin.
Vector3 WorldToCanvas(const Canvas& canvas, const Camera* camera, Vector3 world) {
    switch (canvas.renderMode) {
        case RenderMode::ScreenSpaceCamera: {
            if (!camera) return {};
            Vector3 s = camera->WorldToScreenPoint(world);
            // Swaps the point's own depth for the canvas plane's: a point 30 in front of the
            // camera moves to a plane distance of 100 at the same pixel.
            s.z = canvas.planeDistance;
            return camera->ScreenToWorldPoint(s);
        }
        case RenderMode::ScreenSpaceOverlay:
            return camera ? camera->WorldToScreenPoint(world) : Vector3{};
        case RenderMode::WorldSpace:
        default:
            return {};
    }
}

Vector3 ScreenToCanvas(const Canvas& canvas, const Camera* camera, Vector3 screen) {
    switch (canvas.renderMode) {
        case RenderMode::ScreenSpaceCamera:
            if (!camera) return {};
            screen.z = canvas.planeDistance;
            return camera->ScreenToWorldPoint(screen);
        case RenderMode::ScreenSpaceOverlay:
            // Overlay positions are pixels, so the point goes back unchanged, z included, and no
            // camera is needed.
            return screen;
        case RenderMode::WorldSpace:
        default:
            return {};
    }
}

}  // namespace CanvasSpace
}  // namespace tidewind::engine
