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

bool Animator::GetBool(int id) const {
    return Read(_bools, id);
}
bool Animator::GetTrigger(std::string_view name) const {
    return Read(_triggers, StringToHash(name));
}
int Animator::GetInteger(std::string_view name) const {
    return Read(_ints, StringToHash(name));
}
float Animator::GetFloat(std::string_view name) const {
    return Read(_floats, StringToHash(name));
}

}  // namespace tidewind::engine
