/*
 * Teaches the component registry to build UI components from JSON templates. For each type it
 * binds JSON keys to members, and adds a reader where a value needs a setter, a conversion, a
 * resource lookup or a later moment. The readers share ReadInto, which leaves a value alone when
 * its key is missing and warns when the type is wrong. Sprite and material fields are resolved by
 * ReadSpriteField and ReadMaterialField, and either may give null. RegisterUiComponentTypes has to
 * run before a template that names these types is read.
 */
#include "engine/ui/ui_components.h"


#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/ui/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_effect.h"
#include "engine/ui/video_player.h"

namespace tidewind::engine {
namespace {

// A missing key leaves `out` as the caller set it, so whatever the caller puts there first is the
// default. A present key of the wrong type is reported with the key's name and does not stop the
// rest of the read.
template <class T>
void ReadInto(const nlohmann::json& j, const char* key, T& out, TemplateReader& r) {
    auto it = j.find(key);
    if (it != j.end() && !FieldIO<T>::Read(*it, out, r))
        r.Warn(fmt::format("\"{}\" has the wrong type", key));
}

// Adds the keys that images and texts have in common, then returns the registration so that the
// caller can chain the type's own fields after them.
template <class G>
ComponentRegistration<G> RegisterGraphic(const char* name) {
    return ComponentRegistry::Register<G>(name)
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Reader([](G& g, const nlohmann::json& j, TemplateReader&) {
            // A "material" that is present but is no object still reaches SetMaterial, as null.
            // Without the key SetMaterial is not called at all.
            if (auto it = j.find("material"); it != j.end()) g.SetMaterial(ReadMaterialField(*it));
        });
}

template <class S>
ComponentRegistration<S> RegisterSelectable(const char* name) {
    return ComponentRegistry::Register<S>(name).Field("interactable", &Selectable::interactable);
}

// Takes the base class, so one reader serves both the horizontal and the vertical group. Keys that
// are left out keep the settings the group already has.
void ReadLayoutSettings(HorizontalOrVerticalLayoutGroup& g, const nlohmann::json& j, TemplateReader& r) {
    auto& s = g.settings;
    if (auto it = j.find("padding"); it != j.end()) {
        // Padding is read as four floats and cut to whole numbers towards zero, so 7.9 becomes 7.
        // Its order is left, right, top, bottom, unlike a sprite's border, which runs left,
        // bottom, right, top.
        Vector4 p{};
        if (FieldIO<Vector4>::Read(*it, p, r))
            s.padding = {int(p.x), int(p.y), int(p.z), int(p.w)};  // left, right, top, bottom
        else
            r.Warn("\"padding\" has the wrong type");
    }
    ReadInto(j, "spacing", s.spacing, r);
    ReadInto(j, "childAlignment", s.childAlignment, r);
    ReadInto(j, "reverseArrangement", s.reverseArrangement, r);
    ReadInto(j, "childControlWidth", s.childControlWidth, r);
    ReadInto(j, "childControlHeight", s.childControlHeight, r);
    ReadInto(j, "childForceExpandWidth", s.childForceExpandWidth, r);
    ReadInto(j, "childForceExpandHeight", s.childForceExpandHeight, r);
}

}  // namespace

// Tries the whole string as a sprite path first and as an atlas entry only if that finds nothing,
// so a sprite of its own wins over an atlas entry with the same path. A value that is no string
// gives null without a warning.
SpritePtr ReadSpriteField(const nlohmann::json& j) {
    if (!j.is_string()) return nullptr;
    auto path = j.get<std::string>();
    auto sprite = Sprites::Load(path);
    if (!sprite) {
        // The atlas form, "Atlas/Name", as images name sprites cut from one texture.
        auto slash = path.rfind('/');
        // The split is at the last slash: "UI/Icons/Gold" looks for "Gold" in the atlas
        // "UI/Icons". A path without a slash can't name an atlas, so no atlas is loaded for it.
        if (auto atlas = slash == std::string::npos ? nullptr : Sprites::LoadAtlas(path.substr(0, slash)))
            sprite = atlas->GetSprite(path.substr(slash + 1));
    }
    // Sprites::Load is silent on a miss, so this is where a wrong path gets reported, once both
    // forms have failed.
    if (!sprite) Log::Warning("No sprite at \"{}\"", path);
    return sprite;
}

// Makes a new material on each call, so two components with equal JSON don't share one and can be
// changed apart. Anything but an object gives null.
MaterialPtr ReadMaterialField(const nlohmann::json& j) {
    if (!j.is_object()) return nullptr;
    auto m = std::make_shared<Material>(j.value("name", std::string("Material")));
    if (auto it = j.find("shader"); it != j.end() && it->is_string()) {
        // An unknown shader costs only the shader: the material is still returned, with its name
        // and its floats.
        if (const Shader* shader = Shader::Find(it->get<std::string>()))
            m->SetShader(shader);
        else
            Log::Warning("Material \"{}\" names unknown shader \"{}\"; drawn as UI/Default", m->name(),
                         it->get<std::string>());
    }
    // Entries that aren't numbers are skipped without a warning, and the others are still
    // declared.
    if (auto it = j.find("floats"); it != j.end() && it->is_object())
        for (auto& [k, v] : it->items())
            if (v.is_number()) m->DeclareFloat(k, v.get<float>());
    return m;
}

void RegisterUiComponentTypes() {
    // Makes repeated calls harmless. It is a plain flag that is set before the work starts, so
    // calls must come from one thread at a time.
    static bool done = false;
    if (done) return;
    done = true;

    ComponentRegistry::Register<RectTransform>("RectTransform")
        .Reader([](RectTransform& rt, const nlohmann::json& j, TemplateReader& r) {
            // Starts from RectGeometry's own defaults, not from the component's present geometry,
            // so a missing key resets that part when the geometry is applied.
            RectGeometry g;
            ReadInto(j, "anchorMin", g.anchorMin, r);
            ReadInto(j, "anchorMax", g.anchorMax, r);
            ReadInto(j, "pivot", g.pivot, r);
            ReadInto(j, "anchoredPosition", g.anchoredPosition, r);
            ReadInto(j, "sizeDelta", g.sizeDelta, r);
            // Placed once the node has its parent: the anchored position is relative to it.
            Handle<RectTransform> self(&rt);
            // The geometry is captured by value because `g` is gone by the time this runs. The
            // component is held by handle and looked up again, since it may have been destroyed in
            // between; then nothing is placed.
            r.Defer([self, g] {
                if (auto* t = self.Get()) t->SetGeometry(g);
            });
        });
    ComponentRegistry::Register<Canvas>("Canvas")
        .Field("renderMode", &Canvas::renderMode)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("planeDistance", &Canvas::planeDistance);
    ComponentRegistry::Register<CanvasScaler>("CanvasScaler")
        .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
    // The member is bound directly, past the clamp in SetTransitionRate. A rate outside 0 to 1 is
    // still harmless, because UIEffect::Apply clamps it again.
    ComponentRegistry::Register<UIEffect>("UIEffect").Field("transitionRate", &UIEffect::transitionRate);
    ComponentRegistry::Register<CanvasGroup>("CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    // This type and some others here have no keys to read, but they still need an entry so that a
    // template can name them.
    ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster");
    ComponentRegistry::Register<RectMask2D>("RectMask2D");
    ComponentRegistry::Register<EventSystem>("EventSystem")
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
    ComponentRegistry::Register<StandaloneInputModule>("StandaloneInputModule");

    RegisterGraphic<Image>("Image")
        .Field("imageType", &Image::type)  // "type" names the component itself
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillCenter", &Image::fillCenter)
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier)
        .Reader([](Image& i, const nlohmann::json& j, TemplateReader& r) {
            // A null sprite in the template clears the image's sprite, while a missing key leaves
            // it alone.
            if (auto it = j.find("sprite"); it != j.end()) i.sprite = ReadSpriteField(*it);
            // An image without "fillAmount" is set to 1, not left at its present amount, since the
            // setter is called either way.
            float fill = 1;
            ReadInto(j, "fillAmount", fill, r);
            i.SetFillAmount(fill);
        });
    RegisterGraphic<Text>("Text")
        .Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("verticalAlignment", &TextGraphic::verticalAlignment)
        .Field("wordWrapping", &TextGraphic::wordWrapping)
        .Field("richText", &TextGraphic::richText);
    RegisterGraphic<StyledText>("StyledText")
        .Field("text", &StyledText::text)
        .Field("fontSize", &StyledText::fontSize)
        .Field("fontSizeMin", &StyledText::fontSizeMin)
        .Field("fontSizeMax", &StyledText::fontSizeMax)
        .Field("enableAutoSizing", &StyledText::enableAutoSizing)
        .Field("horizontalAlignment", &StyledText::horizontalAlignment)
        .Field("verticalAlignment", &TextGraphic::verticalAlignment)
        .Field("wordWrapping", &TextGraphic::wordWrapping)
        .Field("richText", &TextGraphic::richText)
        .Reader([](StyledText& t, const nlohmann::json& j, TemplateReader&) {
            // A font asset by name: a font file of that name, else the default.
            if (auto it = j.find("font"); it != j.end() && it->is_string()) {
                // The asset carries just the name, and its material stays null. Each text gets an
                // asset of its own, so compare fonts by name and not by pointer.
                auto asset = std::make_shared<FontAsset>();
                asset->name = it->get<std::string>();
                t.font = std::move(asset);
            }
        });

    RegisterSelectable<Button>("Button");
    RegisterSelectable<Toggle>("Toggle").Reader([](Toggle& t, const nlohmann::json& j, TemplateReader& r) {
        // Starts from the toggle's present state, so a missing or mistyped key sets the same state
        // again.
        bool on = t.isOn();
        ReadInto(j, "isOn", on, r);
        t.SetIsOnWithoutNotify(on);
    });
    RegisterSelectable<Slider>("Slider")
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Reader([](Slider& s, const nlohmann::json& j, TemplateReader& r) {
            // The value has no plain member to bind, so it is read into a local that starts at the
            // slider's present value and is handed back through the setter.
            float v = s.value();
            ReadInto(j, "value", v, r);
            s.SetValueWithoutNotify(v);
        });
    // The keys are bound to members of InputFieldBase, as they are for StyledInputField below, so
    // a new key for both kinds has to be added in both places.
    RegisterSelectable<InputField>("InputField")
        .Field("characterLimit", &InputFieldBase::characterLimit)
        .Field("multiLine", &InputFieldBase::multiLine);
    RegisterSelectable<StyledInputField>("StyledInputField")
        .Field("characterLimit", &InputFieldBase::characterLimit)
        .Field("multiLine", &InputFieldBase::multiLine);
    RegisterSelectable<Dropdown>("Dropdown").Field("options", &DropdownBase::options);
    RegisterSelectable<StyledDropdown>("StyledDropdown").Field("options", &DropdownBase::options);

    ComponentRegistry::Register<LayoutElement>("LayoutElement")
        .Field("ignoreLayout", &LayoutElement::ignoreLayout)
        .Field("minWidth", &LayoutElement::minWidth)
        .Field("minHeight", &LayoutElement::minHeight)
        .Field("preferredWidth", &LayoutElement::preferredWidth)
        .Field("preferredHeight", &LayoutElement::preferredHeight)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight);
    ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup").Reader(ReadLayoutSettings);
    ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup").Reader(ReadLayoutSettings);

    // "states": [{"name", "duration", "curves": [{"path", "property" (localPosition, localScale,
    // localEulerAngles), "from", "to", "ease" (an easing's name)}], "switches": [{"path", "active",
    // "atEnd"}]}]: what a trigger of the state's name plays.
    ComponentRegistry::Register<Animator>("Animator")
        .Reader([](Animator& a, const nlohmann::json& j, TemplateReader& reader) {
            // Without "states" the animator keeps what it has. The last argument is the label
            // "Animator", passed along with the reader.
            if (auto it = j.find("states"); it != j.end()) a.states = ReadAnimatorStates(*it, reader, "Animator");
        });
    // Whether the player is playing is private state with no key here, so a template can choose
    // the clip and looping but can't start playback.
    ComponentRegistry::Register<VideoPlayer>("VideoPlayer")
        .Field("clip", &VideoPlayer::clip)
        .Field("isLooping", &VideoPlayer::isLooping);
}

}  // namespace tidewind::engine
