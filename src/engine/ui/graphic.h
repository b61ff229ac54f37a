#pragma once
#include <string>

#include "engine/math/math.h"
#include "engine/object/component.h"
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

enum class TextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3 };

// The legacy text widget.
class Text : public Graphic {
public:
    std::string text;
    std::string font = "Default";
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::Left;
};

// The styled-text widget: rich text with font assets and automatic sizing.
class StyledText : public Graphic {
public:
    std::string text;
    FontAssetPtr font;
    MaterialPtr fontSharedMaterial;
    float fontSize = 36;
    float fontSizeMin = 18;
    float fontSizeMax = 72;
    bool enableAutoSizing = false;
    TextAlignment horizontalAlignment = TextAlignment::Left;
};

}  // namespace tidewind::engine
