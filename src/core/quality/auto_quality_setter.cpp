/*
 * Chooses the graphics quality setting for the device and keeps the last choice in a static.
 * Detect tries three sources in turn: a list entry with the same cleaned GPU name, then one with
 * the same family and a name containing the model, then the memory size. A list match without a
 * tier does not decide, and the next source is tried. Exceptions raised while deciding are caught
 * and logged, and DetectSetting stores whatever Detect returns for CurrentQualitySetting.
 */
#include "core/quality/auto_quality_setter.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "engine/log/log.h"
#include "engine/render/graphics_device.h"
#include "engine/resources/resources.h"

namespace tidewind {

using engine::Log;

AutoQualitySetting AutoQualitySetter::_current = AutoQualitySetter::defaultQualitySetting;

namespace {
struct GpuTierData {
    std::string gpu, soc, family, tier;
};

// A missing key or a value that is not a string reads as empty, which the matching treats as
// absent, so one odd entry does not spoil the rest of the list.
std::string Field(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool ContainsIgnoreCase(std::string_view s, std::string_view part) {
    return ToLowerInvariant(s).find(ToLowerInvariant(part)) != std::string::npos;
}

// Throws on a tier outside the map, which Detect's outer catch turns into the default setting; the
// memory size is not consulted then.
AutoQualitySetting SettingOf(const std::string& tier) {
    auto setting = AutoQualitySetter::TierToQuality(tier);
    if (!setting) throw std::out_of_range(fmt::format("The tier '{}' is not a known tier.", tier));
    return *setting;
}

AutoQualitySetting ByMemory(std::optional<int> memoryMB, const std::optional<std::string>& deviceName) {
    if (!memoryMB) {
        Log::Info("[AutoQualitySetter] Error detecting RAM tier: the system memory size could not be read");
        Log::Warning("[AutoQualitySetter] No matching tier found for GPU: " + deviceName.value_or(""));
        return AutoQualitySetter::defaultQualitySetting;
    }
    int mb = *memoryMB;
    // The limits are exclusive: 6000 gives Medium and 6001 gives High. VeryLow is never chosen
    // from memory, only from a list tier of D.
    auto setting = mb > 7500   ? AutoQualitySetting::VeryHigh
                   : mb > 6000 ? AutoQualitySetting::High
                   : mb > 4500 ? AutoQualitySetting::Medium
                               : AutoQualitySetting::Low;
    Log::Info("[AutoQualitySetter] Found tier '{0}' by RAM detection.", EnumName(setting));
    return setting;
}
}  // namespace

std::optional<AutoQualitySetting> AutoQualitySetter::TierToQuality(std::string_view tier) {
    const std::pair<std::string_view, AutoQualitySetting> map[] = {
        {"A+", AutoQualitySetting::VeryHigh}, {"A", AutoQualitySetting::High},
        {"B", AutoQualitySetting::Medium},    {"C", AutoQualitySetting::Low},
        {"D", AutoQualitySetting::VeryLow},
    };
    for (auto [text, setting] : map)
        if (EqualsIgnoreCase(text, tier)) return setting;
    return std::nullopt;
}

std::string AutoQualitySetter::CleanGpuName(const std::optional<std::string>& name) {
    if (!name || name->empty()) return {};
    std::string s = *name;
    // Erasing can leave two blanks: "Adreno (TM) 640" becomes "Adreno  640", which the loop below
    // shortens to "Adreno 640".
    for (std::string_view mark : {"(TM)", "(tm)", "(R)", "(r)"})
        for (size_t at; (at = s.find(mark)) != std::string::npos;) s.erase(at, mark.size());
    // one pass, as a double space left by a removed mark is the usual case
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        // Skips the second blank of a pair, so a run of three comes out as two.
        if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') ++i;
    }
    return std::string(TrimBlanks(out));
}

std::string AutoQualitySetter::Normalize(std::string_view text) {
    std::string out;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values.
    // "Mali-G78 MP" gives "malig78mp".
    for (char c : text)
        if (c != ' ' && c != '-') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

AutoQualitySetting AutoQualitySetter::DetectSetting() {
    const auto& device = engine::GraphicsDevice::Current();
    return DetectSetting(engine::Resources::LoadText(TierListPath), GpuDetect::GetRaw(),
                         device.SystemMemoryMB);
}

AutoQualitySetting AutoQualitySetter::DetectSetting(const std::optional<std::string>& tierListJson,
                                                    const GpuDetect::Raw& raw, std::optional<int> memoryMB) {
    _current = Detect(tierListJson, raw, memoryMB);
    return _current;
}

AutoQualitySetting AutoQualitySetter::Detect(const std::optional<std::string>& tierListJson,
                                             const GpuDetect::Raw& raw, std::optional<int> memoryMB) {
    try {
        if (!tierListJson || tierListJson->empty()) {
            Log::Warning("[AutoQualitySetter] GPU tier list JSON is null or empty.");
            return ByMemory(memoryMB, raw.DeviceName);
        }
        std::vector<GpuTierData> gpus;
        // The list text must be a bare JSON array. With exceptions switched off, bad text gives a
        // discarded value, which must be tested before indexing.
        auto wrapped = nlohmann::json::parse("{\"gpus\":" + *tierListJson + "}", nullptr, false);
        if (!wrapped.is_discarded() && wrapped["gpus"].is_array())
            for (const auto& e : wrapped["gpus"])
                if (e.is_object())
                    gpus.push_back({Field(e, "gpu"), Field(e, "soc"), Field(e, "family"), Field(e, "tier")});
        if (gpus.empty()) {
            Log::Warning("[AutoQualitySetter] Failed to parse GPU tier list or it's empty.");
            // A list that is present but yields no entries gives the default, while missing or
            // empty list text above goes to the memory size.
            return defaultQualitySetting;
        }
        auto n = GpuDetect::GetNormalized(raw);
        std::string deviceName = raw.DeviceName.value_or("");
        Log::Info("[AutoQualitySetter] Current hardware: " + deviceName + " (Family: " + n.Family +
                  ", Model: " + n.Model + ")");

        std::optional<std::string> tier;
        try {
            if (!deviceName.empty()) {
                auto cleaned = CleanGpuName(deviceName);
                for (const auto& g : gpus)
                    if (!g.gpu.empty() && EqualsIgnoreCase(CleanGpuName(g.gpu), cleaned)) {
                        // The first match ends the search even with an empty tier; later
                        // duplicates are not looked at.
                        if (!g.tier.empty()) tier = g.tier;
                        break;
                    }
            }
        } catch (const std::exception& e) {
            Log::Warning(std::string("[AutoQualitySetter] Error in FindTierByExactGpuName: ") + e.what());
        }
        if (tier) {
            auto setting = SettingOf(*tier);
            Log::Info("[AutoQualitySetter] Found tier '" + *tier +
                      "' by exact GPU name match: " + deviceName);
            return setting;
        }
        try {
            // Both parts are required, as an empty model would match any name of the family. With
            // family "Mali" and model "G78", an entry named "Mali-G78 MP20" matches; where several
            // do, the first in list order wins.
            if (!n.Family.empty() && !n.Model.empty())
                for (const auto& g : gpus)
                    if (!g.family.empty() && !g.gpu.empty() && EqualsIgnoreCase(g.family, n.Family) &&
                        ContainsIgnoreCase(g.gpu, n.Model)) {
                        if (!g.tier.empty()) tier = g.tier;
                        break;
                    }
        } catch (const std::exception& e) {
            Log::Warning(std::string("[AutoQualitySetter] Error in FindTierByFamilyAndModel: ") + e.what());
        }
        if (tier) {
            auto setting = SettingOf(*tier);
            Log::Info("[AutoQualitySetter] Found tier '" + *tier +
                      "' by family and model match: " + n.Family + " " + n.Model);
            return setting;
        }
        return ByMemory(memoryMB, raw.DeviceName);
    } catch (const std::exception& e) {
        Log::Warning(std::string("[AutoQualitySetter] Error detecting tier from hardware: ") + e.what());
        return defaultQualitySetting;
    }
}

}  // namespace tidewind
