/*
 * Works out a render scale from the detected graphics tier and the screen width, then applies it
 * with the frame rate and fixed quality settings. Initialize drives the path: RenderScale only
 * computes, and SetRenderScale turns the factor into a resolution. An exception on the way is
 * logged and start goes on, with the settings made before it left in place.
 */
#include "services/performance/performance_module.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/log/log.h"
#include "engine/render/quality_settings.h"
#include "engine/render/screen.h"

namespace tidewind {
namespace {
constexpr float ScaleByTier[] = {0.8f, 0.85f, 0.9f, 0.95f, 1.0f};
}  // namespace

float PerformanceModule::RenderScale(AutoQualitySetting tier, int screenWidth) {
    int index = static_cast<int>(tier);
    // A tier outside the table draws at full scale.
    float scale = index >= 0 && index < static_cast<int>(std::size(ScaleByTier)) ? ScaleByTier[index] : 1.0f;
    // The tier factor applies on top of the cap: 0.8 on a 1440 wide screen gives 0.8 * 0.75 = 0.6,
    // so 864 pixels.
    if (screenWidth > 0) scale *= std::min(1.0f, MaxRenderWidth / static_cast<float>(screenWidth));
    return scale;
}

void PerformanceModule::SetRenderScale(float scale) {
    // nearbyint rounds a half to the even neighbour under the default rounding mode
    int width = static_cast<int>(std::nearbyint(engine::Screen::width() * scale));
    int height = static_cast<int>(std::nearbyint(engine::Screen::height() * scale));
    engine::QualitySettings::SetRenderResolution(width, height, true);
}

void PerformanceModule::Initialize() {
    try {
        float scale = RenderScale(AutoQualitySetter::DetectSetting(), engine::Screen::width());
        engine::QualitySettings::targetFrameRate = TargetFrameRate;
        SetRenderScale(scale);
        engine::QualitySettings::qualityLevel = 0;
        engine::QualitySettings::shadows = false;
        engine::QualitySettings::shadowResolution = engine::QualitySettings::ShadowResolution::Medium;
        engine::QualitySettings::antiAliasing = 0;
        engine::Log::Info("Quality Level: {0}, Render Scale: {1}, Target FPS: {2}", 0, scale,
                          TargetFrameRate);
    } catch (const std::exception& e) {
        engine::Log::Warning("Performance Module: {}", e.what());
    }
}

}  // namespace tidewind
