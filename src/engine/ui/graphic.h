#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_assets.h"

namespace tidewind::engine {

class Canvas;
class RectTransform;

// Anything drawn on a canvas. Rays hit it when it is a raycast target, running, and the
// point lies in its rectangle (and its own test agrees).
class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;

    // The material drawn with: its own when set, else the shared default.
    MaterialPtr material() const;
    void SetMaterial(MaterialPtr m) { _material = std::move(m); }
    bool hasOwnMaterial() const { return _material != nullptr; }

    Canvas* canvas() const;
    RectTransform* rectTransform() const;
    // A narrower hit test than the rectangle; screen point in canvas space.
    virtual bool Raycast(Vector2 /*screenPoint*/) const { return true; }
    // Whether a touch on it counts as over the UI for what lies behind the screens: an input
    // blocker that only shuts the screens leaves the world's touches alone.
    virtual bool HidesWorldTouches() const { return true; }

    static MaterialPtr DefaultMaterial();

private:
    MaterialPtr _material;
};

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Graphic {
public:
    SpritePtr sprite;
    SpritePtr overrideSprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool preserveAspect = false;
    bool fillCenter = true;
    float pixelsPerUnitMultiplier = 1;

    float fillAmount() const { return _fillAmount; }
    void SetFillAmount(float v) { _fillAmount = Mathf::Clamp01(v); }
    // The sprite in use: the override when there is one.
    const SpritePtr& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
    // The sprite's size in canvas units.
    Vector2 NativeSize() const;
    void SetNativeSize();

private:
    float _fillAmount = 1;
};

// What the legacy and the styled text share: the laid-out characters, made again only
// when something they depend on changed, so an unchanged text costs a comparison a frame.
class TextGraphic : public Graphic {
public:
    using PreRenderListener = std::function<void(TextInfo&)>;

    TextVerticalAlignment verticalAlignment = TextVerticalAlignment::Middle;
    bool wordWrapping = true;
    bool richText = true;

    TextGraphic() = default;
    // A copy lays itself out again and starts without listeners.
    TextGraphic(const TextGraphic& other);
    TextGraphic& operator=(const TextGraphic&) = delete;

    // The layout of the text as it is now.
    const TextInfo& textInfo() const;
    // Lays the text out again at the next look even when nothing changed.
    void ForceMeshUpdate() { _dirty = true; }
    // Runs after every layout, before the text is drawn: may move the vertices.
    int AddPreRenderListener(PreRenderListener listener);
    void RemovePreRenderListener(int id);
    // The link under a screen point (overlay canvas: screen pixels), or -1.
    int FindIntersectingLink(Vector2 screenPoint) const;
    // A screen point in the rectangle's own units, origin at its lower-left corner.
    Vector2 ScreenToLocal(Vector2 screenPoint) const;
    // Whether the text's font has a glyph for the character (false without any font).
    bool HasCharacter(uint32_t codepoint) const;

protected:
    virtual TextLayoutSettings LayoutSettings() const = 0;

private:
    struct Key {
        std::string text, font;
        float fontSize = 0, fontSizeMin = 0, fontSizeMax = 0;
        bool autoSize = false, wrap = false, richText = false;
        TextAlignment alignment = TextAlignment::Left;
        TextVerticalAlignment verticalAlignment = TextVerticalAlignment::Middle;
        Vector2 size;
        uint64_t fonts = 0;
        bool Matches(const TextLayoutSettings& s, uint64_t generation) const;
        void Assign(const TextLayoutSettings& s, uint64_t generation);
    };
    mutable TextInfo _info;
    mutable Key _key;
    mutable bool _dirty = true;
    std::vector<std::pair<int, PreRenderListener>> _preRender;
    int _nextListener = 0;
};

// The legacy text widget.
class Text : public TextGraphic {
public:
    std::string text;
    std::string font = "Default";
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::Left;

protected:
    TextLayoutSettings LayoutSettings() const override;
};

// The styled-text widget: rich text with font assets and automatic sizing.
class StyledText : public TextGraphic {
public:
    std::string text;
    FontAssetPtr font;
    MaterialPtr fontSharedMaterial;
    float fontSize = 36;
    float fontSizeMin = 18;
    float fontSizeMax = 72;
    bool enableAutoSizing = false;
    TextAlignment horizontalAlignment = TextAlignment::Left;

protected:
    TextLayoutSettings LayoutSettings() const override;
};

}  // namespace tidewind::engine
