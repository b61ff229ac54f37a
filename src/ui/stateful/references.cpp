/*
 * Carries out the reads and writes on the widgets behind a view's references. Text, dropdown and
 * input entries can hold a styled and a plain widget; the flag picks the one to write to, which is
 * then handled through a shared base type. With no live target, writes do nothing and reads return
 * a fallback. Text entries also keep the first non-empty text found at a change, which serves as
 * the format when localization has no phrase.
 */
#include "ui/stateful/references.h"

#include "engine/object/game_object.h"
#include "engine/ui/animator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "ui/stateful/container_view.h"
#include "ui/stateful/localization.h"
#include "ui/stateful/stateful_ui_utils.h"

namespace tidewind {

// A styled widget that is gone falls back to the plain one; with neither, the result is a marker,
// not an empty string.
std::string TextReference::Value() const {
    if (IsStyledText)
        if (auto* s = StyledText.Get()) return s->text;
    if (auto* t = Text.Get()) return t->text;
    return "[empty]";
}

bool TextReference::IsEmpty() const {
    return !Text && !StyledText;
}

// Must run before the widget is overwritten, or its original text is lost. Once a text is kept,
// further calls do nothing.
void TextReference::Remember() {
    // An empty text is not worth keeping: the first change that finds one keeps it.
    if (_initialText.empty() && !IsEmpty()) {
        std::string v = Value();
        if (!v.empty()) _initialText = v;
    }
}

void TextReference::SetText(const std::string& text) {
    Remember();
    if (IsStyledText) {
        if (auto* s = StyledText.Get()) s->text = text;
    } else if (auto* t = Text.Get()) {
        t->text = text;
    }
}

// An empty phrase counts as missing, so the kept text becomes the format.
std::string TextReference::FormatSource() const {
    std::string phrase = LocalizationUtils::GetPhrase(Identificator, "");
    return phrase.empty() ? _initialText : phrase;
}

void TextReference::SetFormattedText(const std::string& arg) {
    // SetText remembers too, but its argument is built first and FormatSource already needs the
    // kept text. Formatting from that text, not from the current one, lets repeated calls fill the
    // same pattern.
    Remember();
    SetText(StatefulUiUtils::FormatComposite(FormatSource(), {arg}));
}

void TextReference::SetFormattedText(const std::string& arg0, const std::string& arg1) {
    Remember();
    SetText(StatefulUiUtils::FormatComposite(FormatSource(), {arg0, arg1}));
}

engine::TextGraphic* TextReference::Graphic() const {
    return IsStyledText ? static_cast<engine::TextGraphic*>(StyledText.Get()) : Text.Get();
}

void TextReference::SetActive(bool active) {
    if (auto* live = Graphic()) live->gameObject()->SetActive(active);
}

// Null for an inactive animator as well as a missing one, so a bool or trigger sent at that time
// is dropped, not stored for later.
engine::Animator* AnimatorReference::Live() const {
    auto* a = Animator.Get();
    return a && a->gameObject()->activeInHierarchy() ? a : nullptr;
}

void AnimatorReference::SetBool(int parameterId, bool value) {
    if (auto* a = Live()) a->SetBool(parameterId, value);
}
void AnimatorReference::SetTrigger(int parameterId) {
    if (auto* a = Live()) a->SetTrigger(parameterId);
}
void AnimatorReference::SetTrigger(const std::string& parameterName) {
    if (auto* a = Live()) a->SetTrigger(parameterName);
}

engine::GameObject* ContainerReference::Template() const {
    auto* c = Container.Get();
    return c ? c->Template.Get() : nullptr;
}

namespace {
template <class Styled, class Legacy>
engine::DropdownBase* LiveDropdown(bool styled, const Styled& s, const Legacy& l) {
    // The cast gives both branches one type, as the two widget classes meet only in their base.
    return styled ? static_cast<engine::DropdownBase*>(s.Get()) : l.Get();
}
template <class Styled, class Legacy>
engine::InputFieldBase* LiveInput(bool styled, const Styled& s, const Legacy& l) {
    return styled ? static_cast<engine::InputFieldBase*>(s.Get()) : l.Get();
}
void SetObjectActive(engine::Component* c, bool active) {
    if (c) c->gameObject()->SetActive(active);
}
}  // namespace

bool DropdownReference::IsEmpty() const {
    return !StyledDropdownField && !DropdownField;
}
int DropdownReference::Value() const {
    auto* d = LiveDropdown(IsStyledText, StyledDropdownField, DropdownField);
    return d ? d->value() : 0;
}
void DropdownReference::SetValue(int index) {
    if (auto* d = LiveDropdown(IsStyledText, StyledDropdownField, DropdownField)) d->SetValue(index);
}
void DropdownReference::SetActive(bool active) {
    SetObjectActive(LiveDropdown(IsStyledText, StyledDropdownField, DropdownField), active);
}

engine::InputFieldBase* TextInputReference::Field() const {
    return LiveInput(IsStyledText, StyledInputField, InputField);
}
std::string TextInputReference::Text() const {
    auto* f = Field();
    return f ? f->text() : std::string{};
}
bool TextInputReference::IsEmpty() const {
    return !StyledInputField && !InputField;
}
void TextInputReference::SetText(const std::string& text) {
    if (auto* f = Field()) f->SetText(text);
}
void TextInputReference::SetActive(bool active) {
    SetObjectActive(Field(), active);
}

engine::Transform* ObjectReference::Transform() const {
    auto* o = Object.Get();
    return o ? o->transform() : nullptr;
}

}  // namespace tidewind
