#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/object/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_event.h"
#include "ui/stateful/references.h"

namespace tidewind::engine {
class Button;
class CanvasGroup;
class RectTransform;
}  // namespace tidewind::engine

namespace tidewind {

// The on/off switch of the settings screens: sprites, an ON/OFF text and a sliding knob.
class ToggleElement : public engine::Component {
public:
    Ref<engine::Button> Button;
    Ref<engine::RectTransform> MotionTarget;
    Ref<engine::Image> Image;
    Ref<engine::Image> Background;
    Ref<engine::StyledText> StatusText;
    Ref<engine::GameObject> DisabledItem;
    engine::SpritePtr ActiveSprite, PassiveSprite, ActiveBackgroundSprite, PassiveBackgroundSprite;
    engine::Vector2 ActivePosition, PassivePosition;
    engine::Ease Ease = engine::Ease::InOutBack;
    float Duration = 0.4f;
    engine::UiEvent<bool> OnChange;

    ToggleElement() = default;
    ToggleElement(const ToggleElement& o);
    ~ToggleElement() override;

    // The state without motion and without the event.
    void Initialize(bool isActive);
    // The state with motion, then the event.
    void Set(bool isActive);
    void AddSubscribe(std::function<void(bool)> listener) { OnChange.AddListener(std::move(listener)); }
    bool isActive() const { return _isActive; }
    void RemapReferences(const engine::ObjectRemap& remap) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Redraw(bool withMotion);
    bool _isActive = false;
    engine::MotionHandle _knob;
};

// Press-and-hold: start listeners at the press, update listeners every frame while held.
class PointerHoldElement : public engine::Component,
                           public engine::IPointerDownHandler,
                           public engine::IPointerUpHandler,
                           public engine::IDeselectHandler {
public:
    PointerHoldElement() = default;
    PointerHoldElement(const PointerHoldElement&) : Component() {}
    ~PointerHoldElement() override;

    void AddStartListener(std::function<void()> l) { _start.push_back(std::move(l)); }
    void AddUpdateListener(std::function<void()> l) { _update.push_back(std::move(l)); }
    // Completes when the current press ends; valid once a press has begun.
    engine::Task<> OnReleaseAsync() const;
    bool isHeld() const { return _press && !_press->IsDone(); }

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnDeselect(engine::PointerEventData& e) override;

private:
    void Release();
    std::shared_ptr<engine::TaskCompletionSource<>> _press;
    std::vector<std::function<void()>> _start, _update;
};

// Fades its canvas group out while pressed and back in on release.
class CanvasAlphaTransitionElement : public engine::Component,
                                     public engine::IPointerDownHandler,
                                     public engine::IPointerUpHandler {
public:
    Ref<engine::CanvasGroup> CanvasGroup;
    CanvasAlphaTransitionElement() = default;
    CanvasAlphaTransitionElement(const CanvasAlphaTransitionElement& o);
    ~CanvasAlphaTransitionElement() override;
    void OnPointerDown(engine::PointerEventData&) override { FadeTo(0); }
    void OnPointerUp(engine::PointerEventData&) override { FadeTo(1); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

protected:
    void OnEnable() override;
    void OnDisable() override { _motion.Cancel(); }
    void OnDestroy() override { _motion.Cancel(); }

private:
    void FadeTo(float alpha);
    engine::MotionHandle _motion;
};

// Clicking it is clicking the nearest view's Close button.
class CloseElement : public engine::Component, public engine::IPointerClickHandler {
public:
    void OnPointerClick(engine::PointerEventData& e) override;
};

// Keeps its rectangle at the aspect of the target image's sprite inside the image's size.
class ImageAspectSizeFitterElement : public engine::Component {
public:
    Ref<engine::Image> TargetImage;
    void Fit();
    void RemapReferences(const engine::ObjectRemap& remap) override { remap.Remap(TargetImage); }

protected:
    void Update() override { Fit(); }
};

// Keeps its size at another rectangle's size delta plus padding.
class ResizerElement : public engine::Component {
public:
    Ref<engine::RectTransform> TargetRT;
    engine::Vector2 Padding;
    void Resize();
    void RemapReferences(const engine::ObjectRemap& remap) override { remap.Remap(TargetRT); }

protected:
    void OnEnable() override;
    void Update() override { Resize(); }
};

// Fits its rectangle to the device's safe area, less the banner offsets (fractions of the
// screen height). Our platforms have no cut-outs: the safe area is the whole screen.
class SafeAreaElement : public engine::Component {
public:
    float BannerAnchorMinOffset = 0;
    float BannerAnchorMaxOffset = 0;
    static engine::Rect DeviceSafeArea();

protected:
    void Start() override;

private:
    void Apply(engine::Rect area);
    engine::Rect _lastSafeArea{};
};

// The full-screen input blocker: everything is hit except an optional clickable area.
class RaycastBlockerImage : public engine::Image {
public:
    void SetClickableArea(engine::Rect area) { _area = area; }
    void ResetClickableArea() { _area.reset(); }
    const std::optional<engine::Rect>& clickableArea() const { return _area; }
    bool Raycast(engine::Vector2 screenPoint) const override {
        return !_area || !_area->Contains(screenPoint);
    }
    // It shuts the screens; the board's touches have their own restriction.
    bool HidesWorldTouches() const override { return false; }

private:
    std::optional<engine::Rect> _area;
};

// Makes the widgets known to templates.
void RegisterWidgetTypes();

}  // namespace tidewind
