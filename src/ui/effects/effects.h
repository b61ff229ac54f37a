#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_assets.h"

namespace tidewind::engine {
class Camera;
}

// Small self-running components of screen templates: each runs from its own object's
// frame steps while that object is active, outside the screens' driven steps.
namespace tidewind {

class HapticModule;
class AudioModule;

class EffectBase : public engine::Component {
public:
    bool UnscaledTime = false;
    // Real time and frame time when UnscaledTime is set, else the game's.
    float GetEffectTime() const;
    float GetEffectDeltaTime() const;
};

// An effect that moves its rectangle around the anchored position it woke with.
class AnchoredEffect : public EffectBase {
protected:
    void Awake() override;
    engine::Handle<engine::RectTransform> _rect;
    engine::Vector2 _rest;
};

// Bobs along its right (or up) direction.
class ArrowEffect : public AnchoredEffect {
public:
    float Frequency = 1, Amplitude = 10;
    bool Right = false;

protected:
    void Update() override;
};

// Shrinks while pressed, pushes its children down and clicks with sound and haptics.
class ButtonClickEffect : public EffectBase,
                          public engine::IPointerDownHandler,
                          public engine::IPointerUpHandler,
                          public engine::IPointerClickHandler,
                          public engine::IDeselectHandler {
public:
    bool DisableScaleEffect = false;
    float ChildMoveOffset = 0;

    ButtonClickEffect() = default;
    ButtonClickEffect(const ButtonClickEffect& o);
    ~ButtonClickEffect() override;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnDeselect(engine::PointerEventData& e) override;

    bool isDown() const { return _down; }
    engine::Vector3 mainScale() const { return _mainScale; }
    // The modules every instance shares, resolved at the first click of the run.
    static void ResetShared();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Press();
    void Release();
    void Click();
    void MoveChildren(float dy);

    engine::Handle<engine::Button> _button;
    engine::MotionHandle _scale;
    engine::Vector3 _mainScale{1, 1, 1};
    bool _down = false;
    std::vector<engine::Handle<engine::RectTransform>> _children;
};

// Scales with the camera's orthographic size.
class CameraScalerEffect : public EffectBase {
public:
    float MainOrthographicSize = 5;
    static void ResetShared();

protected:
    void Start() override;
    void LateUpdate() override;
};

// Faces along the camera's forward direction, turned by Offset (Euler degrees).
class LookAtCameraEffect : public EffectBase {
public:
    engine::Vector3 Offset;

protected:
    void Start() override;
    void LateUpdate() override;
};

// Circles around its rest position.
class MagnifyingGlassEffect : public AnchoredEffect {
public:
    float Frequency = 1, Amplitude = 10;

protected:
    void Update() override;
};

// Spins about its own forward axis, Speed degrees a second.
class RotateEffect : public EffectBase {
public:
    float Speed = 90;

protected:
    void Update() override;
};

// Pulses around its rest scale.
class ScaleEffect : public EffectBase {
public:
    float Frequency = 1, Amplitude = 0.1f;
    void UpdateOriginalScale(engine::Vector3 scale) { _rest = scale; }
    engine::Vector3 originalScale() const { return _rest; }

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Vector3 _rest{1, 1, 1};
};

// Types in the text its object had the first time it was enabled, each time it is enabled.
class SpeechTextEffect : public EffectBase {
public:
    SpeechTextEffect() = default;
    SpeechTextEffect(const SpeechTextEffect& o) : EffectBase(o) {}
    ~SpeechTextEffect() override;

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    bool _taken = false;
    engine::Handle<engine::Component> _text;
    std::string _first;
    engine::MotionHandle _typing;
};

// Shows its sprites one after another, Speed seconds each, round and round.
class SpriteAnimationEffect : public EffectBase {
public:
    std::vector<engine::SpritePtr> Sprites;
    float Speed = 0.1f;
    int index() const { return _index; }

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Handle<engine::Image> _image;
    int _index = 0;
    float _next = 0;
};

// The text of a legacy or styled text component; none for anything else.
std::string* TextOf(engine::Component* component);
// The first `count` characters (code points) of a text, never cutting a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, int count);
// At most `maxBytes` of the text, never cutting a UTF-8 sequence.
std::string_view Utf8Truncate(std::string_view text, size_t maxBytes);
// The text's length in UTF-16 units, the unit the typing time is counted in.
int Utf16Length(std::string_view text);

void RegisterEffectTypes();

}  // namespace tidewind
