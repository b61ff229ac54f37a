/*
 * Behaviour of buttons, toggles, sliders and dropdowns. Clicks count only while the component is
 * active and interactable; the value setters skip that check. Setters that notify store the new
 * value first, so listeners read the updated state.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"

namespace tidewind::engine {

bool Selectable::IsInteractable() const {
    return interactable && CanvasGroup::EffectOn(gameObject()).interactable;
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Toggle::SetIsOn(bool on) {
    if (_isOn == on) return;
    _isOn = on;
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!_isOn);
}

// The bounds may come in either order; sorting them meets std::clamp's rule that low not exceed
// high.
float Slider::Clamp(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    float c = Clamp(v);
    if (c == _value) return;
    _value = c;
    onValueChanged.Invoke(c);
}

float Slider::normalizedValue() const {
    return minValue == maxValue ? 0 : Mathf::InverseLerp(minValue, maxValue, _value);
}

// With a range of 0 to 10 and whole numbers, 0.25 becomes 2.5 and is stored as 3.
void Slider::SetNormalizedValue(float v) {
    SetValue(Mathf::Lerp(minValue, maxValue, v));
}

void DropdownBase::SetValueWithoutNotify(int index) {
    // An empty list gives 0 here, so the index settles at 0; with three options, 7 becomes 2.
    int last = std::max(0, static_cast<int>(options.size()) - 1);
    _value = std::clamp(index, 0, last);
}

void DropdownBase::SetValue(int index) {
    int before = _value;
    SetValueWithoutNotify(index);
    if (_value != before) onValueChanged.Invoke(_value);
}

}  // namespace tidewind::engine
