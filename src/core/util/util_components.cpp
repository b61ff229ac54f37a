/*
 * Registers four components with the template registry and supplies the JSON readers for the three
 * theme registries among them. Those readers share ReadThemeMap, which turns each key into a theme
 * and hands the value to a callback that fills that theme's entry. Bad theme names are reported
 * through the TemplateReader and skipped, so one wrong key does not stop the rest of the component
 * from loading.
 */
#include "core/util/util_components.h"

#include <fmt/format.h>

#include "core/themes/theme_registries.h"
#include "core/util/release_build_visibility.h"
#include "engine/object/component_registry.h"
#include "engine/prefs/enum_text.h"
#include "engine/render/render_assets.h"
#include "engine/ui/ui_components.h"

namespace tidewind {
namespace {
using engine::TemplateReader;
using json = nlohmann::json;

// "Registries": an object keyed by theme name ("Hard"); each value read by `read`. A key that
// names no theme is left out with one warning.
template <class Read>
void ReadThemeMap(const json& j, const char* owner, TemplateReader& reader, Read read) {
    // A missing key is no error and leaves the registry as it is; find also gives end() when j is
    // not an object.
    auto it = j.find("Registries");
    if (it == j.end()) return;
    if (!it->is_object())
        return reader.Warn(fmt::format("field \"Registries\" of {} is not an object", owner));
    // nlohmann::json keeps object keys sorted, so themes are read, and warnings given, in key
    // order and not in the order of the text.
    for (auto& [key, value] : it->items()) {
        auto theme = engine::EnumFromName<ThemeType>(key);
        if (!theme) {
            reader.Warn(fmt::format("\"Registries\" of {} names no theme \"{}\"; left out", owner, key));
            continue;
        }
        read(*theme, value);
    }
}

// "DefaultTheme" by name.
void ReadDefaultTheme(const json& j, ThemeType& out, const char* owner, TemplateReader& reader) {
    auto it = j.find("DefaultTheme");
    if (it == j.end()) return;
    // The type is tested first because get<std::string>() throws on other types; a number is thus
    // reported like an unknown name.
    auto theme = it->is_string() ? engine::EnumFromName<ThemeType>(it->get<std::string>()) : std::nullopt;
    if (theme)
        out = *theme;
    else
        reader.Warn(fmt::format("field \"DefaultTheme\" of {} names no theme; Default kept", owner));
}

// A string is loaded as a material by that name, while an object describes one in place, called
// "Material" if it gives no name. Any other value gives null, which the caller skips.
engine::MaterialPtr ReadMaterial(const json& m) {
    if (m.is_string()) return engine::RenderAssets::LoadMaterial(m.get<std::string>());
    if (m.is_object())
        return engine::RenderAssets::MaterialFromJson(m, m.value("name", std::string("Material")));
    return nullptr;
}
}  // namespace

void RegisterUtilComponents() {
    // The registered name is a string of its own, so renaming the C++ class does not change it.
    engine::ComponentRegistry::Register<ReleaseBuildVisibility>("ReleaseBuildVisibility")
        .Field("State", &ReleaseBuildVisibility::State);
    // Each theme's materials, as a renderer's "materials" lists them.
    engine::ComponentRegistry::Register<RendererThemeRegistry>("RendererThemeRegistry")
        .Reader([](RendererThemeRegistry& r, const json& j, TemplateReader& reader) {
            ReadThemeMap(j, "RendererThemeRegistry", reader, [&](ThemeType theme, const json& value) {
                // The theme is looked up before the value is checked; a value that is not an array
                // then adds no materials and gives no warning.
                auto& materials = r.Registries[theme];
                if (!value.is_array()) return;
                // Materials that come back null are left out, so positions here can differ from
                // those in the template.
                for (auto& m : value)
                    if (auto material = ReadMaterial(m)) materials.push_back(material);
            });
        });
    // Each theme's object, a reference inside the template.
    engine::ComponentRegistry::Register<ObjectThemeRegistry>("ObjectThemeRegistry")
        .Field("ShouldDisplayDefault", &ObjectThemeRegistry::ShouldDisplayDefault)
        .Reader([](ObjectThemeRegistry& r, const json& j, TemplateReader& reader) {
            // The member is passed by reference and written only for a valid name; otherwise it
            // keeps its initial value.
            ReadDefaultTheme(j, r.DefaultTheme, "ObjectThemeRegistry", reader);
            ReadThemeMap(j, "ObjectThemeRegistry", reader, [&](ThemeType theme, const json& value) {
                engine::FieldIO<engine::GameObject*>::Read(value, r.Registries[theme], reader);
            });
        });
    // Each theme's sprite and colour ({"Sprite": ..., "Color": [r, g, b, a]}).
    engine::ComponentRegistry::Register<ImageThemeRegistry>("ImageThemeRegistry")
        .Field("ShouldDisplayDefault", &ImageThemeRegistry::ShouldDisplayDefault)
        .Reader([](ImageThemeRegistry& r, const json& j, TemplateReader& reader) {
            ReadDefaultTheme(j, r.DefaultTheme, "ImageThemeRegistry", reader);
            ReadThemeMap(j, "ImageThemeRegistry", reader, [&](ThemeType theme, const json& value) {
                auto& data = r.Registries[theme];
                // A value of another type is passed over without a warning, and the entry keeps
                // what it holds.
                if (!value.is_object()) return;
                // Both keys are optional and read separately: {"Color": [1, 0, 0, 1]} sets the
                // colour and leaves the sprite alone.
                if (auto s = value.find("Sprite"); s != value.end())
                    data.Sprite = engine::ReadSpriteField(*s);
                if (auto c = value.find("Color"); c != value.end())
                    engine::FieldIO<engine::Color>::Read(*c, data.Color, reader);
            });
        });
}

}  // namespace tidewind
