/*
 * Builds a fresh device description from OpenGL's strings and version number, then stores it whole
 * through Set. The log line reads back through Current, so it reports what was stored.
 */
#include <epoxy/gl.h>

#include "engine/log/log.h"
#include "engine/render/graphics_device.h"

namespace tidewind::engine {

namespace {
// None when GL returns no string; one of only whitespace becomes empty instead, so value_or does
// not replace it.
std::optional<std::string> Text(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    if (!s) return std::nullopt;
    std::string t(s);
    auto b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
    // e is the last kept character, hence the + 1: " GL " has b = 1 and e = 2, a length of 2.
    return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}
}  // namespace

void GraphicsDevice::ReadFromCurrentContext() {
    GraphicsDeviceInfo info;
    info.DeviceName = Text(GL_RENDERER);
    info.Vendor = Text(GL_VENDOR);
    info.DeviceVersion = Text(GL_VERSION);
    info.Api = "OpenGLCore";
    int version = epoxy_gl_version();  // 33 for 3.3
    // shader model in the engine's terms: 3.3 core is 40, 4.3 with compute 45
    info.ShaderLevel = version >= 43 ? 45 : (version >= 33 ? 40 : 30);
    info.Supports32BitIndices = true;
    info.SupportsCompute = version >= 43;
    info.SupportsGeometryShaders = version >= 32;
    info.SupportsInstancing = version >= 31;
    info.SystemMemoryMB = ReadSystemMemoryMB();
    Set(std::move(info));
    Log::Info("[Render] Graphics device: {} ({})", Current().DeviceName.value_or("null"),
              Current().Vendor.value_or("null"));
}

}  // namespace tidewind::engine
