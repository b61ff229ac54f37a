/*
 * Shows a dimming image and adds hole items for it. Both Create methods first bring the mask up,
 * then take an item from their own container and place it, so repeated calls add holes under one
 * fade. ClearMask drops holes and dimming together, while HideMask leaves the holes in their
 * containers.
 */
#include "screens/overlays/highlight_monitor.h"

#include "engine/object/game_object.h"
#include "engine/ui/rect_transform.h"

namespace tidewind {

void HighlightMonitor::Awake() {
    _mask = GetImage(ImageRole::Mask);
    _uiHoles = GetContainer(ContainerRole::UIMask);
    _worldHoles = GetContainer(ContainerRole::WorldMask);
    // Comes last because it needs the mask handle taken above.
    HideMask();
}

bool HighlightMonitor::IsMaskShown() const {
    auto* mask = _mask.Get();
    return mask && mask->gameObject()->activeSelf();
}

void HighlightMonitor::ShowMask(float alpha) {
    auto* mask = _mask.Get();
    // A mask already up keeps its alpha and its running fade, so adding a second hole does not
    // flash the screen back to clear.
    if (!mask || IsMaskShown()) return;
    engine::Handle<engine::Image> target(mask);
    auto color = mask->color;
    color.a = 0;
    mask->color = color;
    _motions->Add(engine::Tween::Create(0.0f, alpha, FadeSeconds).Bind([target](float a) {
        if (auto* m = target.Get()) m->color.a = a;
    }));
    mask->gameObject()->SetActive(true);
}

void HighlightMonitor::CreateUIMask(engine::Vector3 worldPoint, engine::Vector2 size,
                                    engine::Vector2 offset) {
    ShowMask(DefaultAlpha);
    auto* holes = _uiHoles.Get();
    auto* item = holes ? holes->AddInstance() : nullptr;
    auto* rect = item ? dynamic_cast<engine::RectTransform*>(item->transform()) : nullptr;
    if (!rect) return;
    WorldToCanvasSpace(rect, worldPoint);
    // The offset is in canvas units, so it is added only after the world point has been converted.
    rect->SetAnchoredPosition(rect->anchoredPosition() + offset);
    rect->SetSizeDelta(size);
}

void HighlightMonitor::CreateWorldMask(engine::Vector3 worldPoint, engine::Vector2 size) {
    ShowMask(DefaultAlpha);
    auto* holes = _worldHoles.Get();
    auto* item = holes ? holes->AddInstance() : nullptr;
    if (!item) return;
    auto* t = item->transform();
    t->SetRotation(engine::Quaternion::identity());
    t->SetPosition(worldPoint);
    float x = transform()->localScale().x;
    // Cancels out this object's own scale: at 0.5 the item gets 2. A scale of 0 falls back to 1
    // rather than dividing by zero.
    float inverse = x != 0 ? 1 / x : 1;
    t->SetLocalScale({inverse, inverse, inverse});
    if (auto* rect = dynamic_cast<engine::RectTransform*>(t)) rect->SetSizeDelta(size);
}

void HighlightMonitor::ClearMask() {
    if (auto* holes = _uiHoles.Get()) holes->Clear();
    if (auto* holes = _worldHoles.Get()) holes->Clear();
    HideMask();
}

void HighlightMonitor::HideMask() {
    // A fade left running would go on writing alpha alongside the next ShowMask's fade.
    _motions->Cancel();
    if (auto* mask = _mask.Get()) mask->gameObject()->SetActive(false);
}

}  // namespace tidewind
