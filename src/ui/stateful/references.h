/*
 * Ties a role number to the widget or object that plays it, so that a view's parts can be listed
 * by role. Entries hold handles, not the parts themselves, which is why forward declarations are
 * enough here and why a part can turn out to be null. Entries for text, dropdowns and input fields
 * add calls that work on whichever of two widget kinds the flag picks.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/object/object.h"

namespace tidewind::engine {
class Animator;
class Button;
class Dropdown;
class GameObject;
class Image;
class InputField;
class InputFieldBase;
class Slider;
class StyledDropdown;
class StyledInputField;
class StyledText;
class Text;
class TextGraphic;
class Toggle;
class Transform;
class VideoPlayer;
}  // namespace tidewind::engine

namespace tidewind {

class ContainerView;
class StatefulComponent;
template <class T>
using Ref = engine::Handle<T>;

// One entry of a view's reference lists: a role and the part that plays it.
struct BaseReference {
    std::string Comment;
    int32_t Role = 0;
    virtual ~BaseReference() = default;
};

struct ButtonReference : BaseReference {
    Ref<engine::Button> Button;
};

struct TextReference : BaseReference {
    std::string Identificator;  // localization key
    // Picks the handle that writes go to; they ignore the other one even if it is set.
    bool IsStyledText = false;
    Ref<engine::Text> Text;
    Ref<engine::StyledText> StyledText;
    bool Localize = true;

    // The text widget the view uses (styled or plain), or none.
    engine::TextGraphic* Graphic() const;
    std::string Value() const;
    bool IsEmpty() const;
    void SetText(const std::string& text);
    // The pattern is the localized phrase for Identificator or, without one, the text kept from
    // the widget.
    void SetFormattedText(const std::string& arg);
    void SetFormattedText(const std::string& arg0, const std::string& arg1);
    void SetActive(bool active);

private:
    void Remember();
    std::string FormatSource() const;
    // Kept once and not replaced by later SetText calls; empty means that nothing has been kept
    // yet.
    std::string _initialText;
};

struct AnimatorReference : BaseReference {
    Ref<engine::Animator> Animator;
    // Only while the animator exists and its object is active in the hierarchy.
    void SetBool(int parameterId, bool value);
    void SetTrigger(int parameterId);
    void SetTrigger(const std::string& parameterName);

private:
    engine::Animator* Live() const;
};

struct ContainerReference : BaseReference {
    Ref<ContainerView> Container;
    // Null when the container is missing or has no template.
    engine::GameObject* Template() const;
};

struct SliderReference : BaseReference {
    Ref<engine::Slider> Slider;
};

struct ToggleReference : BaseReference {
    Ref<engine::Toggle> Toggle;
};

struct InnerComponentReference : BaseReference {
    Ref<StatefulComponent> InnerComponent;
};

struct ImageReference : BaseReference {
    Ref<engine::Image> Image;
};

struct VideoPlayerReference : BaseReference {
    Ref<engine::VideoPlayer> VideoPlayer;
};

struct DropdownReference : BaseReference {
    Ref<engine::StyledDropdown> StyledDropdownField;
    Ref<engine::Dropdown> DropdownField;
    bool IsStyledText = false;

    // Looks at both handles, whichever one the flag picks.
    bool IsEmpty() const;
    // 0 when there is no dropdown to read, the same as for a dropdown whose value is 0.
    int Value() const;
    void SetValue(int index);
    void SetActive(bool active);
};

struct TextInputReference : BaseReference {
    Ref<engine::StyledInputField> StyledInputField;
    Ref<engine::InputField> InputField;
    bool IsStyledText = false;

    // The field the view uses (styled or plain), or none.
    engine::InputFieldBase* Field() const;
    // Empty for an empty field and for a missing one alike.
    std::string Text() const;
    bool IsEmpty() const;
    void SetText(const std::string& text);
    void SetActive(bool active);
};

struct ObjectReference : BaseReference {
    Ref<engine::GameObject> Object;
    // Null when the object is missing.
    engine::Transform* Transform() const;
};

}  // namespace tidewind
