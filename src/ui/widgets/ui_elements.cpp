/*
 * Implements small screen behaviours: an on/off switch, press-and-hold, a press fade, a click
 * forwarder and rectangle fitters, plus the registration that binds them to template fields. Input
 * arrives through pointer callbacks or a button's click, and animated changes run as tweens on
 * unscaled time. Callbacks that can run later hold their object by handle and do nothing once it
 * is gone. The two elements that follow an image or another rectangle recompute their size at
 * every update, while the safe-area one is applied once, a frame after Start.
 */
#include "ui/widgets/ui_elements.h"

#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/render/screen.h"
#include "engine/time/frame_loop.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_components.h"
#include "ui/stateful/stateful_templates.h"
#include "ui/stateful/stateful_view.h"
#include "ui/widgets/mirrored_image.h"
#include "ui/widgets/scroll_views.h"

namespace tidewind {
using engine::Vector2;

// Copies share no running motion and no listener.
ToggleElement::ToggleElement(const ToggleElement& o)
    : Component(o),
      Button(o.Button),
      MotionTarget(o.MotionTarget),
      Image(o.Image),
      Background(o.Background),
      StatusText(o.StatusText),
      DisabledItem(o.DisabledItem),
      ActiveSprite(o.ActiveSprite),
      PassiveSprite(o.PassiveSprite),
      ActiveBackgroundSprite(o.ActiveBackgroundSprite),
      PassiveBackgroundSprite(o.PassiveBackgroundSprite),
      ActivePosition(o.ActivePosition),
      PassivePosition(o.PassivePosition),
      Ease(o.Ease),
      Duration(o.Duration),
      _isActive(o._isActive) {}

ToggleElement::~ToggleElement() {
    _knob.Cancel();
}

void ToggleElement::Awake() {
    if (auto* b = Button.Get()) {
        engine::Handle<ToggleElement> self(this);
        // The click goes through Set, so a tap animates the knob and raises OnChange just as a
        // call from code does. The handle covers a button that outlives the toggle.
        b->onClick.AddListener([self] {
            if (auto* t = self.Get()) t->Set(!t->_isActive);
        });
    }
}

void ToggleElement::OnDestroy() {
    _knob.Cancel();
}

void ToggleElement::Initialize(bool isActive) {
    _isActive = isActive;
    // Initialize places the knob at once and raises no event, so a screen can show a stored value
    // without its listeners taking it for a change.
    Redraw(false);
}

void ToggleElement::Set(bool isActive) {
    _isActive = isActive;
    Redraw(true);
    // Listeners run last, so isActive() and the sprites already show the new state when they are
    // called. The event is raised even when the value equals the old one.
    OnChange.Invoke(isActive);
}

void ToggleElement::Redraw(bool withMotion) {
    if (auto* i = Image.Get()) i->sprite = _isActive ? ActiveSprite : PassiveSprite;
    if (auto* t = StatusText.Get()) t->text = _isActive ? "ON" : "OFF";
    if (auto* b = Background.Get()) b->sprite = _isActive ? ActiveBackgroundSprite : PassiveBackgroundSprite;
    // This object is the mark of the off state, so it is shown exactly when the toggle is
    // inactive.
    if (auto* d = DisabledItem.Get()) d->SetActive(!_isActive);
    auto* knob = MotionTarget.Get();
    if (!knob) return;
    Vector2 target = _isActive ? ActivePosition : PassivePosition;
    if (Vector2::Distance(knob->anchoredPosition(), target) <= 0.01f) return;
    // A motion still running would keep writing the position, over both a direct placement and a
    // new motion.
    _knob.Cancel();
    if (!withMotion) {
        knob->SetAnchoredPosition(target);
        return;
    }
    engine::Handle<engine::RectTransform> rt(knob);
    // The start is where the knob is now, not the opposite end, so a toggle reversed halfway turns
    // back without a jump.
    _knob = engine::Tween::Create(knob->anchoredPosition(), target, Duration)
                .WithEase(Ease)
                .WithClock(engine::TweenClock::Unscaled)
                .Bind([rt](const Vector2& p) {
                    if (auto* r = rt.Get()) r->SetAnchoredPosition(p);
                });
}

void ToggleElement::RemapReferences(const engine::ObjectRemap& remap) {
    // Each Ref field of the class is listed by hand; a new one must be added here to take part in
    // the remap.
    remap.Remap(Button), remap.Remap(MotionTarget), remap.Remap(Image), remap.Remap(Background);
    remap.Remap(StatusText), remap.Remap(DisabledItem);
}

PointerHoldElement::~PointerHoldElement() {
    // Code still waiting on OnReleaseAsync is completed when the element goes away during a press.
    Release();
}

engine::Task<> PointerHoldElement::OnReleaseAsync() const {
    // Before the first press there is nothing to wait for, so the task is already complete. After
    // a release, the finished press's task is returned until the next press begins.
    if (!_press) return engine::CompletedTask();
    return _press->GetTask();
}

void PointerHoldElement::OnPointerDown(engine::PointerEventData&) {
    // A second press without a release between them ends the first one, which completes its
    // waiters and stops its watch.
    Release();
    auto press = std::make_shared<engine::TaskCompletionSource<>>();
    _press = press;
    // The loop runs over a copy, so a listener that adds another one does not disturb it; the
    // added one is first called at the next press.
    for (auto& l : std::vector(_start)) l();
    // The watch: once now, then every frame until this press ends.
    engine::Handle<PointerHoldElement> self(this);
    // The watch holds its own press rather than reading _press, so a watch left from an earlier
    // press ends even when a new press has already begun.
    auto step = [self, press] {
        auto* h = self.Get();
        if (!h || press->IsDone()) return false;
        for (auto& l : std::vector(h->_update)) l();
        return true;
    };
    // If a start listener already ended the press, this first call returns false: no update
    // listener runs and nothing is queued.
    if (step()) engine::FrameLoop::Main().AddItem(engine::PlayerLoopTiming::Update, step);
}

void PointerHoldElement::Release() {
    // _press is kept after it completes, since isHeld and OnReleaseAsync read the finished state
    // from it. Further calls for the same press change nothing, so pointer-up and deselect may
    // both arrive.
    if (_press) _press->TrySetResult();
}
void PointerHoldElement::OnPointerUp(engine::PointerEventData&) {
    Release();
}
void PointerHoldElement::OnDeselect(engine::PointerEventData&) {
    Release();
}

CanvasAlphaTransitionElement::CanvasAlphaTransitionElement(const CanvasAlphaTransitionElement& o)
    : Component(o), CanvasGroup(o.CanvasGroup) {}

CanvasAlphaTransitionElement::~CanvasAlphaTransitionElement() {
    _motion.Cancel();
}

void CanvasAlphaTransitionElement::OnEnable() {
    // Disabling cancels the fade wherever it is, so the group could come back partly transparent
    // without this reset.
    if (auto* g = CanvasGroup.Get()) g->alpha = 1;
}

void CanvasAlphaTransitionElement::FadeTo(float alpha) {
    auto* g = CanvasGroup.Get();
    if (!g) return;
    _motion.Cancel();
    engine::Handle<engine::CanvasGroup> group(g);
    // The fade starts from the current alpha and takes 0.2 seconds whatever the distance, so a
    // release in the middle of a fade-out climbs from the value reached.
    _motion = engine::Tween::Create(g->alpha, alpha, 0.2f)
                  .WithClock(engine::TweenClock::Unscaled)
                  .Bind([group](float a) {
                      if (auto* cg = group.Get()) cg->alpha = a;
                  });
}

void CanvasAlphaTransitionElement::RemapReferences(const engine::ObjectRemap& remap) {
    remap.Remap(CanvasGroup);
}

void CloseElement::OnPointerClick(engine::PointerEventData&) {
    // The Close button's own click listeners are invoked, so closing logic stays on that button.
    // When no such button is found, the click does nothing.
    auto* view = GetComponentInParent<StatefulComponent>(true);
    if (auto* close = StatefulComponentExtensions::GetButton(view, ButtonRole::Close))
        close->onClick.Invoke();
}

void ImageAspectSizeFitterElement::Fit() {
    auto* image = TargetImage.Get();
    auto* own = dynamic_cast<engine::RectTransform*>(transform());
    if (!image || !own || !image->activeSprite() || !image->rectTransform()) return;
    Vector2 s = image->activeSprite()->size;
    // Both sizes are divisors: the height gives the sprite's aspect, and the aspect divides the
    // width below.
    if (s.x <= 0 || s.y <= 0) return;
    float a = s.x / s.y;
    engine::Rect r = image->rectTransform()->rect();
    if (r.height <= 0) return;
    // A sprite wider than the image's rectangle is limited by width: 200x100 in a 100x100
    // rectangle sets the height to 50. A 100x200 sprite there sets the width to 50. Just one axis
    // is written; the other keeps the size it had.
    if (a >= r.width / r.height)
        own->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, r.width / a);
    else
        own->SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal, a * r.height);
}

void ResizerElement::OnEnable() {
    if (!TargetRT) return;
    if (auto* own = dynamic_cast<engine::RectTransform*>(transform())) {
        // The size starts from zero at each enable, so one left from earlier use is not kept until
        // Resize runs in Update.
        own->SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal, 0);
        own->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, 0);
    }
}

void ResizerElement::Resize() {
    auto* target = TargetRT.Get();
    auto* own = dynamic_cast<engine::RectTransform*>(transform());
    if (!target || !own) return;
    // Padding is the total added per axis, not per side: a size delta of 300x80 with padding 20x10
    // gives 320x90.
    Vector2 size = target->sizeDelta() + Padding;
    own->SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal, size.x);
    own->SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, size.y);
}

engine::Rect SafeAreaElement::DeviceSafeArea() {
    return {0, 0, float(engine::Screen::width()), float(engine::Screen::height())};
}

void SafeAreaElement::Start() {
    engine::Rect area = DeviceSafeArea();
    // An area equal to the last one handled queues no work.
    if (area == _lastSafeArea) return;
    _lastSafeArea = area;
    // A frame later, once the canvas has its size for this screen.
    engine::Handle<SafeAreaElement> self(this);
    engine::FrameLoop::Main().AddItem(engine::PlayerLoopTiming::Update, [self, area] {
        if (auto* e = self.Get()) e->Apply(area);
        // Returning false ends the queued item after its single run.
        return false;
    });
}

void SafeAreaElement::Apply(engine::Rect a) {
    auto* rt = dynamic_cast<engine::RectTransform*>(transform());
    if (!rt) return;
    float w = float(engine::Screen::width()), h = float(engine::Screen::height());
    // A screen without size (headless) has all of it safe.
    if (w <= 0 || h <= 0) {
        w = h = 1;
        a = {0, 0, 1, 1};
    }
    engine::RectGeometry g = rt->geometry();
    // Anchors are fractions of the screen: for a full 1000x2000 area with both offsets at 0.05, y
    // runs from 0.05 to 0.95 and x from 0 to 1.
    g.anchorMin = {a.x / w, a.y / h + BannerAnchorMinOffset};
    g.anchorMax = {(a.x + a.width) / w, (a.y + a.height) / h - BannerAnchorMaxOffset};
    // With no size delta the rectangle spans exactly the distance between its anchors.
    g.sizeDelta = {};
    g.anchoredPosition = rt->anchoredPosition();
    rt->SetGeometry(g);
}

void RegisterWidgetTypes() {
    static bool done = false;
    // Repeated calls return here, so several start-up paths may call this without registering the
    // types twice.
    if (done) return;
    done = true;
    RegisterStatefulComponentTypes();
    RegisterEventScrollView();
    using engine::ComponentRegistry;
    ComponentRegistry::Register<ToggleElement>("ToggleElement")
        .Field("button", &ToggleElement::Button)
        .Field("motionTarget", &ToggleElement::MotionTarget)
        .Field("image", &ToggleElement::Image)
        .Field("background", &ToggleElement::Background)
        .Field("statusText", &ToggleElement::StatusText)
        .Field("disabledItem", &ToggleElement::DisabledItem)
        .Field("activePosition", &ToggleElement::ActivePosition)
        .Field("passivePosition", &ToggleElement::PassivePosition)
        .Field("ease", &ToggleElement::Ease)
        .Field("duration", &ToggleElement::Duration)
        .Reader([](ToggleElement& t, const nlohmann::json& j, engine::TemplateReader&) {
            // Sprites are read by hand through ReadSpriteField. A key absent from the template
            // leaves the sprite as it was.
            auto sprite = [&](const char* key, engine::SpritePtr& out) {
                if (auto it = j.find(key); it != j.end()) out = engine::ReadSpriteField(*it);
            };
            sprite("activeSprite", t.ActiveSprite);
            sprite("passiveSprite", t.PassiveSprite);
            sprite("activeBackgroundSprite", t.ActiveBackgroundSprite);
            sprite("passiveBackgroundSprite", t.PassiveBackgroundSprite);
        });
    ComponentRegistry::Register<PointerHoldElement>("PointerHoldElement");
    ComponentRegistry::Register<CanvasAlphaTransitionElement>("CanvasAlphaTransitionElement")
        .Field("canvasGroup", &CanvasAlphaTransitionElement::CanvasGroup);
    ComponentRegistry::Register<CloseElement>("CloseElement");
    ComponentRegistry::Register<ImageAspectSizeFitterElement>("ImageAspectSizeFitterElement")
        .Field("targetImage", &ImageAspectSizeFitterElement::TargetImage);
    ComponentRegistry::Register<ResizerElement>("ResizerElement")
        .Field("targetRT", &ResizerElement::TargetRT)
        .Field("padding", &ResizerElement::Padding);
    ComponentRegistry::Register<SafeAreaElement>("SafeAreaElement")
        .Field("bannerAnchorMinOffset", &SafeAreaElement::BannerAnchorMinOffset)
        .Field("bannerAnchorMaxOffset", &SafeAreaElement::BannerAnchorMaxOffset);
    ComponentRegistry::Register<MirroredImage>("MirroredImage")
        .Field("color", &engine::Graphic::color)
        .Field("raycastTarget", &engine::Graphic::raycastTarget)
        .Field("preserveAspect", &engine::Image::preserveAspect)
        .Field("fillCenter", &engine::Image::fillCenter)
        .Field("pixelsPerUnitMultiplier", &engine::Image::pixelsPerUnitMultiplier)
        .Reader([](MirroredImage& m, const nlohmann::json& j, engine::TemplateReader&) {
            if (auto it = j.find("sprite"); it != j.end()) m.sprite = engine::ReadSpriteField(*it);
            // Unlike the sprite, absent mirror and slicing flags are not skipped: they are set to
            // false.
            m.SetMirrorMode(j.value("mirrorHorizontally", false), j.value("mirrorVertically", false));
            m.SetUseSlicing(j.value("useSlicing", false));
        });
    // The clickable area is not a template field; it is set in code through SetClickableArea, and
    // until then the blocker takes every hit.
    ComponentRegistry::Register<RaycastBlockerImage>("RaycastBlockerImage")
        .Field("color", &engine::Graphic::color)
        .Field("raycastTarget", &engine::Graphic::raycastTarget);
}

}  // namespace tidewind
