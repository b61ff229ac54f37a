/*
 * Copies the engine's description of the graphics device into a Raw record and sorts its name into
 * a family, a model and a combined key. GetNormalized cleans the name, picks the family from the
 * words in it, and takes it from the vendor rules only when no name rule fits. Nothing is kept
 * between calls: GetRaw reads the current device anew, and GetNormalized depends only on the
 * record it is given. The ToString methods and Describe lay the results out as text.
 */
#include "core/quality/gpu_detect.h"

#include <fmt/format.h>

#include <regex>

#include "core/vocabulary/enum_names.h"
#include "engine/render/graphics_device.h"

namespace tidewind {

namespace {
// Goes on after the inserted text, so a replacement that contains the searched text is not
// replaced again. The searched text must not be empty, or the loop would not end.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
        s.replace(at, from.size(), to);
    return s;
}
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string Trim(std::string_view s) {
    return std::string(TrimBlanks(s));
}
bool StartsWithIgnoreCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsIgnoreCase(s.substr(0, prefix.size()), prefix);
}
bool ContainsIgnoreCase(std::string_view s, std::string_view part) {
    return ToLowerInvariant(s).find(ToLowerInvariant(part)) != std::string::npos;
}
std::string WithoutMarks(std::string s) {
    for (auto mark : {"(TM)", "(tm)", "(R)", "(r)"}) s = ReplaceAll(std::move(s), mark, "");
    return s;
}
// Searches anywhere in the input and gives an empty string when there is no match, which
// GetNormalized takes as no model.
std::string Group(const std::string& input, const std::regex& pattern, size_t group) {
    std::smatch m;
    return std::regex_search(input, m, pattern) && m.size() > group ? m[group].str() : std::string();
}
// the rest of the name once the maker's words are gone, as one token
std::string Remainder(std::string input, std::initializer_list<std::string_view> words) {
    // "NVIDIA GeForce 900" loses both words, leaving "  900", and gives "900"; blanks inside what
    // remains turn into underscores.
    for (auto w : words) input = ReplaceAll(std::move(input), w, "");
    return Upper(ReplaceAll(Trim(input), " ", "_"));
}
std::string FamilyByVendor(const std::optional<std::string>& vendor) {
    if (!vendor || vendor->empty()) return "Unknown";
    const std::pair<std::string_view, std::string_view> rules[] = {
        {"Qualcomm", "Adreno"}, {"ARM", "Mali"}, {"Apple", "Apple"}, {"Imagination", "PowerVR"},
        {"NVIDIA", "NVIDIA"},   {"AMD", "AMD"},  {"Intel", "Intel"},
    };
    // Rules are tried in order and the vendor need only contain the text, so "Qualcomm Inc." gives
    // Adreno.
    for (auto [part, family] : rules)
        if (ContainsIgnoreCase(*vendor, part)) return std::string(family);
    return "Unknown";
}
}  // namespace

GpuDetect::Raw GpuDetect::GetRaw() {
    const auto& d = engine::GraphicsDevice::Current();
    auto trimmed = [](const std::optional<std::string>& s) {
        return s ? std::optional<std::string>(Trim(*s)) : std::nullopt;
    };
    // Filled by position, so the order must follow the fields of Raw.
    return {trimmed(d.DeviceName),
            trimmed(d.Vendor),
            trimmed(d.DeviceVersion),
            d.Api,
            d.ShaderLevel,
            d.Supports32BitIndices ? 1 : 0,
            d.SupportsCompute,
            d.SupportsGeometryShaders,
            d.SupportsInstancing};
}

GpuDetect::Normalized GpuDetect::GetNormalized(const Raw& raw) {
    std::string name = raw.DeviceName && !raw.DeviceName->empty() ? *raw.DeviceName : raw.Vendor.value_or("");
    std::string input = Trim(WithoutMarks(Trim(std::regex_replace(name, std::regex("\\s+"), " "))));
    std::string family, model;
    using std::regex;
    if (StartsWithIgnoreCase(input, "Adreno")) {
        family = "Adreno";
        model = Group(input, regex("Adreno\\s*([0-9]+[A-Za-z]?)"), 1);
    } else if (StartsWithIgnoreCase(input, "Mali")) {
        family = "Mali";
        model = Upper(Group(input, regex("Mali[-\\s]*([A-Za-z]?[0-9]+[A-Za-z0-9]*)"), 1));
    } else if (StartsWithIgnoreCase(input, "Apple")) {
        family = "Apple";
        // The A sits outside the captured group, so "Apple A14 GPU" captures "14" and the letter
        // is put back. "Apple M1" captures nothing and keeps its whole name as the model.
        auto g = Group(input, regex("Apple\\s*A?([0-9X]+)", regex::icase), 1);
        model = g.empty() ? "" : Upper("A" + g);
    } else if (StartsWithIgnoreCase(input, "PowerVR") || StartsWithIgnoreCase(input, "IMG")) {
        family = "PowerVR";
        model = Upper(Group(input, regex("(PowerVR|IMG)\\s*([A-Z0-9\\-]+)", regex::icase), 2));
    } else if (StartsWithIgnoreCase(input, "NVIDIA") || StartsWithIgnoreCase(input, "GeForce")) {
        family = "NVIDIA";
        model = Remainder(input, {"NVIDIA", "GeForce"});
    } else if (StartsWithIgnoreCase(input, "AMD") || ContainsIgnoreCase(input, "Radeon")) {
        family = "AMD";
        model = Remainder(input, {"AMD", "Radeon"});
    } else if (StartsWithIgnoreCase(input, "Intel")) {
        family = "Intel";
        model = Remainder(input, {"Intel"});
    } else {
        family = FamilyByVendor(raw.Vendor);
    }
    Normalized n;
    n.Family = family;
    // Set before the key, which is built from it: Adreno and "640" give "ADRENO_640". With no
    // model found, the whole cleaned name stands in.
    n.Model = model.empty() ? input : model;
    n.Key = Upper(ReplaceAll(ReplaceAll(family + "_" + n.Model, "-", "_"), " ", "_"));
    n.Api = raw.Api;
    n.ShaderLevel = raw.ShaderLevel;
    return n;
}

std::string GpuDetect::Raw::ToString() const {
    return fmt::format(
        "GPU Raw Data:\n  Device Name: {0}\n  Vendor: {1}\n  Device Version: {2}\n  API: {3}\n"
        "  Shader Level: {4}\n  UAV Support: {5}\n  Supports Compute: {6}\n  Supports Geometry Shaders: {7}\n"
        "  Supports Instancing: {8}\n",
        DeviceName.value_or("null"), Vendor.value_or("null"), DeviceVersion.value_or("null"), Api,
        ShaderLevel, UavSupport, SupportsCompute, SupportsGeometryShaders, SupportsInstancing);
}

std::string GpuDetect::Normalized::ToString() const {
    return fmt::format(
        "GPU Normalized Data:\n  Key: {0}\n  Family: {1}\n  Model: {2}\n  API: {3}\n  Shader Level: {4}", Key,
        Family, Model, Api, ShaderLevel);
}

std::string GpuDetect::Describe() {
    // Read once, so that the raw and normalized parts of the line describe the same reading.
    auto raw = GetRaw();
    auto n = GetNormalized(raw);
    return fmt::format(
        "GPU: {0} ({1}) | API: {2} | ShaderLevel: {3} | Key: {4} | Compute: {5} | Instancing: {6}",
        raw.DeviceName.value_or("null"), raw.Vendor.value_or("null"), n.Api, n.ShaderLevel, n.Key,
        raw.SupportsCompute, raw.SupportsInstancing);
}

}  // namespace tidewind
