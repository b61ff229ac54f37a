#pragma once
#include "core/bootstrap/installer_base.h"
#include "core/quality/auto_quality_setter.h"
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"

namespace tidewind {

// Sets the frame rate, render resolution and quality once at start, from the graphics tier.
class PerformanceModule : public ModuleBase, public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;
    static constexpr int TargetFrameRate = 60;
    // Wide screens draw at most this many pixels across.
    static constexpr float MaxRenderWidth = 1080;

    void Initialize() override;

    // The tier's scale, narrowed so the screen draws at most 1080 pixels wide.
    static float RenderScale(AutoQualitySetting tier, int screenWidth);
    // The render resolution: the screen's times the scale, each to the nearest integer (a half
    // to the even neighbour), full screen.
    static void SetRenderScale(float scale);
};

}  // namespace tidewind
