#pragma once
#include <vector>

#include "engine/object/component.h"
#include "engine/object/object.h"
#include "engine/ui/pointer_events.h"

namespace tidewind::engine {

class Canvas;
class GameObject;
class Graphic;

struct RaycastResult {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    int sortingOrder = 0;
    int depth = 0;
};

// Finds the graphics of its canvas under a screen point.
class GraphicRaycaster : public Component {
public:
    // Hits of this canvas, topmost first.
    void Raycast(Vector2 screenPoint, std::vector<RaycastResult>& out) const;
    Canvas* canvas() const;
};

// Turns pointer input into widget events. While it is switched off (deactivated or
// disabled) no pointer reaches any widget.
class BaseInputModule : public Component {
public:
    virtual void ActivateModule() { _active = true; }
    virtual void DeactivateModule() { _active = false; }
    bool isModuleActive() const { return _active; }

private:
    bool _active = true;
};
class StandaloneInputModule : public BaseInputModule {};

class EventSystem : public Component {
public:
    int pixelDragThreshold = 10;

    // Dropped with its scene, an event system may never be disabled: it leaves no current behind.
    ~EventSystem() override;

    // The running event system, or none.
    static EventSystem* current();
    BaseInputModule* currentInputModule() const;
    // The object the last press selected, or none.
    GameObject* currentSelectedGameObject() const;
    // Selects an object as a press would (a field focused by Tab); the one selected before is
    // told it was deselected.
    void SetSelectedGameObject(GameObject* go);

    // Every running raycaster's hits, topmost first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
    // Over a graphic that hides the world's touches.
    bool IsPointerOverGameObject(Vector2 screenPoint) const;

    // Pointer input, from the window or a test.
    void PointerDown(Vector2 screenPoint, int pointerId = 0);
    void PointerMove(Vector2 screenPoint, int pointerId = 0);
    void PointerUp(Vector2 screenPoint, int pointerId = 0);
    void Tap(Vector2 screenPoint, int pointerId = 0) {
        PointerDown(screenPoint, pointerId);
        PointerUp(screenPoint, pointerId);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool InputAllowed() const;
    PointerEventData _pointer;
    bool _pressed = false;
    Handle<GameObject> _press, _drag, _selected;
};

// The object on the path from `start` up to the root that first has a handler of type H.
template <class H>
GameObject* FindEventHandler(GameObject* start);

}  // namespace tidewind::engine
