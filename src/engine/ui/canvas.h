#pragma once
#include <optional>
#include <vector>

#include "engine/object/component.h"
#include "engine/object/object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas_math.h"

namespace tidewind::engine {

class GameObject;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// The root of a UI tree (or a nested canvas that sorts on its own).
class Canvas : public Component {
public:
    Canvas();
    Canvas(const Canvas& other);
    ~Canvas() override;

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    bool overrideSorting = false;
    int sortingOrder = 0;
    // Screen space with a camera: the canvas lies on a plane this far in front of the
    // camera and is drawn through it; without a camera it draws as an overlay.
    Handle<Camera> worldCamera;
    float planeDistance = 100;

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The order this canvas draws and receives rays in: its own when it is a root or
    // overrides sorting, else its parent canvas's.
    int EffectiveSortingOrder() const;
    RectTransform* rectTransform() const;

    // The root canvases of the loaded scenes in hierarchy order (depth first, roots in scene
    // order), running or not; worked out again only after the hierarchy changed, so drawing
    // never walks every object.
    static const std::vector<Canvas*>& RootCanvasesInOrder();
};

// Fades and locks a subtree: alpha multiplies down the tree, interactable and raycast
// blocking must hold on every group up to one that ignores its parents.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    CanvasGroupValues values() const { return {alpha, interactable, blocksRaycasts, ignoreParentGroups}; }
    // What the enabled groups on the object and its parents make of it.
    static CanvasGroupEffect EffectOn(const GameObject* object);
};

// Clips every graphic at and below its object to its rectangle: what lies outside is neither
// drawn nor hit by rays. Masks inside masks clip to where they overlap.
class RectMask2D : public Component {
public:
    RectTransform* rectTransform() const;
    // The screen rectangle (pixels from the lower left) that the running masks on the object
    // and its parents up to the root canvas leave; none when no mask is over it. World canvases
    // are not clipped.
    static std::optional<Rect> ClipOn(const Canvas& root, const GameObject* object);
};

}  // namespace tidewind::engine
