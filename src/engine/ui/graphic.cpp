#include "engine/ui/graphic.h"

#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {

MaterialPtr Graphic::DefaultMaterial() {
    static MaterialPtr shared = std::make_shared<Material>();
    return shared;
}

MaterialPtr Graphic::material() const {
    return _material ? _material : DefaultMaterial();
}

Canvas* Graphic::canvas() const {
    return gameObject() ? gameObject()->GetComponentInParent<Canvas>(true) : nullptr;
}

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

Vector2 Image::NativeSize() const {
    const auto& s = activeSprite();
    if (!s) return {};
    float ppu = s->pixelsPerUnit > 0 ? s->pixelsPerUnit : 100;
    return s->size * (100.0f / ppu);
}

void Image::SetNativeSize() {
    auto* rt = rectTransform();
    if (!activeSprite() || !rt) return;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(NativeSize());
}

}  // namespace tidewind::engine
