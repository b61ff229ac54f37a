#pragma once
#include <map>

#include "engine/object/component.h"
#include "engine/object/object.h"
#include "engine/tween/tween.h"
#include "engine/ui/pointer_events.h"

namespace tidewind {
namespace engine {
class RectTransform;
}

// The scroll lists of the event screens and the home's areas page.

// A vertical scroll of one content rectangle inside the object's rectangle: dragging moves the
// content, held so the content always covers the view.
class EventScrollView : public engine::Component,
                        public engine::IBeginDragHandler,
                        public engine::IDragHandler {
public:
    engine::Handle<engine::RectTransform> content;

    void OnBeginDrag(engine::PointerEventData&) override {}
    void OnDrag(engine::PointerEventData& e) override;

    float ViewHeight() const;
    float ContentHeight() const;
    // The content's offset, from 0 (its bottom at the view's bottom) down to view - content.
    float MinOffset() const;
    float Offset() const;
    void SetOffset(float offset);
    // 0 at the bottom, 1 at the top.
    float VerticalNormalizedPosition() const;

protected:
    // A finger's move in screen pixels as a move of the content, so the content keeps under it.
    float DragUnits(float pixels) const;
};

void RegisterEventScrollView();

}  // namespace tidewind

namespace tidewind {

class StatefulComponent;

// Where a recycling list gets its rows.
class IRecyclingListSource {
public:
    virtual ~IRecyclingListSource() = default;
    virtual engine::GameObject* GetObject(int index) = 0;
    virtual void ReturnObject(engine::Transform* item) = 0;
    virtual void ProvideData(engine::Transform* item, int index) = 0;
};

// A vertical list of rows of one height that keeps only the rows in view: rows scrolled out are
// given back to the source and rows scrolled in are asked for, index 0 at the top.
class EventRecyclingList : public EventScrollView {
public:
    float ItemHeight = 200;

    void Initialize(IRecyclingListSource* source, int totalCount);
    // Puts the row at the top of the view and fills what shows.
    void RefillCells(int startIndex);
    // Gives every row in view its data again.
    void RefreshCells();
    // Brings the row to the middle of the view over the seconds (unscaled time).
    engine::MotionHandle ScrollToCenter(int index, float seconds);
    void Update() override;
    void OnDrag(engine::PointerEventData& e) override;
    float Scrolled() const;
    void SetScrolled(float scrolled);
    int TotalCount() const { return _total; }
    // Rows in view, by index.
    const std::map<int, engine::Handle<engine::Transform>>& Cells() const { return _cells; }

private:
    void Sync();
    IRecyclingListSource* _source = nullptr;
    int _total = 0;
    std::map<int, engine::Handle<engine::Transform>> _cells;
};

}  // namespace tidewind
