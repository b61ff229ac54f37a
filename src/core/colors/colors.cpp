/*
 * Finds entries by colour through an index into Collection, and colours by material through a scan
 * whose hits are remembered. Both stores are derived from Collection, so Reindex must follow a
 * change to it before the next look-up.
 */
#include "core/colors/colors.h"

namespace tidewind {

const Colors::Data& Colors::Get(ColorType colorType) const {
    static const Data empty;
    auto it = _index.find(colorType);
    return it == _index.end() ? empty : Collection[it->second].second;
}

ColorType Colors::FindColorType(const engine::Material* material) {
    if (auto it = _colorTypeByMaterial.find(material); it != _colorTypeByMaterial.end()) return it->second;
    if (!material) return {};
    for (auto& [type, data] : Collection)
        if (data.Material.get() == material) {
            _colorTypeByMaterial.emplace(material, type);
            return type;
        }
    // A miss is not remembered, so asking again for an unknown material scans the list again.
    return {};
}

void Colors::Reindex() {
    _index.clear();
    _colorTypeByMaterial.clear();
    for (size_t i = 0; i < Collection.size(); ++i) _index.emplace(Collection[i].first, i);
}

}  // namespace tidewind
