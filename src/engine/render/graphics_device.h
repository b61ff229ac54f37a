#pragma once
#include <optional>
#include <string>

namespace tidewind::engine {

// What the graphics device says of itself. Headless runs report a fixed null device, so a run
// decides the same quality everywhere; a window fills it from its OpenGL context.
struct GraphicsDeviceInfo {
    std::optional<std::string> DeviceName{"Null Device"};
    std::optional<std::string> Vendor{"Tidewind"};
    std::optional<std::string> DeviceVersion{"Null 1.0"};
    std::string Api = "Null";
    int ShaderLevel = 0;
    bool Supports32BitIndices = true;
    bool SupportsCompute = false;
    bool SupportsGeometryShaders = false;
    bool SupportsInstancing = false;
    // none when the system would not tell
    std::optional<int> SystemMemoryMB;
};

class GraphicsDevice {
public:
    static const GraphicsDeviceInfo& Current();
    static void Set(GraphicsDeviceInfo info);
    // From the OpenGL context current on this thread; call once it exists.
    static void ReadFromCurrentContext();
    // back to the null device
    static void Reset();
    // From the operating system; none when it cannot be read.
    static std::optional<int> ReadSystemMemoryMB();
};

}  // namespace tidewind::engine
