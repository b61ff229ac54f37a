/*
 * Holds the single manager object, makes template copies through a replaceable hook, and turns
 * type indexes into readable class names.
 */
#include "ui/stateful/stateful_ui_manager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/object/game_object.h"
#include "ui/stateful/references.h"
#include "ui/stateful/state_reference.h"

namespace tidewind {

// Taking typeid of a class needs its full definition, which is why this file includes the
// reference headers while the manager's header does not.
StatefulUiManager::StatefulUiManager()
    : _animator(typeid(AnimatorReference)),
      _button(typeid(ButtonReference)),
      _container(typeid(ContainerReference)),
      _dropdown(typeid(DropdownReference)),
      _image(typeid(ImageReference)),
      _inner(typeid(InnerComponentReference)),
      _object(typeid(ObjectReference)),
      _slider(typeid(SliderReference)),
      _state(typeid(StateReference)),
      _textInput(typeid(TextInputReference)),
      _text(typeid(TextReference)),
      _toggle(typeid(ToggleReference)),
      _video(typeid(VideoPlayerReference)) {}

StatefulUiManager& StatefulUiManager::Instance() {
    static StatefulUiManager instance;
    return instance;
}

engine::GameObject* StatefulUiManager::InstantiateTemplate(const engine::GameObject* templateObject) const {
    if (CustomInstantiateMethod) return CustomInstantiateMethod(templateObject);
    return engine::Instantiate(templateObject);
}

std::string StatefulUiManager::KindName(std::type_index kind) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    // "tidewind::ButtonReference" is cut after its last "::" to "ButtonReference"; if demangling
    // fails, the raw type name is used instead.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(kind.name(), nullptr, nullptr, &status), std::free);
    std::string full = status == 0 && demangled ? demangled.get() : kind.name();
    auto colon = full.rfind("::");
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

}  // namespace tidewind
