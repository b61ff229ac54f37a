#pragma once
#include <string>
#include <vector>

#include "engine/object/component.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_event.h"

namespace tidewind::engine {

// A widget the player can use. It answers input only while it, and every canvas group
// above it, is interactable.
class Selectable : public Component {
public:
    bool interactable = true;
    bool IsInteractable() const;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    UiEvent<> onClick;
    void OnPointerClick(PointerEventData& e) override;
    // A click as the event system delivers it; ignored while not interactable or not running.
    void Press();
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    UiEvent<bool> onValueChanged;
    bool isOn() const { return _isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { _isOn = on; }
    void OnPointerClick(PointerEventData& e) override;

private:
    bool _isOn = true;
};

class Slider : public Selectable {
public:
    UiEvent<float> onValueChanged;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;

    float value() const { return _value; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v) { _value = Clamp(v); }
    float normalizedValue() const;
    void SetNormalizedValue(float v);

private:
    float Clamp(float v) const;
    float _value = 0;
};

class DropdownBase : public Selectable {
public:
    UiEvent<int> onValueChanged;
    std::vector<std::string> options;

    int value() const { return _value; }
    // Clamped to the options; no event when the value stays.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);

private:
    int _value = 0;
};
class Dropdown : public DropdownBase {};
class StyledDropdown : public DropdownBase {};

}  // namespace tidewind::engine

// The text-entry widgets live beside the others for every user of this header.
#include "engine/ui/input_field.h"
