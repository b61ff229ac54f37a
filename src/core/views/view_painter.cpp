/*
 * Paints a registry's "Color" targets by swapping shared materials slot by slot and, for a
 * non-zero offset, overriding the shader property on top. Both entry points borrow a material
 * list, walk the targets that GetTargets returns and write each non-null renderer through
 * PutMaterial. The borrowed lists come from one static pool that takes no lock, so painting
 * belongs on one thread.
 */
#include "core/views/view_painter.h"

#include "engine/log/log.h"

namespace tidewind {
using engine::Log;
namespace {
// Painting runs per renderer, so the material lists are pooled.
struct MaterialListPool {
    std::vector<std::vector<engine::MaterialPtr>> free;
    std::vector<engine::MaterialPtr> Borrow() {
        if (free.empty()) return {};
        auto list = std::move(free.back());
        free.pop_back();
        return list;
    }
    void Give(std::vector<engine::MaterialPtr> list) {
        // Clearing before pooling drops the material references but keeps the vector's capacity
        // for the next borrower.
        list.clear();
        free.push_back(std::move(list));
    }
};
MaterialListPool& Lists() {
    static MaterialListPool pool;
    return pool;
}

void PutMaterial(engine::Renderer& renderer, int index, const engine::MaterialPtr& material,
                 std::vector<engine::MaterialPtr>& list) {
    renderer.GetSharedMaterials(list);
    // A slot past the end grows the list with null materials: slot 2 on a one-material renderer
    // gives three entries, with slot 1 null.
    if (index >= static_cast<int>(list.size())) list.resize(index + 1);
    list[index] = material;
    renderer.SetSharedMaterials(list);
}
}  // namespace

void ViewPainter::InjectColorType(const Colors& colors, ColorType colorType,
                                  RendererPropertyRegistry& registry, engine::Color colorOffset,
                                  engine::MaterialPropertyBlock& propertyBlock) {
    const auto& entry = colors.Get(colorType);
    if (!entry.Material) {
        Log::Error("Color not found: {}", colorType.ToString());
        return;
    }
    auto list = Lists().Borrow();
    bool zeroOffset = IsZero(colorOffset);
    for (const auto& target : registry.GetTargets(ColorKey)) {
        if (target.MaterialIndex < 0) continue;
        for (auto* renderer : *target.TargetRenderers) {
            if (!renderer) continue;
            PutMaterial(*renderer, target.MaterialIndex, entry.Material, list);
            if (zeroOffset) {
                renderer->ClearPropertyBlock(target.MaterialIndex);
                continue;
            }
            // The offset is added to the material's own colour, not to what was painted before, so
            // repeated calls do not accumulate: red 0.5 with offset 0.2 gives 0.7 each time.
            auto c = entry.Material->GetColor(target.PropertyId);
            propertyBlock.Clear();
            propertyBlock.SetColor(target.PropertyId, {c.r + colorOffset.r, c.g + colorOffset.g,
                                                       c.b + colorOffset.b, c.a + colorOffset.a});
            renderer->SetPropertyBlock(propertyBlock, target.MaterialIndex);
        }
    }
    Lists().Give(std::move(list));
}

void ViewPainter::InjectMaterial(const engine::MaterialPtr& material, RendererPropertyRegistry& registry) {
    if (!material) return;
    auto list = Lists().Borrow();
    for (const auto& target : registry.GetTargets(ColorKey)) {
        if (target.MaterialIndex < 0) continue;
        for (auto* renderer : *target.TargetRenderers) {
            if (!renderer) continue;
            PutMaterial(*renderer, target.MaterialIndex, material, list);
            renderer->ClearPropertyBlock(target.MaterialIndex);
        }
    }
    Lists().Give(std::move(list));
}

}  // namespace tidewind
