/*
 * Holds one process-wide device description. It starts as the null device, and Set and Reset
 * overwrite it in place, so a reference got from Current shows later changes.
 */
#include "engine/render/graphics_device.h"

#include <unistd.h>

namespace tidewind::engine {

namespace {
GraphicsDeviceInfo NullDevice() {
    GraphicsDeviceInfo info;
    info.SystemMemoryMB = GraphicsDevice::ReadSystemMemoryMB();
    return info;
}
GraphicsDeviceInfo& Stored() {
    static GraphicsDeviceInfo info = NullDevice();
    return info;
}
}  // namespace

const GraphicsDeviceInfo& GraphicsDevice::Current() {
    return Stored();
}
void GraphicsDevice::Set(GraphicsDeviceInfo info) {
    Stored() = std::move(info);
}
void GraphicsDevice::Reset() {
    Stored() = NullDevice();
}

std::optional<int> GraphicsDevice::ReadSystemMemoryMB() {
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return std::nullopt;
    // Multiplied as long long because the byte count can pass 32 bits: 4194304 pages of 4096 bytes
    // give 16384 MB.
    return static_cast<int>(static_cast<long long>(pages) * size / (1024 * 1024));
}

}  // namespace tidewind::engine
