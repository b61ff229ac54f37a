/*
 * Defines the data of a pointer event and one small interface for each kind of event, so a
 * component inherits just those it wants to answer.
 */
#pragma once
#include "engine/math/math.h"

namespace tidewind::engine {

class GameObject;

// Handlers receive this by non-const reference, so what one writes can be seen by whoever holds
// the same object. The object pointers are plain, non-owning and null by default.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position;
    Vector2 pressPosition;
    Vector2 delta;
    GameObject* pointerEnter = nullptr;  // the topmost object hit
    GameObject* pointerPress = nullptr;  // the handler that took the press
    bool dragging = false;
};

// Components take part in pointer handling by implementing these.
struct IPointerDownHandler {
    // The virtual destructors let a component be destroyed correctly through a pointer to any of
    // these interfaces.
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(PointerEventData& e) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

}  // namespace tidewind::engine
