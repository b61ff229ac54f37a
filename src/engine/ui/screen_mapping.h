#pragma once
#include "engine/math/math.h"
#include "engine/render/matrix4x4.h"

namespace tidewind::engine {

class Canvas;
class RectTransform;

namespace CanvasSpace {
// A root canvas's way onto the screen, worked out once: walking a tree projects every corner
// of it through the same camera, and the camera's matrices cost an inverse each.
class ScreenMapping {
public:
    explicit ScreenMapping(const Canvas& root);
    // As CanvasSpace::ToScreen and CanvasSpace::ScreenRect.
    Vector2 ToScreen(Vector3 world) const;
    Rect ScreenRect(const RectTransform& rect) const;

private:
    bool _camera = false;
    Matrix4x4 _view, _projection;
    float _width = 0, _height = 0;
};
}  // namespace CanvasSpace

}  // namespace tidewind::engine
