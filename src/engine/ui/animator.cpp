#include "engine/ui/animator.h"

namespace tidewind::engine {
namespace {
template <class M>
auto Read(const M& map, int id) -> typename M::mapped_type {
    auto it = map.find(id);
    return it == map.end() ? typename M::mapped_type{} : it->second;
}
}  // namespace

int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return static_cast<int>(h);
}

AnimatorControllerParameter::AnimatorControllerParameter(std::string name,
                                                         AnimatorControllerParameterType type)
    : name(std::move(name)), nameHash(Animator::StringToHash(this->name)), type(type) {}

void Animator::SetRuntimeAnimatorController(std::shared_ptr<const RuntimeAnimatorController> controller) {
    _controller = std::move(controller);
    Rebind();
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    static const std::vector<AnimatorControllerParameter> none;
    return _controller ? _controller->parameters : none;
}

void Animator::Rebind() {
    _bools.clear();
    _triggers.clear();
    _ints.clear();
    _floats.clear();
    for (auto& p : parameters()) {
        switch (p.type) {
            case AnimatorControllerParameterType::Float:
                _floats[p.nameHash] = p.defaultFloat;
                break;
            case AnimatorControllerParameterType::Int:
                _ints[p.nameHash] = p.defaultInt;
                break;
            case AnimatorControllerParameterType::Bool:
                _bools[p.nameHash] = p.defaultBool;
                break;
            case AnimatorControllerParameterType::Trigger:
                break;
        }
    }
}

bool Animator::GetBool(int id) const {
    return Read(_bools, id);
}
bool Animator::GetTrigger(std::string_view name) const {
    return GetTrigger(StringToHash(name));
}
bool Animator::GetTrigger(int id) const {
    return Read(_triggers, id);
}
int Animator::GetInteger(int id) const {
    return Read(_ints, id);
}
float Animator::GetFloat(int id) const {
    return Read(_floats, id);
}

}  // namespace tidewind::engine
