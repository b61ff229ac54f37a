#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {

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
            return MatchScale(screen, referenceResolution,
                              wider ? std::max(matchWidthOrHeight, 1.0f) : matchWidthOrHeight);
        }
        case ScaleMode::ConstantPhysicalSize:
            // authored at 96 dots per inch
            return std::max(0.01f, scaleFactor) * (dpi > 0 ? dpi / 96 : 1);
        case ScaleMode::ConstantPixelSize:
        default:
            return std::max(0.01f, scaleFactor);
    }
}

namespace CanvasSpace {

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
    Vector2 size = screen / scale;
    if (rt->anchorMin() != Vector2{0.5f, 0.5f}) rt->SetAnchorMin({0.5f, 0.5f});
    if (rt->anchorMax() != Vector2{0.5f, 0.5f}) rt->SetAnchorMax({0.5f, 0.5f});
    if (rt->pivot() != Vector2{0.5f, 0.5f}) rt->SetPivot({0.5f, 0.5f});
    if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
    Vector3 centre{screen.x * 0.5f, screen.y * 0.5f, 0};
    if (!camera) {
        rt->SetPositionAndRotation(centre, Quaternion::identity());
        rt->SetLocalScale({scale, scale, 1});
        return;
    }
    float d = root.planeDistance;
    Vector3 middle = camera->ScreenToWorldPoint({centre.x, centre.y, d});
    float worldPerPixel = (camera->ScreenToWorldPoint({centre.x + 1, centre.y, d}) - middle).magnitude();
    rt->SetPositionAndRotation(middle, camera->transform()->rotation());
    float s = scale * worldPerPixel;
    rt->SetLocalScale({s, s, s});
}

Vector2 ToScreen(const Canvas& root, Vector3 world) {
    if (auto* camera = DrawingCamera(root)) {
        Vector3 p = camera->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    return {world.x, world.y};
}

Rect ScreenRect(const Canvas& root, const RectTransform& rect) {
    if (!DrawingCamera(root)) return rect.WorldRect();
    auto corners = rect.GetWorldCorners();
    Vector2 lo = ToScreen(root, corners[0]), hi = lo;
    for (int i = 1; i < 4; ++i) {
        Vector2 p = ToScreen(root, corners[i]);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vector3 WorldToCanvas(const Canvas& canvas, const Camera* camera, Vector3 world) {
    switch (canvas.renderMode) {
        case RenderMode::ScreenSpaceCamera: {
            if (!camera) return {};
            Vector3 s = camera->WorldToScreenPoint(world);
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
            return screen;
        case RenderMode::WorldSpace:
        default:
            return {};
    }
}

}  // namespace CanvasSpace
}  // namespace tidewind::engine
