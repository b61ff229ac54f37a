/*
 * In address-sanitizer builds, finds the loaded graphics driver modules by parts of their paths
 * and reopens them with a flag that forbids unloading. It has to run once the driver is loaded,
 * since it looks only at modules already mapped.
 */
#include "engine/render/driver_pins.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>
#endif

namespace tidewind::engine {

void PinGlDriverModules() {
#if defined(__SANITIZE_ADDRESS__)
    // Names are copied out first, so dlopen runs after the walk and not inside its callback.
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            std::string name = info->dlpi_name ? info->dlpi_name : "";
            for (const char* part : {"/dri/", "libgallium", "libLLVM", "libGLX_mesa", "libglapi"})
                if (name.find(part) != std::string::npos) static_cast<std::vector<std::string>*>(out)->push_back(name);
            // Zero tells dl_iterate_phdr to go on to the next module.
            return 0;
        },
        &names);
    // Loaded already: this only marks them never to be unloaded.
    for (const auto& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace tidewind::engine
