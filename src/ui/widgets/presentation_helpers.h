#pragma once
#include <string>

#include "engine/async/task.h"
#include "engine/object/component.h"
#include "engine/ui/animation_sampler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "ui/stateful/references.h"

// Components that templates and clips use through engine events; no game code calls them.
namespace tidewind {

// Lets code wait for the end of a clip whose last event calls OnComplete.
class AnimationCompletionHandler : public engine::Component, public engine::IAnimationEventReceiver {
public:
    AnimationCompletionHandler() = default;
    AnimationCompletionHandler(const AnimationCompletionHandler& o) : Component(o) {}

    void OnComplete() { _done.TrySetResult(); }
    // Completes once OnComplete has been called since the object was last enabled.
    engine::Task<> OnCompleteAsync() const { return _done.GetTask(); }
    void OnAnimationEvent(const engine::AnimationEvent& e) override;

protected:
    void OnEnable() override { _done = {}; }

private:
    engine::TaskCompletionSource<> _done;
};

// Lets a clip write a number into a text: the text it had at wake-up is the format, "{0}" the number.
class SetTextAnimation : public engine::Component, public engine::IAnimationEventReceiver {
public:
    Ref<engine::StyledText> Text;

    void SetTextInt(const engine::AnimationEvent& e);
    void OnAnimationEvent(const engine::AnimationEvent& e) override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

protected:
    void Awake() override;

private:
    engine::TextGraphic* Target() const;
    std::string _format;
};

// Bends its text along an arc of `Arc` degrees: up for a positive arc, down for a negative one.
class CurvedText : public engine::Component {
public:
    static constexpr float MinTextWidth = 0.001f;
    float Arc = 0;

    CurvedText() = default;
    CurvedText(const CurvedText& o) : Component(o), Arc(o.Arc) {}
    ~CurvedText() override;

    // The curve step on laid-out characters and their vertices.
    static void Curve(engine::TextInfo& info, float arcDegrees);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Unsubscribe();
    engine::Handle<engine::TextGraphic> _text;
    int _listener = 0;
};

// Opens the address of the text link under a tap.
class HyperLinkOpener : public engine::Component, public engine::IPointerClickHandler {
public:
    void OnPointerClick(engine::PointerEventData& e) override;
};

void RegisterPresentationHelperTypes();

}  // namespace tidewind
