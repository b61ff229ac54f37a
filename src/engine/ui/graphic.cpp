/*
 * Supplies what drawn widgets share: material and canvas lookup, image sizing, and cached text
 * layout. A text widget describes itself through LayoutSettings; textInfo adds the rectangle's
 * size, compares the result with the key of the last layout and calls LayoutText only on a
 * difference. Link hit tests go through textInfo as well, so they see the current layout.
 */
#include "engine/ui/graphic.h"

#include "engine/object/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/rect_transform.h"

namespace tidewind::engine {

// One object serves every graphic without its own material, so a change made to it shows on all of
// them.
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

// Null when the object has a transform of another kind; callers have to check.
RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

// A sprite of 40 by 20 at 50 pixels per unit gives 80 by 40. A density of zero or less counts as
// 100, and no sprite gives a zero size.
Vector2 Image::NativeSize() const {
    const auto& s = activeSprite();
    if (!s) return {};
    float ppu = s->pixelsPerUnit > 0 ? s->pixelsPerUnit : 100;
    return s->size * (100.0f / ppu);
}

void Image::SetNativeSize() {
    auto* rt = rectTransform();
    if (!activeSprite() || !rt) return;
    // The anchors are brought together first, so that the size delta stands for the full size and
    // not for a difference from the anchored span.
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta(NativeSize());
}

}  // namespace tidewind::engine

namespace tidewind::engine {
namespace {
Vector2 RectSize(const RectTransform* rt) {
    Rect r = rt->rect();
    return {r.width, r.height};
}
}  // namespace

// The fields are listed by hand, so a new setting of this class must be added here or copies lose
// it.
TextGraphic::TextGraphic(const TextGraphic& other)
    : Graphic(other),
      verticalAlignment(other.verticalAlignment),
      wordWrapping(other.wordWrapping),
      richText(other.richText) {}

// The size limits count only with automatic sizing: when it is off, changing fontSizeMin from 18
// to 10 keeps the layout.
bool TextGraphic::Key::Matches(const TextLayoutSettings& s, uint64_t generation) const {
    return fonts == generation && text == s.text && font == s.font && fontSize == s.fontSize &&
           autoSize == s.autoSize &&
           (!autoSize || (fontSizeMin == s.fontSizeMin && fontSizeMax == s.fontSizeMax)) && wrap == s.wrap &&
           richText == s.richText && alignment == s.alignment && verticalAlignment == s.verticalAlignment &&
           size == s.size;
}

// Must store every field that Matches reads; one left out would force a layout at each call or
// hide a change.
void TextGraphic::Key::Assign(const TextLayoutSettings& s, uint64_t generation) {
    text.assign(s.text);
    font.assign(s.font);
    fontSize = s.fontSize;
    fontSizeMin = s.fontSizeMin;
    fontSizeMax = s.fontSizeMax;
    autoSize = s.autoSize;
    wrap = s.wrap;
    richText = s.richText;
    alignment = s.alignment;
    verticalAlignment = s.verticalAlignment;
    size = s.size;
    fonts = generation;
}

const TextInfo& TextGraphic::textInfo() const {
    TextLayoutSettings s = LayoutSettings();
    if (auto* rt = rectTransform()) s.size = RectSize(rt);
    uint64_t generation = Fonts::Generation();
    if (!_dirty && _key.Matches(s, generation)) return _info;
    // Flag and key are settled before the listeners run, so a listener that calls ForceMeshUpdate
    // gets its new layout at the next call, not a loop. Listeners edit the cached result itself,
    // so their changes last until the next layout. They must not add or remove listeners while
    // this loop runs.
    _dirty = false;
    _key.Assign(s, generation);
    LayoutText(s, _info);
    for (auto& [id, listener] : _preRender) listener(_info);
    return _info;
}

int TextGraphic::AddPreRenderListener(PreRenderListener listener) {
    // Ids start at 1 and are not reused after a removal.
    _preRender.emplace_back(++_nextListener, std::move(listener));
    return _nextListener;
}

void TextGraphic::RemovePreRenderListener(int id) {
    std::erase_if(_preRender, [id](const auto& l) { return l.first == id; });
}

// Projects the point onto the rectangle's right and up edges, so rotation and scale are undone.
// With a width of 200 shown over 400 pixels, a point 100 pixels along the edge gives 100 / 400 *
// 200 = 50. Points outside are not clamped, and an edge of no length gives 0.
Vector2 TextGraphic::ScreenToLocal(Vector2 p) const {
    auto* rt = rectTransform();
    if (!rt) return p;
    auto corners = rt->GetWorldCorners();
    Vector2 ll{corners[0].x, corners[0].y};
    Vector2 right = Vector2{corners[3].x, corners[3].y} - ll, up = Vector2{corners[1].x, corners[1].y} - ll;
    Vector2 size = RectSize(rt);
    float rr = Vector2::Dot(right, right), uu = Vector2::Dot(up, up);
    Vector2 d = p - ll;
    return {rr > 0 ? Vector2::Dot(d, right) / rr * size.x : 0,
            uu > 0 ? Vector2::Dot(d, up) / uu * size.y : 0};
}

bool TextGraphic::HasCharacter(uint32_t codepoint) const {
    // Any size would do, since the file decides which glyphs exist. The fallback fonts are not
    // asked.
    FontFace* face = Fonts::Get(LayoutSettings().font, 32);
    return face && face->Metrics(codepoint).present;
}

int TextGraphic::FindIntersectingLink(Vector2 screenPoint) const {
    // The qualifier is needed because this method's name hides the free function.
    return engine::FindIntersectingLink(textInfo(), ScreenToLocal(screenPoint));
}

TextLayoutSettings Text::LayoutSettings() const {
    TextLayoutSettings s;
    s.text = text;
    s.font = font;
    s.fontSize = static_cast<float>(fontSize);
    s.alignment = alignment;
    s.verticalAlignment = verticalAlignment;
    s.wrap = wordWrapping;
    s.richText = richText;
    return s;
}

TextLayoutSettings StyledText::LayoutSettings() const {
    TextLayoutSettings s;
    s.text = text;
    // A missing or unnamed font asset becomes "Default". The shared material is not passed on, so
    // changing it alone causes no new layout.
    s.font = font && !font->name.empty() ? std::string_view(font->name) : std::string_view("Default");
    s.fontSize = fontSize;
    s.autoSize = enableAutoSizing;
    s.fontSizeMin = fontSizeMin;
    s.fontSizeMax = fontSizeMax;
    s.alignment = horizontalAlignment;
    s.verticalAlignment = verticalAlignment;
    s.wrap = wordWrapping;
    s.richText = richText;
    return s;
}

}  // namespace tidewind::engine
