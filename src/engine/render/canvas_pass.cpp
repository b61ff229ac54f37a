#include <algorithm>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "engine/object/game_object.h"
#include "engine/render/render_pipeline.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen_mapping.h"
#include "engine/ui/ui_effect.h"

namespace tidewind::engine {
namespace {

// What a component is to the walk. Found by one cast per class and then looked up by its type:
// casting every component of every node walked cost most of a screen's frame.
enum class Part : unsigned char {
    None,
    Rect,
    Image,
    Text,
    StyledText,
    OtherGraphic,
    Group,
    Mask,
    Canvas,
    Effect
};

Part PartOf(const Component& c) {
    static std::unordered_map<const std::type_info*, Part> known = [] {
        std::unordered_map<const std::type_info*, Part> m;
        m.reserve(256);
        return m;
    }();
    const std::type_info* type = &typeid(c);
    if (auto it = known.find(type); it != known.end()) return it->second;
    Part part = Part::None;
    if (dynamic_cast<const RectTransform*>(&c))
        part = Part::Rect;
    else if (dynamic_cast<const Image*>(&c))
        part = Part::Image;
    else if (dynamic_cast<const Text*>(&c))
        part = Part::Text;
    else if (dynamic_cast<const StyledText*>(&c))
        part = Part::StyledText;
    else if (dynamic_cast<const Graphic*>(&c))
        part = Part::OtherGraphic;
    else if (dynamic_cast<const CanvasGroup*>(&c))
        part = Part::Group;
    else if (dynamic_cast<const RectMask2D*>(&c))
        part = Part::Mask;
    else if (dynamic_cast<const Canvas*>(&c))
        part = Part::Canvas;
    else if (dynamic_cast<const UIEffect*>(&c))
        part = Part::Effect;
    known.emplace(type, part);
    return part;
}

bool IsGraphic(Part p) {
    return p == Part::Image || p == Part::Text || p == Part::StyledText || p == Part::OtherGraphic;
}

// Per node under a mask (by instance id): whether all its subtree drew, the last time it was
// walked, lay inside the node's own box, so the walk may skip the subtree whole while the box is
// masked away and a long scrolled list costs what shows of it. Entries of nodes not walked for
// a while are dropped.
struct CullHint {
    bool drawsInsideBox = false;
    uint32_t walked = 0;
};
class CullHints {
public:
    CullHints() { _hints.reserve(1024); }
    CullHint& Of(int node) {
        auto& h = _hints[node];
        h.walked = _walk;
        return h;
    }
    uint32_t Walks() const { return _walk; }
    void NextWalk() {
        constexpr uint32_t kForgetAfter = 600;
        if (++_walk % kForgetAfter != 0) return;
        std::erase_if(_hints, [&](const auto& e) { return _walk - e.second.walked > kForgetAfter; });
    }

private:
    std::unordered_map<int, CullHint> _hints;
    uint32_t _walk = 0;
};

struct SortedItem {
    CanvasItem item;
    int64_t sequence;
};

struct CanvasWalk {
    RenderFrame* frame = nullptr;
    std::vector<SortedItem> items;
    int64_t sequence = 0;
    // World-space canvases are projected through the first camera drawn.
    const CameraPass* worldCamera = nullptr;
    // The root canvas being walked, and its way onto the screen.
    const Canvas* root = nullptr;
    const CanvasSpace::ScreenMapping* screen = nullptr;
    CullHints hints;
};
CanvasWalk& Walk() {
    static CanvasWalk w;
    return w;
}

Vector2 Project(const CameraPass& pass, const RenderFrame& frame, Vector3 world) {
    Vector3 eye = pass.view.MultiplyPoint3x4(world);
    Vector4 clip = pass.projection * Vector4{eye.x, eye.y, eye.z, 1};
    float w = clip.w != 0 ? clip.w : 1e-6f;
    return {(clip.x / w + 1) * 0.5f * frame.width, (clip.y / w + 1) * 0.5f * frame.height};
}

// Shrinks the quad for a horizontal or vertical fill; radial fills draw whole.
void ApplyFill(const Image& image, CanvasItem& item) {
    if (image.type != ImageType::Filled || image.fillAmount() >= 1) return;
    float f = image.fillAmount();
    Vector2* c = item.corners;  // ll, ul, ur, lr
    auto lerp = [](Vector2 a, Vector2 b, float t) { return a + (b - a) * t; };
    if (image.fillMethod == FillMethod::Horizontal) {
        if (image.fillOrigin == 0) {
            c[2] = lerp(c[1], c[2], f);
            c[3] = lerp(c[0], c[3], f);
        } else {
            c[1] = lerp(c[2], c[1], f);
            c[0] = lerp(c[3], c[0], f);
        }
    } else if (image.fillMethod == FillMethod::Vertical) {
        if (image.fillOrigin == 0) {
            c[1] = lerp(c[0], c[1], f);
            c[2] = lerp(c[3], c[2], f);
        } else {
            c[0] = lerp(c[1], c[0], f);
            c[3] = lerp(c[2], c[3], f);
        }
    }
}

// The screen box around what a subtree drew (or would have drawn but for its masks).
struct Extent {
    bool any = false;
    Vector2 lo, hi;
    void Add(Vector2 a, Vector2 b) {
        lo = any ? Vector2{std::min(lo.x, a.x), std::min(lo.y, a.y)} : a;
        hi = any ? Vector2{std::max(hi.x, b.x), std::max(hi.y, b.y)} : b;
        any = true;
    }
    void Add(const Rect& r) { Add({r.x, r.y}, {r.x + r.width, r.y + r.height}); }
    void Add(const Extent& e) {
        if (e.any) Add(e.lo, e.hi);
    }
    // Nothing drawn says nothing about what the subtree may draw next: not within.
    bool Within(const Rect& r) const {
        constexpr float kSlack = 0.5f;  // pixels: rounding of the projected corners
        return any && (lo.x >= r.x - kSlack && lo.y >= r.y - kSlack && hi.x <= r.x + r.width + kSlack &&
                       hi.y <= r.y + r.height + kSlack);
    }
};

Rect BoxOf(const Vector2 (&corners)[4]) {
    Vector2 lo = corners[0], hi = corners[0];
    for (const auto& c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool Overlaps(const Rect& a, const Rect& b) {
    Rect r = IntersectRects(a, b);
    return r.width > 0 && r.height > 0;
}

// A node's rectangle, worked out once per walk from its parent's size (asking the node would
// walk up to the canvas for every node and every graphic), and its corners on the screen.
struct NodePlace {
    Rect local;
    Vector2 screen[4];  // lower-left, upper-left, upper-right, lower-right
    bool onScreen = false;
};

// The rectangle alone; the corners only when asked for (ProjectCorners): a node that draws
// nothing and is under no mask needs none.
NodePlace Place(const RectTransform& node, Vector2 parentSize) {
    NodePlace place;
    place.local = node.geometry().LocalRect(parentSize);
    return place;
}

void ProjectCorners(const CanvasWalk& walk, const RectTransform& node, RenderMode mode, NodePlace& place) {
    if (place.onScreen || (mode == RenderMode::WorldSpace && !walk.worldCamera)) return;
    const Rect r = place.local;
    const Vector3 world[4] = {node.TransformPoint({r.x, r.y, 0}),
                              node.TransformPoint({r.x, r.y + r.height, 0}),
                              node.TransformPoint({r.x + r.width, r.y + r.height, 0}),
                              node.TransformPoint({r.x + r.width, r.y, 0})};
    for (int i = 0; i < 4; ++i)
        place.screen[i] = mode == RenderMode::WorldSpace ? Project(*walk.worldCamera, *walk.frame, world[i])
                                                         : walk.screen->ToScreen(world[i]);
    place.onScreen = true;
}

void AddGraphic(CanvasWalk& walk, const Graphic& g, Part kind, const NodePlace& place, const UIEffect* effect,
                RenderMode mode, int sortingOrder, float alpha, const std::optional<Rect>& clip,
                Extent& drawn) {
    if (!place.onScreen || kind == Part::OtherGraphic) return;
    CanvasItem item;
    for (int i = 0; i < 4; ++i) item.corners[i] = place.screen[i];
    if (effect) {
        if (effect->transitionRate >= 1) return;
        effect->Apply(item.corners);
    }
    // Font sizes are in canvas units; a scaled screen canvas draws them in pixels.
    float pixelScale = 1;
    const Rect local = place.local;
    if (float h = local.height; mode != RenderMode::WorldSpace && h > 0)
        pixelScale = (item.corners[1] - item.corners[0]).magnitude() / h;
    item.color = g.color;
    item.color.a *= alpha;
    item.sortingOrder = sortingOrder;
    item.source = &g;
    if (g.hasOwnMaterial()) {
        const Shader* shader = g.material()->shader();
        item.cutByHoles = shader && shader->kind() == ShaderKind::UICutout;
    }
    // The kind says which class it is: no cast needed to reach its fields.
    if (kind == Part::Image) {
        auto& image = static_cast<const Image&>(g);
        item.kind = CanvasItemKind::Image;
        if (auto& s = image.activeSprite()) item.sprite = s->name;
        ApplyFill(image, item);
    } else if (kind == Part::Text) {
        auto& text = static_cast<const Text&>(g);
        item.kind = CanvasItemKind::Text;
        item.text = text.text;
        item.fontSize = static_cast<float>(text.fontSize) * pixelScale;
        item.alignment = static_cast<int>(text.alignment);
    } else {
        auto& styled = static_cast<const StyledText&>(g);
        item.kind = CanvasItemKind::Text;
        item.text = styled.text;
        item.fontSize = styled.fontSize * pixelScale;
        item.alignment = static_cast<int>(styled.horizontalAlignment);
    }
    if (item.alignment > 2) item.alignment = 0;
    if (kind != Part::Image) {
        item.localSize = {local.width, local.height};
        item.textInfo = &static_cast<const TextGraphic&>(g).textInfo();
    }
    if (item.color.a <= 0) return;
    if (clip) {
        drawn.Add(BoxOf(item.corners));
        item.clipped = true;
        item.clip = *clip;
        // Wholly masked away: nothing of it would show.
        Rect shown = item.VisibleBox();
        if (shown.width <= 0 || shown.height <= 0) return;
    }
    walk.items.push_back({item, walk.sequence++});
}

// Depth first in hierarchy order; groups multiply their alpha down the tree and masks narrow
// the clip. Under a mask, a subtree that last drew inside its own box is skipped whole while
// that box is masked away: a long scrolled list costs what shows of it. `drawn` gathers the
// screen box of what the subtree drew, for that test.
void WalkTree(CanvasWalk& walk, const GameObject* go, RenderMode mode, int sortingOrder, float alpha,
              std::optional<Rect> clip, Vector2 parentSize, Extent& drawn) {
    if (!go->activeInHierarchy()) return;
    const bool screenSpace = mode != RenderMode::WorldSpace;
    const Transform* t = go->transform();
    const RectTransform* node = PartOf(*t) == Part::Rect ? static_cast<const RectTransform*>(t) : nullptr;
    NodePlace place;
    if (node) place = Place(*node, parentSize);
    Rect box{};
    auto project = [&] {
        if (!node || place.onScreen) return;
        ProjectCorners(walk, *node, mode, place);
        if (place.onScreen) box = BoxOf(place.screen);
    };
    CullHint* hint = nullptr;
    if (node && clip && screenSpace) {
        project();
        hint = &walk.hints.Of(go->GetInstanceID());
        // Each skipped subtree is walked again now and then, spread over the frames, in case
        // something in it moved out of its box while it was not looked at.
        constexpr uint32_t kLookAgainEvery = 24;
        const bool lookAgain =
            (walk.hints.Walks() + static_cast<uint32_t>(go->GetInstanceID())) % kLookAgainEvery == 0;
        if (hint->drawsInsideBox && !lookAgain && !Overlaps(box, *clip)) {
            drawn.Add(box);
            return;
        }
    }
    // The first mask, effect and canvas of the object count, as their lookups find them.
    const UIEffect* effect = nullptr;
    bool masked = false, effected = false, sorted = false, anyGraphic = false;
    const int count = go->componentCount();
    for (int i = 0; i < count; ++i) {
        const Component* c = go->GetComponentAt(i);
        switch (PartOf(*c)) {
            case Part::Mask:
                if (std::exchange(masked, true)) break;
                if (c->enabled() && screenSpace && node) {
                    project();
                    clip = clip ? IntersectRects(*clip, box) : box;
                }
                break;
            case Part::Group: {
                auto* group = static_cast<const CanvasGroup*>(c);
                if (group->enabled()) alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
                break;
            }
            case Part::Canvas: {
                if (std::exchange(sorted, true)) break;
                auto* canvas = static_cast<const Canvas*>(c);
                if (canvas->overrideSorting && canvas->enabled()) sortingOrder = canvas->sortingOrder;
                break;
            }
            case Part::Effect:
                if (!std::exchange(effected, true) && c->enabled()) effect = static_cast<const UIEffect*>(c);
                break;
            case Part::Image:
            case Part::Text:
            case Part::StyledText:
            case Part::OtherGraphic:
                anyGraphic = true;
                break;
            case Part::Rect:
            case Part::None:
                break;
        }
    }
    if (alpha <= 0) return;
    Extent mine;
    if (anyGraphic) project();
    if (anyGraphic)
        for (int i = 0; i < count; ++i) {
            const Component* c = go->GetComponentAt(i);
            if (const Part part = PartOf(*c); IsGraphic(part) && c->isActiveAndEnabled())
                AddGraphic(walk, static_cast<const Graphic&>(*c), part, place, effect, mode, sortingOrder,
                           alpha, clip, mine);
        }
    // a node that is no UI node gives its children no rectangle to lay out in
    const Vector2 size = node ? Vector2{place.local.width, place.local.height} : Vector2{};
    for (auto* child : go->transform()->children())
        WalkTree(walk, child->gameObject(), mode, sortingOrder, alpha, clip, size, mine);
    if (hint) hint->drawsInsideBox = mine.Within(box);
    drawn.Add(mine);
}

void VisitRootCanvas(GameObject* go, void* context) {
    auto* canvas = go->GetComponent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled() || !canvas->isRootCanvas()) return;
    CanvasSpace::PlaceOnScreen(*canvas);
    auto& walk = *static_cast<CanvasWalk*>(context);
    walk.root = canvas;
    const CanvasSpace::ScreenMapping screen(*canvas);
    walk.screen = &screen;
    // Groups above the canvas (a whole layer's fade) count too.
    auto* parent = go->transform()->parent();
    float alpha = parent ? CanvasGroup::EffectOn(parent->gameObject()).alpha : 1;
    // Masks above a root canvas do not reach into it.
    Extent drawn;
    auto* rt = canvas->rectTransform();
    WalkTree(walk, go, canvas->renderMode, canvas->sortingOrder, alpha, std::nullopt,
             rt ? rt->ParentSize() : Vector2{}, drawn);
    walk.screen = nullptr;
}

}  // namespace

void RenderPipeline::CollectCanvases(RenderFrame& frame) {
    auto& walk = Walk();
    walk.frame = &frame;
    walk.items.clear();
    walk.sequence = 0;
    walk.worldCamera = frame.cameras.empty() ? nullptr : &frame.cameras.front();
    walk.hints.NextWalk();
    for (auto* canvas : Canvas::RootCanvasesInOrder()) VisitRootCanvas(canvas->gameObject(), &walk);
    std::sort(walk.items.begin(), walk.items.end(), [](const SortedItem& a, const SortedItem& b) {
        if (a.item.sortingOrder != b.item.sortingOrder) return a.item.sortingOrder < b.item.sortingOrder;
        return a.sequence < b.sequence;
    });
    frame.canvas.clear();
    for (auto& s : walk.items) frame.canvas.push_back(s.item);
}

}  // namespace tidewind::engine
