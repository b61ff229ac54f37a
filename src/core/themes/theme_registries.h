#pragma once
#include <map>
#include <vector>

#include "core/colors/theme_type.h"
#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/object/game_object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_assets.h"

namespace tidewind {

// The theme registered in the current scene's scope; false without a built scene scope.
bool TryGetSceneTheme(ThemeType& theme);

// Swaps a renderer's materials for the scene's theme.
class RendererThemeRegistry : public engine::Component {
public:
    std::map<ThemeType, std::vector<engine::MaterialPtr>> Registries;

    void SetTheme();
    void ApplyTheme(ThemeType themeType);

protected:
    void OnEnable() override { SetTheme(); }
    void Start() override { SetTheme(); }

private:
    engine::Renderer* _renderer = nullptr;
};

// Shows the one object of the scene's theme.
class ObjectThemeRegistry : public engine::Component {
public:
    ThemeType DefaultTheme = ThemeType::Default;
    bool ShouldDisplayDefault = true;
    std::map<ThemeType, engine::GameObject*> Registries;

    void SetTheme();
    void ApplyTheme(ThemeType themeType);
    void RemapReferences(const engine::ObjectRemap& remap) override;

protected:
    void OnEnable() override { SetTheme(); }
};

// Gives an image the sprite and colour of the scene's theme.
class ImageThemeRegistry : public engine::Component {
public:
    struct Data {
        engine::SpritePtr Sprite;
        engine::Color Color = engine::Color::clear();
    };
    ThemeType DefaultTheme = ThemeType::Default;
    bool ShouldDisplayDefault = true;
    std::map<ThemeType, Data> Registries;

    void SetTheme();
    void ApplyTheme(ThemeType themeType);

protected:
    void OnEnable() override { SetTheme(); }

private:
    engine::Image* _image = nullptr;
};

}  // namespace tidewind
