/*
 * Places three independent tutorial parts over world points: a fade driven by a shader effect, a
 * pointing hand and a text panel whose characters appear in turn. Each part has its own motions,
 * so restarting one leaves the others running. The typing works through a shared count: a tween
 * advances it and forces a mesh rebuild, and a listener on the text graphic then flattens the
 * characters past that count. A count of -1 turns the hiding off.
 */
#include "screens/overlays/tutorial_monitor.h"

#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "screens/overlays/typed_text.h"
#include "ui/effects/effects.h"

namespace tidewind {

void TutorialMonitor::Awake() {
    SetState(StateRole::Close);
    if (auto* fade = GetObject(ObjectRole::Fade)) {
        _fade = dynamic_cast<engine::RectTransform*>(fade->transform());
        _fadeEffect = fade->GetComponent<engine::UIEffect>();
    }
    if (auto* hand = GetImage(ImageRole::Hand)) _hand = hand->rectTransform();
}

engine::Component* TutorialMonitor::TextWidget() {
    auto* ref = GetText(TextRole::Desc);
    return ref ? ref->Graphic() : nullptr;
}

// The panel is simply the parent of the text widget, so moving the text to another parent in the
// layout changes what SetText places and ClearText hides.
engine::RectTransform* TutorialMonitor::TextPanel() const {
    auto* self = const_cast<TutorialMonitor*>(this);
    auto* text = self->TextWidget();
    auto* parent = text ? text->transform()->parent() : nullptr;
    return parent ? dynamic_cast<engine::RectTransform*>(parent) : nullptr;
}

void TutorialMonitor::Place(engine::RectTransform* rect, engine::Vector3 worldPoint, engine::Vector2 offset) {
    WorldToCanvasSpace(rect, worldPoint);
    rect->SetAnchoredPosition(rect->anchoredPosition() + offset);
}

void TutorialMonitor::SetFade(engine::Vector3 worldPoint, float v, engine::Vector2 offset, float duration,
                              float delay) {
    auto* fade = _fade.Get();
    if (!fade) return;
    fade->gameObject()->SetActive(true);
    Place(fade, worldPoint, offset);
    // Two fades at once would both write the same transition rate.
    if (_fadeMotion.IsActive()) _fadeMotion.Cancel();
    // The tween copies the handle, not this object, and does nothing once the effect is gone.
    engine::Handle<engine::UIEffect> effect = _fadeEffect;
    _fadeMotion = engine::Tween::Create(0.99f, v, duration)
                      .WithDelay(delay)
                      .WithEase(engine::Ease::OutCubic)
                      .WithClock(engine::TweenClock::Unscaled)
                      .Bind([effect](float rate) {
                          if (auto* e = effect.Get()) e->SetTransitionRate(rate);
                      });
    _fadeMotions->Add(_fadeMotion);
}

bool TutorialMonitor::IsHandShown() const {
    auto* hand = _hand.Get();
    return hand && hand->gameObject()->activeSelf();
}

void TutorialMonitor::SetHand(engine::Vector3 worldPoint, engine::Vector2 offset) {
    auto* hand = _hand.Get();
    if (!hand) return;
    // Both values must be read before the hand is activated and placed, since those steps
    // overwrite them.
    bool wasShown = IsHandShown();
    engine::Vector2 from = hand->anchoredPosition();
    hand->gameObject()->SetActive(true);
    Place(hand, worldPoint, offset);
    if (wasShown) {
        // Glide over from where it was, measured on the canvas.
        engine::Vector2 to = hand->anchoredPosition();
        // Placing the hand was only a way to measure the target; it goes back to its start and the
        // tween does the moving. The time grows with distance: 500 units take 500 * 0.0006 = 0.3
        // s.
        hand->SetAnchoredPosition(from);
        engine::Handle<engine::RectTransform> target(hand);
        _handMotions->Cancel();
        _handMotions->Add(engine::Tween::Create(from, to, (to - from).magnitude() * HandGlideSecondsPerUnit)
                              .WithEase(engine::Ease::InOutBack)
                              .Bind([target](engine::Vector2 p) {
                                  if (auto* r = target.Get()) r->SetAnchoredPosition(p);
                              }));
    }
    // Near the right edge the hand points from the other side.
    bool mirrored = _camera && _camera->WorldToViewportPoint(worldPoint).x > MirrorViewportX;
    // Mirroring flips x only, and without a camera the hand keeps its normal side.
    engine::Vector3 rest{mirrored ? -1.0f : 1.0f, 1, 1};
    hand->SetLocalScale(rest);
    // the hand pulses around that side's scale
    if (auto* pulse = hand->gameObject()->GetComponent<ScaleEffect>()) pulse->UpdateOriginalScale(rest);
}

void TutorialMonitor::HideHand() {
    // A glide left running would keep moving the hidden hand and could pull it away from its next
    // place.
    _handMotions->Cancel();
    if (auto* hand = _hand.Get()) hand->gameObject()->SetActive(false);
}

void TutorialMonitor::SetText(const std::string& text, float offset, engine::Vector3 worldPoint) {
    auto* panel = TextPanel();
    auto* ref = GetText(TextRole::Desc);
    if (!panel || !ref) return;
    panel->gameObject()->SetActive(true);
    Place(panel, worldPoint, {0, offset});
    // Typed through a fixed buffer: a longer text is cut whole characters short.
    std::string shown(TypedText::Truncate(text));
    // Steps count code points but time counts UTF-16 units. Two ASCII letters and one four-byte
    // character make 3 steps and 4 units, so 0.08 s in all.
    size_t characters = TypedText::CodePointCount(shown);
    float seconds = static_cast<float>(TypedText::Utf16Length(shown)) * SecondsPerCharacter;
    // The whole text is laid out at once and its characters are revealed in turn, so it wraps
    // and sizes inside the panel from the first letter on.
    auto* graphic = ref->Graphic();
    engine::Handle<TutorialMonitor> self(this);
    // The listener is added once per graphic; without this check each new text would add another.
    // It calls back through the handle, so it does nothing after this object is gone.
    if (graphic && _listenedText.Get() != graphic) {
        _listenedText = graphic;
        graphic->AddPreRenderListener([self](engine::TextInfo& info) {
            if (auto* s = self.Get()) s->HideUntyped(info);
        });
    }
    // The old tween writes the same count, so it has to stop before the count is reset.
    _typing->Cancel();
    _typed = 0;
    ref->SetText(shown);
    // Rebuilt with the count already at 0, so the full text does not show for a moment before the
    // typing begins.
    if (graphic) graphic->ForceMeshUpdate();
    _typing->Add(engine::Tween::Create(0, static_cast<int>(characters), seconds)
                     .WithClock(engine::TweenClock::Unscaled)
                     .Bind([self, characters](int count) {
                         auto* s = self.Get();
                         if (!s) return;
                         // Reaching the end stores -1 instead of the count. An empty text has 0
                         // characters, so its first step already ends the typing.
                         s->_typed = count >= static_cast<int>(characters) ? -1 : count;
                         // The count alone changes nothing on screen; the rebuild runs the
                         // listener that applies it.
                         if (auto* text = s->_listenedText.Get()) text->ForceMeshUpdate();
                     }));
}

void TutorialMonitor::HideUntyped(engine::TextInfo& info) const {
    if (_typed < 0) return;
    // a character not typed yet keeps its place in the layout and draws nothing
    for (int i = _typed; i < info.characterCount(); ++i) {
        int v = info.characters[static_cast<size_t>(i)].vertexIndex;
        // Skips characters that have no full set of four vertices in the array.
        if (v < 0 || v + 3 >= static_cast<int>(info.vertices.size())) continue;
        // Moves the other three corners onto the first, leaving a quad with no area. With 3 of 10
        // characters typed, those at index 3 to 9 are flattened.
        for (int k = 1; k < 4; ++k)
            info.vertices[static_cast<size_t>(v + k)] = info.vertices[static_cast<size_t>(v)];
    }
}

void TutorialMonitor::ClearText() {
    _typing->Cancel();
    // Cancelling leaves the count where it stood, which would keep hiding characters on the next
    // rebuild.
    _typed = -1;
    if (auto* panel = TextPanel()) panel->gameObject()->SetActive(false);
}

}  // namespace tidewind
