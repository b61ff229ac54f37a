/*
 * Gives shared access to the type indexes of the reference kinds and to the hooks around views, so
 * that callers can pass a kind along without including the reference classes.
 */
#pragma once
#include <functional>
#include <string>
#include <typeindex>

namespace tidewind::engine {
class GameObject;
}

namespace tidewind {

class StatefulComponent;

// Knows the reference kinds and makes the copies of item templates.
class StatefulUiManager {
public:
    static StatefulUiManager& Instance();

    std::type_index AnimatorReferenceType() const { return _animator; }
    std::type_index ButtonReferenceType() const { return _button; }
    std::type_index ContainerReferenceType() const { return _container; }
    std::type_index DropdownReferenceType() const { return _dropdown; }
    std::type_index ImageReferenceType() const { return _image; }
    std::type_index InnerComponentReferenceType() const { return _inner; }
    std::type_index ObjectReferenceType() const { return _object; }
    std::type_index SliderReferenceType() const { return _slider; }
    std::type_index StateReferenceType() const { return _state; }
    std::type_index TextInputReferenceType() const { return _textInput; }
    std::type_index TextReferenceType() const { return _text; }
    std::type_index ToggleReferenceType() const { return _toggle; }
    std::type_index VideoPlayerReferenceType() const { return _video; }

    // Empty until someone assigns it, and calling an empty std::function throws, so test it before
    // use.
    std::function<void(StatefulComponent*)> ValidateStatefulComponent;
    // When set, it replaces the engine's own instantiation entirely and its result is returned
    // unchanged, so it has to deliver an unparented copy itself.
    std::function<engine::GameObject*(const engine::GameObject*)> CustomInstantiateMethod;

    // A copy of the template, with no parent.
    engine::GameObject* InstantiateTemplate(const engine::GameObject* templateObject) const;

    // The class name of a reference kind, for error texts.
    static std::string KindName(std::type_index kind);

private:
    StatefulUiManager();
    // A type_index has no default constructor, so a kind added here must also be set in the
    // constructor's initializer list, in this same order.
    std::type_index _animator, _button, _container, _dropdown, _image, _inner, _object, _slider, _state,
        _textInput, _text, _toggle, _video;
};

}  // namespace tidewind
