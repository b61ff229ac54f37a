/*
 * Runs text editing for one focused field at a time, with a file-wide handle naming that field.
 * Activating a field ends the previous edit, takes the keyboard receiver and selects the object;
 * keyboard events then change the text, the caret or the input method's pending composition. After
 * an edit the text is shown first and the caret placed second, because the caret is positioned
 * from the layout of the shown text. Caret positions are byte offsets into the stored text, and
 * steps between them go by whole UTF-8 characters. Listeners hear of a finished edit after the
 * focus is gone.
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_layout.h"

namespace tidewind::engine {
namespace {

// Shared by all fields, so at most one holds the focus. Being a handle, it is read through Get,
// whose result may be null.
Handle<InputFieldBase> g_focused;

// The first byte carries the length mark and the top bits, and each following byte carries six
// more bits. For example 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// At most `count` characters of `s`.
std::string_view FirstCharacters(std::string_view s, size_t count) {
    // The end moves by whole characters, so the cut never splits a multi-byte one: one character
    // of "é1" is two bytes. A text shorter than the count comes back whole.
    size_t end = 0;
    for (size_t n = 0; end < s.size() && n < count; ++n) end = NextCharacter(s, end);
    return s.substr(0, end);
}

void SetShownText(TextGraphic* t, const std::string& text) {
    if (auto* styled = dynamic_cast<StyledText*>(t)) {
        styled->text = text;
    } else if (auto* legacy = dynamic_cast<Text*>(t)) {
        legacy->text = text;
    }
    // what was typed is shown as typed, tags and all
    t->richText = false;
}

// The start of a line's laid-out text, for a line with no characters.
float LineStart(const TextGraphic& t, float width) {
    TextAlignment a = TextAlignment::Left;
    if (auto* styled = dynamic_cast<const StyledText*>(&t)) a = styled->horizontalAlignment;
    if (auto* legacy = dynamic_cast<const Text*>(&t)) a = legacy->alignment;
    return a == TextAlignment::Center ? width * 0.5f : a == TextAlignment::Right ? width : 0;
}

// A screen point in a text's own rectangle units, origin at its lower-left corner.
Vector2 ScreenToText(const TextGraphic& t, Vector2 screen) {
    auto* rt = t.rectTransform();
    auto* canvas = t.canvas();
    auto* root = canvas ? canvas->rootCanvas() : nullptr;
    if (!rt || !root) return screen;
    auto world = rt->GetWorldCorners();
    // Corner 0 is the origin, and the sides to corners 1 and 3 serve as the up and right axes, so
    // a rotated or scaled text still maps correctly.
    Vector2 ll = CanvasSpace::ToScreen(*root, world[0]);
    Vector2 up = CanvasSpace::ToScreen(*root, world[1]) - ll,
            right = CanvasSpace::ToScreen(*root, world[3]) - ll;
    Rect r = rt->rect();
    float rr = Vector2::Dot(right, right), uu = Vector2::Dot(up, up);
    Vector2 d = screen - ll;
    // Projecting onto a side gives the fraction along it, which is then scaled to the text's
    // units. With a width of 200 units drawn 400 pixels wide, a press 100 pixels along gives 0.25,
    // so x is 50. A side of zero length gives 0 instead of a division by zero.
    return {rr > 0 ? Vector2::Dot(d, right) / rr * r.width : 0,
            uu > 0 ? Vector2::Dot(d, up) / uu * r.height : 0};
}

}  // namespace

std::string InputFieldBase::CleanTyped(std::string_view typed, bool keepLineBreaks) {
    std::string kept;
    // The loop has no step of its own: DecodeUtf8 moves i past what it read.
    for (size_t i = 0; i < typed.size();) {
        // malformed bytes come out as U+FFFD, so the field never holds broken UTF-8
        uint32_t cp = DecodeUtf8(typed, i);
        if (cp == '\n' && keepLineBreaks) {
            kept += '\n';
            continue;
        }
        // Drops the control ranges below 0x20 and from 0x7F to 0x9F. A pasted "\r\n" therefore
        // becomes "\n" where line breaks are kept and nothing elsewhere, and a tab vanishes.
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) continue;
        AppendUtf8(kept, cp);
    }
    return kept;
}

InputFieldBase* InputFieldBase::focused() {
    return g_focused.Get();
}

void InputFieldBase::SetText(const std::string& text) {
    std::string t(characterLimit > 0 ? FirstCharacters(text, static_cast<size_t>(characterLimit)) : text);
    // An unchanged text leaves the caret alone and tells nobody, so a listener that sets the same
    // text again does not start a loop.
    if (t == _text) return;
    _text = std::move(t);
    // The old offset could lie past the new end or inside a character, so the caret goes to the
    // end.
    _caret = _text.size();
    ShowText();
    onValueChanged.Invoke(_text);
}

std::string InputFieldBase::DisplayText() const {
    if (_composition.empty()) return _text;
    std::string shown = _text;
    // With text "abcd", the caret at 2 and composition "x", the field shows "abxcd" while the
    // stored text stays "abcd".
    shown.insert(_caret, _composition);
    return shown;
}

TextGraphic* InputFieldBase::textComponent() const {
    return gameObject() ? gameObject()->GetComponentInChildren<TextGraphic>(true) : nullptr;
}

bool InputFieldBase::caretVisible() const {
    if (!isFocused()) return false;
    // One full blink lasts twice the constant, 1 second: 1.3 seconds after a restart the phase is
    // 0.3 and the caret shows, at 1.7 it is 0.7 and hidden. The clamp keeps the phase from going
    // negative.
    float phase = std::fmod(std::max(0.0f, Time::unscaledTime() - _blinkStart), 2 * kCaretBlinkSeconds);
    return phase < kCaretBlinkSeconds;
}

void InputFieldBase::RestartBlink() {
    _blinkStart = Time::unscaledTime();
}

void InputFieldBase::ActivateInputField() {
    if (isFocused() || !isActiveAndEnabled() || !IsInteractable()) return;
    // This must come before the new receiver is set: ending the previous edit clears the receiver,
    // which would otherwise cut this field off from the keyboard.
    if (auto* previous = focused()) previous->DeactivateInputField();
    g_focused = this;
    _caret = _text.size();
    _composition.clear();
    RestartBlink();
    // The receiver holds a handle instead of a bare pointer and checks the focus again, so an
    // event arriving after the field is gone or has lost the focus is dropped.
    TextInput::SetReceiver([field = Handle<InputFieldBase>(this)](const TextInputEvent& e) {
        if (auto* f = field.Get(); f && f->isFocused()) f->ProcessEvent(e);
    });
    // a press elsewhere deselects this object, which ends the edit
    if (auto* events = EventSystem::current()) events->SetSelectedGameObject(gameObject());
    ShowText();
    PlaceCaret();
}

void InputFieldBase::DeactivateInputField() {
    if (!isFocused()) return;
    // The composition is dropped before the text is shown, so unfinished input disappears from the
    // field. The listeners come last and may already activate another field.
    EndEdit();
    ShowText();
    if (auto* caret = Caret(false)) caret->SetActive(false);
    onEndEdit.Invoke(_text);
}

void InputFieldBase::SetInteractable(bool on) {
    interactable = on;
    if (!on) DeactivateInputField();
}

// The part of ending an edit that touches no child objects, which lets OnDisable use it too.
// Telling the listeners is left to the caller.
void InputFieldBase::EndEdit() {
    g_focused.Reset();
    TextInput::SetReceiver({});
    _composition.clear();
}

void InputFieldBase::OnPointerDown(PointerEventData& e) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    ActivateInputField();
    // Activation calls into the event system after taking the focus, so the field makes sure it
    // still has it.
    if (!isFocused()) return;
    // An already focused field returns early from activation and keeps its composition. Clearing
    // it and showing the text again makes the character indices below match offsets in the stored
    // text.
    _composition.clear();
    ShowText();
    auto* t = textComponent();
    if (!t) return;
    // the caret goes to the character boundary nearest the press, on the line pressed
    const TextInfo& info = t->textInfo();
    if (info.lines.empty()) return;
    Vector2 p = ScreenToText(*t, e.position);
    int line = 0;
    float best = INFINITY;
    for (int k = 0; k < info.lineCount(); ++k) {
        const auto& l = info.lines[k];
        // The distance is zero within a line's height. For a line from 20 to 40, a press at 50 is
        // 10 away and one at 30 is 0 away; on a tie the earlier line wins.
        float d = p.y > l.ascender ? p.y - l.ascender : p.y < l.descender ? l.descender - p.y : 0;
        if (d < best) best = d, line = k;
    }
    size_t at = _text.size();
    best = INFINITY;
    for (const auto& c : info.characters) {
        if (c.lineNumber != line) continue;
        if (float d = std::abs(p.x - c.origin); d < best) best = d, at = static_cast<size_t>(c.index);
        // The boundary after a line break belongs to the next line, so only the one before it can
        // be chosen here.
        if (c.character == '\n') continue;
        // the boundary after the character: before the next one, or the end of the text
        size_t after = NextCharacter(_text, static_cast<size_t>(c.index));
        if (float d = std::abs(p.x - c.xAdvance); d < best) best = d, at = after;
    }
    _caret = std::min(at, _text.size());
    RestartBlink();
    PlaceCaret();
}

void InputFieldBase::OnDeselect(PointerEventData&) {
    DeactivateInputField();
}

void InputFieldBase::OnDisable() {
    // the object may be on its way out: the text and the caret below it are left alone (the
    // next update hides the caret), and only the focus goes
    if (!isFocused()) return;
    EndEdit();
    onEndEdit.Invoke(_text);
}

void InputFieldBase::Update() {
    if (isFocused() && !IsInteractable()) DeactivateInputField();
    ShowText();
    if (isFocused()) {
        // Placing the caret each update also drives its blinking.
        PlaceCaret();
    } else if (auto* caret = Caret(false); caret && caret->activeSelf()) {
        caret->SetActive(false);
    }
}

void InputFieldBase::ProcessEvent(const TextInputEvent& e) {
    RestartBlink();
    switch (e.kind) {
        case TextInputEvent::Kind::Text:
            // Finished text takes the place of the composition, so the composition goes first and
            // is not shown beside it.
            _composition.clear();
            Insert(CleanTyped(e.text, multiLine));
            break;
        case TextInputEvent::Kind::Composition:
            // Pending text replaces the previous composition as a whole. It is neither counted
            // against the character limit nor reported to onValueChanged until it arrives as typed
            // text.
            _composition = CleanTyped(e.text, false);
            break;
        case TextInputEvent::Kind::Key:
            // while the input method composes, its keys are its own
            if (!_composition.empty()) break;
            switch (e.key) {
                case EditKey::Backspace:
                    if (_caret > 0) {
                        size_t from = PreviousCharacter(_text, _caret);
                        _text.erase(from, _caret - from);
                        // The caret moves before the listeners run, because one that calls SetText
                        // places the caret itself and that position must stand.
                        _caret = from;
                        onValueChanged.Invoke(_text);
                    }
                    break;
                case EditKey::Delete:
                    if (_caret < _text.size()) {
                        _text.erase(_caret, NextCharacter(_text, _caret) - _caret);
                        onValueChanged.Invoke(_text);
                    }
                    break;
                case EditKey::Left:
                    _caret = PreviousCharacter(_text, _caret);
                    break;
                case EditKey::Right:
                    _caret = NextCharacter(_text, _caret);
                    break;
                case EditKey::Home: {
                    // At offset 0 the subtraction would wrap around and search the whole text,
                    // hence the guard. In "ab\ncd" with the caret at 4 the break is found at 2 and
                    // the caret goes to 3; from 3 it stays there.
                    size_t nl = _caret == 0 ? std::string::npos : _text.rfind('\n', _caret - 1);
                    _caret = nl == std::string::npos ? 0 : nl + 1;
                    break;
                }
                case EditKey::End: {
                    // A caret already standing before a line break finds that break and stays put.
                    size_t nl = _text.find('\n', _caret);
                    _caret = nl == std::string::npos ? _text.size() : nl;
                    break;
                }
                case EditKey::Return:
                    if (multiLine)
                        Insert("\n");
                    else
                        DeactivateInputField();
                    break;
                case EditKey::Escape:
                    DeactivateInputField();
                    break;
                case EditKey::Tab:
                    MoveFocus(e.shift);
                    break;
            }
            break;
    }
    ShowText();
    // Return, Escape, Tab or a listener may have ended the edit above, so the focus is read again
    // before the caret is placed.
    if (isFocused()) PlaceCaret();
}

void InputFieldBase::Insert(std::string_view typed) {
    if (characterLimit > 0) {
        size_t have = CharacterCount(_text);
        // Comparing first keeps the unsigned subtraction from wrapping when the text is already
        // over the limit. With a limit of 5 and 3 characters present, typing "abc" adds "ab".
        size_t room = have >= static_cast<size_t>(characterLimit) ? 0 : characterLimit - have;
        typed = FirstCharacters(typed, room);
    }
    if (typed.empty()) return;
    _text.insert(_caret, typed);
    _caret += typed.size();
    onValueChanged.Invoke(_text);
}

void InputFieldBase::MoveFocus(bool backwards) {
    // the fields of the same screen, in tree order
    Transform* top = transform();
    // Starting from the root canvas takes in fields under nested canvases. Without a canvas the
    // search covers just this object and what is below it.
    if (auto* canvas = gameObject()->GetComponentInParent<Canvas>()) top = canvas->rootCanvas()->transform();
    std::vector<InputFieldBase*> fields;
    for (auto* f : top->gameObject()->GetComponentsInChildren<InputFieldBase>(false))
        if (f == this || (f->isActiveAndEnabled() && f->IsInteractable())) fields.push_back(f);
    auto self = std::find(fields.begin(), fields.end(), this);
    // With nowhere else to go, the edit simply continues here.
    if (fields.size() < 2 || self == fields.end()) return;
    size_t i = static_cast<size_t>(self - fields.begin()), n = fields.size();
    // The order wraps at both ends: of three fields, going back from index 0 gives (0 + 3 - 1) % 3
    // = 2. Activating the target ends this field's edit.
    fields[backwards ? (i + n - 1) % n : (i + 1) % n]->ActivateInputField();
}

void InputFieldBase::ShowText() {
    auto* t = textComponent();
    if (!t) return;
    std::string shown = DisplayText();
    // The richText test forces a write when the text component still has tags switched on, even if
    // the string is unchanged, as with an empty field shown for the first time.
    if (shown == _shown && !t->richText) return;
    _shown = shown;
    SetShownText(t, shown);
}

GameObject* InputFieldBase::Caret(bool create) {
    auto* t = textComponent();
    if (!t) return nullptr;
    // The caret is found by name below the text, so later calls reuse the object made by the
    // first.
    if (auto* found = t->transform()->Find("Caret")) return found->gameObject();
    if (!create) return nullptr;
    auto* go = GameObject::Create<RectTransform>("Caret");
    go->transform()->SetParent(t->transform(), false);
    auto* rt = static_cast<RectTransform*>(go->transform());
    // Both anchors sit at the text's lower-left corner and the pivot at the caret's bottom middle,
    // so PlaceCaret can use layout coordinates directly as the position.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0});
    auto* image = go->AddComponent<Image>();
    // Keeps the caret image from catching presses meant for the field.
    image->raycastTarget = false;
    return go;
}

// Expects ShowText to have run, since the offsets below are matched against the laid-out text.
void InputFieldBase::PlaceCaret() {
    auto* t = textComponent();
    auto* go = Caret(true);
    if (!t || !go) return;
    const TextInfo& info = t->textInfo();
    Rect r = t->rectTransform() ? t->rectTransform()->rect() : Rect{};
    // the caret stands after the composition, where the next typed character goes
    size_t at = _caret + _composition.size();
    float x = LineStart(*t, r.width), bottom = 0, top = r.height;
    int line = 0;
    const TextCharacterInfo* next = nullptr;
    // The first character at or past the caret gives its position: the caret stands at that
    // character's left edge. Finding none means the caret is at the end.
    for (const auto& c : info.characters)
        if (static_cast<size_t>(c.index) >= at) {
            next = &c;
            break;
        }
    if (next) {
        x = next->origin;
        line = next->lineNumber;
    } else if (!info.characters.empty()) {
        const auto& last = info.characters.back();
        // A closing line break puts the caret on the following line, where x keeps the aligned
        // line start set above.
        line = last.lineNumber + (last.character == '\n' ? 1 : 0);
        if (last.character != '\n') x = last.xAdvance;
    }
    if (line < info.lineCount()) {
        bottom = info.lines[line].descender;
        top = info.lines[line].ascender;
    } else if (info.lineCount() > 0) {
        // after a closing line break: one line below the last
        const auto& l = info.lines.back();
        // If the last line spans 0 to 20, its height is 20 and the caret runs from -20 to 0.
        float height = l.ascender - l.descender;
        bottom = l.descender - height;
        top = l.descender;
    }
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetAnchoredPosition({x, bottom});
    rt->SetSizeDelta({kCaretWidth, std::max(top - bottom, 1.0f)});
    if (auto* image = go->GetComponent<Image>()) image->color = t->color;
    bool shown = caretVisible();
    if (go->activeSelf() != shown) go->SetActive(shown);
}

}  // namespace tidewind::engine
