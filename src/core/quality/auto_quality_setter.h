#pragma once
#include <optional>
#include <string>

#include "core/quality/gpu_detect.h"
#include "core/vocabulary/enum_names.h"

namespace tidewind {

enum class AutoQualitySetting : int { VeryLow = 0, Low = 1, Medium = 2, High = 3, VeryHigh = 4 };
TIDEWIND_ENUM_NAMES(AutoQualitySetting, {AutoQualitySetting::VeryLow, "VeryLow"},
                    {AutoQualitySetting::Low, "Low"}, {AutoQualitySetting::Medium, "Medium"},
                    {AutoQualitySetting::High, "High"}, {AutoQualitySetting::VeryHigh, "VeryHigh"})

// Picks the device's graphics tier from the shipped list of known processors, falling back
// to the amount of memory; never fails, the answer is Medium when nothing decides.
class AutoQualitySetter {
public:
    static constexpr AutoQualitySetting defaultQualitySetting = AutoQualitySetting::Medium;
    static constexpr const char* TierListPath = "Configs/gpu_tier_list";

    // Loads the tier list and decides from the engine's device description.
    static AutoQualitySetting DetectSetting();
    // The same with the list's text, the device and its memory given.
    static AutoQualitySetting DetectSetting(const std::optional<std::string>& tierListJson,
                                            const GpuDetect::Raw& raw, std::optional<int> memoryMB);
    static AutoQualitySetting CurrentQualitySetting() { return _current; }
    static void ResetForTests() { _current = defaultQualitySetting; }

    static std::optional<AutoQualitySetting> TierToQuality(std::string_view tier);
    static std::string CleanGpuName(const std::optional<std::string>& name);
    static std::string Normalize(std::string_view text);

private:
    static AutoQualitySetting Detect(const std::optional<std::string>& tierListJson,
                                     const GpuDetect::Raw& raw, std::optional<int> memoryMB);
    static AutoQualitySetting _current;
};

}  // namespace tidewind
