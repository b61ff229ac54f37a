#include "engine/ui/ui_assets.h"

namespace tidewind::engine {

std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>(*this);
    copy->_name = _name + " (Clone)";
    return copy;
}

void Material::SetFloat(const std::string& property, float value) {
    auto it = _floats.find(property);
    if (it != _floats.end()) it->second = value;
}

float Material::GetFloat(const std::string& property) const {
    auto it = _floats.find(property);
    return it == _floats.end() ? 0 : it->second;
}

}  // namespace tidewind::engine
