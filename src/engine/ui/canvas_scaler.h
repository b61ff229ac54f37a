#pragma once
#include "engine/math/math.h"
#include "engine/object/component.h"

namespace tidewind::engine {

class Camera;
class Canvas;
class RectTransform;

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };

// How many screen pixels one unit of a root canvas covers. With a reference
// resolution the layout is authored once and scaled to any screen.
class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1;
    Vector2 referenceResolution{1080, 1920};
    // 0 matches the width, 1 the height, between them a blend of the two.
    float matchWidthOrHeight = 0.5f;

    float ScaleFactorFor(Vector2 screen, float dpi) const;
};

// Blends the width and height ratios logarithmically, so halving one side and
// doubling the other gives 1 at a match of 0.5.
float MatchScale(Vector2 screen, Vector2 reference, float match);

// Where a canvas tree meets the screen.
namespace CanvasSpace {
// Lays a screen-space root canvas over the whole screen: its size from the scaler,
// and for the camera mode its plane in front of the camera. World canvases are left alone.
void PlaceOnScreen(Canvas& root);
// The camera a screen-space camera canvas draws through; none for the other modes.
Camera* DrawingCamera(const Canvas& root);
// Where a point of the tree lands on the screen, in pixels (screen-space canvases).
Vector2 ToScreen(const Canvas& root, Vector3 world);
// The screen rectangle around a node's corners, what the raycaster tests.
Rect ScreenRect(const Canvas& root, const RectTransform& rect);

// A world point as a position on the canvas, for placing an object over it.
Vector3 WorldToCanvas(const Canvas& canvas, const Camera* camera, Vector3 world);
// A screen point as a position on the canvas.
Vector3 ScreenToCanvas(const Canvas& canvas, const Camera* camera, Vector3 screen);
}  // namespace CanvasSpace

}  // namespace tidewind::engine
