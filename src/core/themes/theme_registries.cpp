/*
 * Applies the scene's theme to renderers, objects and images. The SetTheme methods ask
 * TryGetSceneTheme for the theme and pass it to ApplyTheme, which looks it up in the component's
 * map; without a live scene scope they leave the component as it is.
 */
#include "core/themes/theme_registries.h"

#include "core/bootstrap/scene_scope_base.h"
#include "core/bootstrap/scope_h.h"
#include "core/views/view_painter.h"

namespace tidewind {

bool TryGetSceneTheme(ThemeType& theme) {
    auto* scope = ScopeH::FindScope<SceneScopeBase>();
    if (!scope || !scope->Container() || scope->Container()->IsDisposed()) return false;
    auto registered = scope->Container()->TryResolve<ThemeType>();
    // A live scope with no theme registered counts as Default and still returns true; on a false
    // return theme is left untouched.
    theme = registered ? *registered : ThemeType::Default;
    return true;
}

void RendererThemeRegistry::SetTheme() {
    ThemeType theme;
    if (TryGetSceneTheme(theme)) ApplyTheme(theme);
}

void RendererThemeRegistry::ApplyTheme(ThemeType themeType) {
    // A theme missing from the map falls back to Default; if that is missing too, the materials
    // stay as they are.
    if (!Registries.count(themeType)) themeType = ThemeType::Default;
    auto it = Registries.find(themeType);
    if (it == Registries.end()) return;
    // looked up each time: a clone copies the template's pointer
    _renderer = GetComponent<engine::Renderer>();
    if (_renderer) _renderer->SetSharedMaterials(it->second);
}

void ObjectThemeRegistry::SetTheme() {
    ThemeType theme;
    if (TryGetSceneTheme(theme)) ApplyTheme(theme);
}

void ObjectThemeRegistry::ApplyTheme(ThemeType themeType) {
    // Hide all first, then show at most one. When the theme is missing and ShouldDisplayDefault is
    // off, everything stays hidden.
    for (auto& [theme, object] : Registries)
        if (object) object->SetActive(false);
    auto it = Registries.find(themeType);
    if (it == Registries.end()) {
        if (!ShouldDisplayDefault) return;
        it = Registries.find(DefaultTheme);
        if (it == Registries.end()) return;
    }
    if (it->second) it->second->SetActive(true);
}

void ObjectThemeRegistry::RemapReferences(const engine::ObjectRemap& remap) {
    for (auto& [theme, object] : Registries) remap.Remap(object);
}

void ImageThemeRegistry::SetTheme() {
    ThemeType theme;
    if (TryGetSceneTheme(theme)) ApplyTheme(theme);
}

void ImageThemeRegistry::ApplyTheme(ThemeType themeType) {
    _image = GetComponent<engine::Image>();
    if (!_image) return;
    if (Registries.count(themeType)) {
        _image->SetEnabled(true);
    } else {
        // An image without this theme may be hidden here, yet it still takes the default theme's
        // sprite below if the map has one.
        _image->SetEnabled(ShouldDisplayDefault);
        themeType = DefaultTheme;
    }
    auto it = Registries.find(themeType);
    if (it == Registries.end()) return;
    _image->overrideSprite = it->second.Sprite;
    // A zero colour in the map means "keep the image's own".
    if (!ViewPainter::IsZero(it->second.Color)) _image->color = it->second.Color;
}

}  // namespace tidewind
