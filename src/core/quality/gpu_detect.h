#pragma once
#include <optional>
#include <string>

namespace tidewind {

// The graphics device as the engine describes it, and its name sorted into a family and model.
class GpuDetect {
public:
    struct Raw {
        std::optional<std::string> DeviceName;
        std::optional<std::string> Vendor;
        std::optional<std::string> DeviceVersion;
        std::string Api;
        int ShaderLevel = 0;
        int UavSupport = 0;
        bool SupportsCompute = false;
        bool SupportsGeometryShaders = false;
        bool SupportsInstancing = false;
        std::string ToString() const;
    };
    struct Normalized {
        std::string Key;
        std::string Family;
        std::string Model;
        std::string Api;
        int ShaderLevel = 0;
        std::string ToString() const;
    };

    static Raw GetRaw();
    static Normalized GetNormalized() { return GetNormalized(GetRaw()); }
    static Normalized GetNormalized(const Raw& raw);
    static std::string Describe();
};

}  // namespace tidewind
