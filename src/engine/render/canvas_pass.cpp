#include <algorithm>
#include <optional>

#include "engine/object/game_object.h"
#include "engine/render/render_pipeline.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_effect.h"

namespace tidewind::engine {
namespace {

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
    // The root canvas being walked.
    const Canvas* root = nullptr;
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

void AddGraphic(CanvasWalk& walk, const Graphic& g, RenderMode mode, int sortingOrder, float alpha,
                const std::optional<Rect>& clip) {
    auto* rt = g.rectTransform();
    if (!rt) return;
    CanvasItem item;
    auto world = rt->GetWorldCorners();
    for (int i = 0; i < 4; ++i) {
        if (mode == RenderMode::WorldSpace) {
            if (!walk.worldCamera) return;
            item.corners[i] = Project(*walk.worldCamera, *walk.frame, world[i]);
        } else {
            item.corners[i] = CanvasSpace::ToScreen(*walk.root, world[i]);
        }
    }
    if (auto* effect = g.GetComponent<UIEffect>(); effect && effect->enabled()) {
        if (effect->transitionRate >= 1) return;
        effect->Apply(item.corners);
    }
    // Font sizes are in canvas units; a scaled screen canvas draws them in pixels.
    float pixelScale = 1;
    if (float h = rt->rect().height; mode != RenderMode::WorldSpace && h > 0)
        pixelScale = (item.corners[1] - item.corners[0]).magnitude() / h;
    item.color = g.color;
    item.color.a *= alpha;
    item.sortingOrder = sortingOrder;
    item.source = &g;
    if (g.hasOwnMaterial()) {
        const Shader* shader = g.material()->shader();
        item.cutByHoles = shader && shader->kind() == ShaderKind::UICutout;
    }
    if (auto* image = dynamic_cast<const Image*>(&g)) {
        item.kind = CanvasItemKind::Image;
        if (auto& s = image->activeSprite()) item.sprite = s->name;
        ApplyFill(*image, item);
    } else if (auto* text = dynamic_cast<const Text*>(&g)) {
        item.kind = CanvasItemKind::Text;
        item.text = text->text;
        item.fontSize = static_cast<float>(text->fontSize) * pixelScale;
        item.alignment = static_cast<int>(text->alignment);
    } else if (auto* styled = dynamic_cast<const StyledText*>(&g)) {
        item.kind = CanvasItemKind::Text;
        item.text = styled->text;
        item.fontSize = styled->fontSize * pixelScale;
        item.alignment = static_cast<int>(styled->horizontalAlignment);
    } else {
        return;
    }
    if (item.alignment > 2) item.alignment = 0;
    if (auto* laid = dynamic_cast<const TextGraphic*>(&g)) {
        Rect r = rt->rect();
        item.localSize = {r.width, r.height};
        item.textInfo = &laid->textInfo();
    }
    if (item.color.a <= 0) return;
    if (clip) {
        item.clipped = true;
        item.clip = *clip;
        // Wholly masked away: nothing of it would show.
        Rect shown = item.VisibleBox();
        if (shown.width <= 0 || shown.height <= 0) return;
    }
    walk.items.push_back({item, walk.sequence++});
}

// Depth first in hierarchy order; groups multiply their alpha down the tree and masks narrow
// the clip.
void WalkTree(CanvasWalk& walk, const GameObject* go, RenderMode mode, int sortingOrder, float alpha,
              std::optional<Rect> clip) {
    if (!go->activeInHierarchy()) return;
    if (auto* mask = go->GetComponent<RectMask2D>();
        mask && mask->enabled() && mode != RenderMode::WorldSpace)
        if (auto* rt = mask->rectTransform()) {
            Rect r = CanvasSpace::ScreenRect(*walk.root, *rt);
            clip = clip ? IntersectRects(*clip, r) : r;
        }
    for (int i = 0; i < go->componentCount(); ++i) {
        auto* group = dynamic_cast<const CanvasGroup*>(go->GetComponentAt(i));
        if (!group || !group->enabled()) continue;
        alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
    }
    if (alpha <= 0) return;
    if (auto* canvas = go->GetComponent<Canvas>(); canvas && canvas->overrideSorting && canvas->enabled())
        sortingOrder = canvas->sortingOrder;
    for (int i = 0; i < go->componentCount(); ++i)
        if (auto* g = dynamic_cast<const Graphic*>(go->GetComponentAt(i)); g && g->isActiveAndEnabled())
            AddGraphic(walk, *g, mode, sortingOrder, alpha, clip);
    for (auto* child : go->transform()->children())
        WalkTree(walk, child->gameObject(), mode, sortingOrder, alpha, clip);
}

void VisitRootCanvas(GameObject* go, void* context) {
    auto* canvas = go->GetComponent<Canvas>();
    if (!canvas || !canvas->isActiveAndEnabled() || !canvas->isRootCanvas()) return;
    CanvasSpace::PlaceOnScreen(*canvas);
    auto& walk = *static_cast<CanvasWalk*>(context);
    walk.root = canvas;
    // Groups above the canvas (a whole layer's fade) count too.
    auto* parent = go->transform()->parent();
    float alpha = parent ? CanvasGroup::EffectOn(parent->gameObject()).alpha : 1;
    // Masks above a root canvas do not reach into it.
    WalkTree(walk, go, canvas->renderMode, canvas->sortingOrder, alpha, std::nullopt);
}

}  // namespace

void RenderPipeline::CollectCanvases(RenderFrame& frame) {
    auto& walk = Walk();
    walk.frame = &frame;
    walk.items.clear();
    walk.sequence = 0;
    walk.worldCamera = frame.cameras.empty() ? nullptr : &frame.cameras.front();
    for (auto* canvas : Canvas::RootCanvasesInOrder()) VisitRootCanvas(canvas->gameObject(), &walk);
    std::sort(walk.items.begin(), walk.items.end(), [](const SortedItem& a, const SortedItem& b) {
        if (a.item.sortingOrder != b.item.sortingOrder) return a.item.sortingOrder < b.item.sortingOrder;
        return a.sequence < b.sequence;
    });
    frame.canvas.clear();
    for (auto& s : walk.items) frame.canvas.push_back(s.item);
}

}  // namespace tidewind::engine
