/*
 * Runs small visual effects on screen objects: oscillating motion, camera following, button press
 * feedback, typed text and sprite frames. The oscillating ones recompute their pose from the clock
 * and a rest value taken in Awake, so errors do not build up, while the press and typing
 * animations are tweens whose handles the component cancels when it goes away. The camera and the
 * haptic and audio modules are looked up on demand in the bootstrap scope and cached in one struct
 * for all instances until a ResetShared call clears them. The registration at the end exposes the
 * effects and their settings to templates by name.
 */
#include "ui/effects/effects.h"

#include <cmath>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/data_containers/core_data_assets.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/ui_components.h"
#include "services/audio/audio_module.h"
#include "services/haptics/haptic_module.h"

namespace tidewind {
namespace {

using engine::Vector2;
using engine::Vector3;

// Looked up once a run and shared by every instance.
struct Shared {
    // The cache shares ownership of both modules, so it holds them until
    // ButtonClickEffect::ResetShared lets go.
    std::shared_ptr<HapticModule> haptics;
    std::shared_ptr<AudioModule> audio;
    // Separate from the pointers so that "looked up and not there" differs from "not looked up
    // yet"; a module the container lacks is not searched for at every click.
    bool modulesResolved = false;
    engine::Handle<engine::Camera> camera;
    bool cameraResolved = false;
};
Shared& Common() {
    static Shared s;
    return s;
}

// Null while no bootstrap scope can be found, so callers must check and may try again later.
engine::IObjectResolver* Root() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    return scope ? scope->Container() : nullptr;
}

engine::Camera* SharedCamera() {
    auto& s = Common();
    if (!s.cameraResolved) {
        if (auto* root = Root()) {
            // Set only once a root exists. Calls made before that retry, whereas a root without a
            // camera settles the answer as null until the cache is reset.
            s.cameraResolved = true;
            if (auto cam = root->TryResolve<engine::Camera>())
                s.camera = engine::Handle<engine::Camera>(cam.get());
        }
    }
    return s.camera.Get();
}

engine::RectTransform* RectOf(engine::Component* c) {
    return dynamic_cast<engine::RectTransform*>(c->transform());
}

}  // namespace

float EffectBase::GetEffectTime() const {
    return UnscaledTime ? engine::Time::unscaledTime() : engine::Time::time();
}

float EffectBase::GetEffectDeltaTime() const {
    return UnscaledTime ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
}

void AnchoredEffect::Awake() {
    // Without a RectTransform the handle stays empty, and the Update of each derived effect then
    // returns at once.
    if (auto* rt = RectOf(this)) {
        _rect = engine::Handle<engine::RectTransform>(rt);
        _rest = rt->anchoredPosition();
    }
}

void ArrowEffect::Update() {
    auto* rt = _rect.Get();
    if (!rt) return;
    // The arrow's own axis, so a rotated arrow moves the way it points; only x and y are used.
    Vector3 d = Right ? rt->right() : rt->up();
    // Cosine starts at the far end: with amplitude 10 and frequency 1 the offset is 10 at time 0
    // and -10 about 3.14 seconds later. Frequency is thus in radians per second.
    float offset = Amplitude * std::cos(GetEffectTime() * Frequency);
    rt->SetAnchoredPosition(_rest + Vector2{d.x, d.y} * offset);
}

// ---- ButtonClickEffect

ButtonClickEffect::ButtonClickEffect(const ButtonClickEffect& o)
    : EffectBase(o), DisableScaleEffect(o.DisableScaleEffect), ChildMoveOffset(o.ChildMoveOffset) {}

ButtonClickEffect::~ButtonClickEffect() {
    _scale.Cancel();
}

// Makes the next accepted click resolve the modules again. The cached camera is left alone;
// CameraScalerEffect::ResetShared clears that.
void ButtonClickEffect::ResetShared() {
    Common().haptics.reset();
    Common().audio.reset();
    Common().modulesResolved = false;
}

void ButtonClickEffect::Awake() {
    // Press and Release both aim at values derived from this scale, not from the current one, so
    // interrupted tweens cannot make the button drift in size. The copy constructor leaves it out,
    // so a copy measures its own transform here.
    _mainScale = transform()->localScale();
}

void ButtonClickEffect::Start() {
    _button = engine::Handle<engine::Button>(gameObject()->GetComponent<engine::Button>());
    std::vector<engine::RectTransform*> rects;
    gameObject()->GetComponentsInChildren(false, rects);
    // Keeps the list free of duplicates if Start runs again; a rectangle listed twice would move
    // twice per press.
    _children.clear();
    // Children only: the object's own rectangle (the first found) stays.
    for (auto* rt : rects)
        if (rt != transform()) _children.emplace_back(rt);
}

void ButtonClickEffect::OnDestroy() {
    _scale.Cancel();
}

void ButtonClickEffect::OnPointerDown(engine::PointerEventData&) {
    Press();
}
void ButtonClickEffect::OnPointerUp(engine::PointerEventData&) {
    Release();
}
void ButtonClickEffect::OnPointerClick(engine::PointerEventData&) {
    Click();
}
// Our buttons keep no pressed look of their own, so losing the selection only releases.
void ButtonClickEffect::OnDeselect(engine::PointerEventData&) {
    Release();
}

// Shifts by a difference instead of setting a position, so each press must be matched by exactly
// one release; the _down flag ensures that.
void ButtonClickEffect::MoveChildren(float dy) {
    for (auto& h : _children)
        if (auto* rt = h.Get()) rt->SetAnchoredPosition(rt->anchoredPosition() + Vector2{0, dy});
}

void ButtonClickEffect::Press() {
    // A second press before the release is ignored, otherwise the children would be pushed down
    // twice and raised once.
    if (DisableScaleEffect || _down) return;
    _down = true;
    // The old tween has to stop before the new one starts, or both would write the scale. The new
    // one begins at the current scale, so a quick tap does not jump.
    _scale.Cancel();
    // The tween holds a handle and not the component, so a callback that runs after the object is
    // gone finds null and does nothing.
    engine::Handle<engine::Transform> target(transform());
    _scale = engine::Tween::Create(transform()->localScale(), _mainScale * 0.9f, 0.075f)
                 .WithEase(engine::Ease::InOutBack)
                 .WithClock(engine::TweenClock::Unscaled)
                 .Bind([target](Vector3 v) {
                     if (auto* t = target.Get()) t->SetLocalScale(v);
                 });
    if (ChildMoveOffset > 0) MoveChildren(-ChildMoveOffset);
}

void ButtonClickEffect::Release() {
    // Pointer-up and deselect can both follow one press; whichever comes second finds _down
    // cleared and leaves the children where they are.
    if (DisableScaleEffect || !_down) return;
    _down = false;
    _scale.Cancel();
    engine::Handle<engine::Transform> target(transform());
    _scale = engine::Tween::Create(transform()->localScale(), _mainScale, 0.075f)
                 .WithEase(engine::Ease::InOutBack)
                 .WithClock(engine::TweenClock::Unscaled)
                 .Bind([target](Vector3 v) {
                     if (auto* t = target.Get()) t->SetLocalScale(v);
                 });
    if (ChildMoveOffset > 0) MoveChildren(ChildMoveOffset);
}

void ButtonClickEffect::Click() {
    auto* button = _button.Get();
    // Gives feedback only for a click the button itself would accept; an object without a Button
    // stays silent.
    if (!enabled() || !button || !button->IsInteractable()) return;
    auto& s = Common();
    if (!s.modulesResolved) {
        if (auto* root = Root()) {
            // One flag covers both modules, so a missing one is not retried and the other still
            // works.
            s.modulesResolved = true;
            s.haptics = root->TryResolve<HapticModule>();
            s.audio = root->TryResolve<AudioModule>();
        }
    }
    if (s.haptics) s.haptics->PlaySoft();
    if (s.audio && s.audio->Sounds) s.audio->GetPlayer().Play(s.audio->Sounds->Click);
}

// ---- camera followers

void CameraScalerEffect::ResetShared() {
    // LookAtCameraEffect reads the same cached camera, so this makes it search again as well.
    Common().camera.Reset();
    Common().cameraResolved = false;
}

void CameraScalerEffect::Start() {
    // Fills the cache early and ignores the result; LateUpdate asks again, which covers a scope
    // that appears later.
    SharedCamera();
}

void CameraScalerEffect::LateUpdate() {
    auto* cam = SharedCamera();
    // A zero reference size would divide by zero below, so the scale is left as it is.
    if (!cam || MainOrthographicSize == 0) return;
    // With the reference size 5, a camera at 7.5 gives a scale of 1.5, so the object keeps its
    // apparent size as the view widens.
    float s = cam->orthographicSize / MainOrthographicSize;
    transform()->SetLocalScale({s, s, s});
}

void LookAtCameraEffect::Start() {
    SharedCamera();
}

void LookAtCameraEffect::LateUpdate() {
    auto* cam = SharedCamera();
    if (!cam) return;
    // Takes the camera's direction and not the line to its position, so all such objects stay
    // parallel wherever they stand.
    transform()->SetRotation(engine::Quaternion::LookRotation(cam->transform()->forward()) *
                             engine::Quaternion::Euler(Offset));
}

// ---- motion

void MagnifyingGlassEffect::Update() {
    auto* rt = _rect.Get();
    if (!rt) return;
    float t = GetEffectTime() * Frequency;
    // Starts at the right of the circle, Amplitude away from rest, and completes a turn in 2π /
    // Frequency seconds, about 6.3 at frequency 1.
    rt->SetAnchoredPosition({_rest.x + Amplitude * std::cos(t), _rest.y + Amplitude * std::sin(t)});
}

void RotateEffect::Update() {
    auto* t = transform();
    // Adds to the current rotation, so no rest value is needed: 90 degrees a second over a 0.02
    // second frame turns it by 1.8 degrees.
    t->SetLocalRotation(t->localRotation() *
                        engine::Quaternion::AngleAxis(Speed * GetEffectDeltaTime(), Vector3::forward()));
}

void ScaleEffect::Awake() {
    // Replaces a scale given to UpdateOriginalScale before Awake; one given afterwards takes
    // effect at the next Update.
    _rest = transform()->localScale();
}

void ScaleEffect::Update() {
    // The same amount is added on each axis: a rest scale of 1 with amplitude 0.1 swings between
    // 0.9 and 1.1.
    float d = Amplitude * std::cos(GetEffectTime() * Frequency);
    transform()->SetLocalScale(_rest + Vector3{d, d, d});
}

// ---- typed text

std::string* TextOf(engine::Component* c) {
    // A null component fails both casts and gives null, which SpeechTextEffect relies on when its
    // object has no text. The pointer refers to the component's own string, so writing through it
    // changes the component.
    if (auto* t = dynamic_cast<engine::Text*>(c)) return &t->text;
    if (auto* s = dynamic_cast<engine::StyledText*>(c)) return &s->text;
    return nullptr;
}

std::string_view Utf8Prefix(std::string_view text, int count) {
    size_t i = 0;
    for (int n = 0; n < count && i < text.size(); ++n) {
        // DecodeUtf8 moves i past one whole sequence, so the cut falls between characters; a count
        // of zero or less gives an empty view.
        engine::DecodeUtf8(text, i);
    }
    return text.substr(0, i);
}

std::string_view Utf8Truncate(std::string_view text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        size_t next = i;
        engine::DecodeUtf8(text, next);
        // The character is measured before it is accepted: with a limit of 4, three ASCII letters
        // and a two-byte letter stop at 3 bytes.
        if (next > maxBytes) break;
        i = next;
    }
    return text.substr(0, i);
}

int Utf16Length(std::string_view text) {
    int units = 0;
    // Code points above 0xFFFF need a surrogate pair, so a letter followed by an emoji counts 1 +
    // 2 = 3.
    for (size_t i = 0; i < text.size();) units += engine::DecodeUtf8(text, i) > 0xFFFF ? 2 : 1;
    return units;
}

SpeechTextEffect::~SpeechTextEffect() {
    _typing.Cancel();
}

void SpeechTextEffect::OnDestroy() {
    _typing.Cancel();
}

void SpeechTextEffect::OnEnable() {
    // The text is taken only once, because typing overwrites it; reading it again on a later
    // enable could pick up a half-typed string.
    if (!_taken) {
        _taken = true;
        engine::Component* text = gameObject()->GetComponent<engine::Text>();
        if (!text) text = gameObject()->GetComponent<engine::StyledText>();
        _text = engine::Handle<engine::Component>(text);
        if (auto* s = TextOf(text)) _first = *s;
    }
    _typing.Cancel();
    if (!TextOf(_text.Get())) return;
    // Typed through a fixed 512-byte buffer: a longer text is cut at a character boundary.
    std::string whole(Utf8Truncate(_first, 512));
    // The tween steps in code points so that each step shows a whole character, while its duration
    // counts UTF-16 units: 40 plain letters take 40 * 0.025 = 1 second.
    int characters = 0;
    for (size_t i = 0; i < whole.size(); ++characters) engine::DecodeUtf8(whole, i);
    auto target = _text;
    _typing = engine::Tween::Create(0, characters, Utf16Length(whole) * 0.025f)
                  .WithClock(UnscaledTime ? engine::TweenClock::Unscaled : engine::TweenClock::Scaled)
                  .Bind([target, whole](int n) {
                      if (auto* s = TextOf(target.Get())) s->assign(Utf8Prefix(whole, n));
                  });
}

// ---- sprites

void SpriteAnimationEffect::Awake() {
    _image = engine::Handle<engine::Image>(gameObject()->GetComponent<engine::Image>());
}

void SpriteAnimationEffect::Update() {
    float t = GetEffectTime();
    // With _next at 0 the first sprite appears as soon as the clock allows. An empty list must
    // stop here, since the modulo below would divide by zero.
    if (t < _next || Sprites.empty()) return;
    // Counted from now and not from the previous deadline, so a long frame delays the animation
    // instead of skipping sprites to catch up.
    _next = t + Speed;
    // Sprites is public and may have shrunk since the last step, which would leave the index past
    // its end.
    if (_index >= static_cast<int>(Sprites.size())) _index = 0;
    if (auto* image = _image.Get()) image->sprite = Sprites[_index];
    // After a step the index names the sprite to show next, not the one on screen.
    _index = (_index + 1) % static_cast<int>(Sprites.size());
}

void RegisterEffectTypes() {
    using engine::ComponentRegistry;
    // One type stands for the whole set, so a second call registers nothing.
    if (ComponentRegistry::Find("ButtonClickEffect")) return;
    ComponentRegistry::Register<ArrowEffect>("ArrowEffect")
        .Field("unscaledTime", &EffectBase::UnscaledTime)
        .Field("frequency", &ArrowEffect::Frequency)
        .Field("amplitude", &ArrowEffect::Amplitude)
        .Field("right", &ArrowEffect::Right);
    ComponentRegistry::Register<ButtonClickEffect>("ButtonClickEffect")
        .Field("unscaledTime", &EffectBase::UnscaledTime)
        .Field("disableScaleEffect", &ButtonClickEffect::DisableScaleEffect)
        .Field("childMoveOffset", &ButtonClickEffect::ChildMoveOffset);
    ComponentRegistry::Register<CameraScalerEffect>("CameraScalerEffect")
        .Field("unscaledTime", &EffectBase::UnscaledTime)
        .Field("mainOrthographicSize", &CameraScalerEffect::MainOrthographicSize);
    ComponentRegistry::Register<LookAtCameraEffect>("LookAtCameraEffect")
        .Field("unscaledTime", &EffectBase::UnscaledTime)
        .Field("offset", &LookAtCameraEffect::Offset);
    ComponentRegistry::Register<MagnifyingGlassEffect>("MagnifyingGlassEffect")
        .Field("unscaledTime", &EffectBase::UnscaledTime)
        .Field("frequency", &MagnifyingGlassEffect::Frequency)
        .Field("amplitude", &MagnifyingGlassEffect::Amplitude);
    ComponentRegistry::Register<RotateEffect>("RotateEffect")
        .Field("unscaledTime", &EffectBase::UnscaledTime)
        .Field("speed", &RotateEffect::Speed);
    ComponentRegistry::Register<ScaleEffect>("ScaleEffect")
        .Field("unscaledTime", &EffectBase::UnscaledTime)
        .Field("frequency", &ScaleEffect::Frequency)
        .Field("amplitude", &ScaleEffect::Amplitude);
    ComponentRegistry::Register<SpeechTextEffect>("SpeechTextEffect")
        .Field("unscaledTime", &EffectBase::UnscaledTime);
    ComponentRegistry::Register<SpriteAnimationEffect>("SpriteAnimationEffect")
        .Field("unscaledTime", &EffectBase::UnscaledTime)
        .Field("speed", &SpriteAnimationEffect::Speed)
        .Reader([](SpriteAnimationEffect& e, const nlohmann::json& j, engine::TemplateReader&) {
            auto it = j.find("sprites");
            if (it == j.end() || !it->is_array()) return;
            // Appends in list order, which is the playing order. Without a list Sprites stays as
            // it was, and an empty one keeps the effect idle.
            for (auto& s : *it) e.Sprites.push_back(engine::ReadSpriteField(s));
        });
}

}  // namespace tidewind
