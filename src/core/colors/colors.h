#pragma once
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/colors/color_type.h"
#include "core/data_containers/data.h"
#include "engine/math/math.h"
#include "engine/ui/ui_assets.h"

namespace tidewind {

// The material, sprite and colour of each block colour.
class Colors : public tidewind::Data {
public:
    struct Data {
        engine::MaterialPtr Material;
        engine::SpritePtr Sprite;
        engine::Color Color = engine::Color::clear();
    };

    // In the asset's order; a colour listed twice keeps its first entry for Get.
    std::vector<std::pair<ColorType, Data>> Collection;

    // The empty entry when the colour has none.
    const Data& Get(ColorType colorType) const;
    // The first colour whose entry uses the material, remembered per material;
    // the default colour when none does.
    ColorType FindColorType(const engine::Material* material);
    ColorType FindColorType(const engine::MaterialPtr& material) { return FindColorType(material.get()); }

    // Rebuilds the look-up after Collection changed.
    void Reindex();

private:
    std::unordered_map<ColorType, size_t> _index;
    std::map<const engine::Material*, ColorType> _colorTypeByMaterial;
};

}  // namespace tidewind
