#pragma once
#include <vector>

#include "core/colors/colors.h"
#include "core/views/renderer_property_registry.h"
#include "engine/math/math.h"
#include "engine/render/material.h"

namespace tidewind {

// Paints the "Color" targets of a view's property registries.
class ViewPainter {
public:
    static constexpr const char* ColorKey = "Color";

    // Puts the colour's material in every target slot; a non-zero offset goes on
    // top through the shared block, a zero one removes any earlier offset.
    static void InjectColorType(const Colors& colors, ColorType colorType, RendererPropertyRegistry& registry,
                                engine::Color colorOffset, engine::MaterialPropertyBlock& propertyBlock);
    // The material in every target slot, with any painted offset removed.
    static void InjectMaterial(const engine::MaterialPtr& material, RendererPropertyRegistry& registry);

    static bool IsZero(engine::Color c) { return c.r * c.r + c.g * c.g + c.b * c.b + c.a * c.a < 1e-10f; }
};

}  // namespace tidewind
