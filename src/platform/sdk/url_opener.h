#pragma once
#include <string>
#include <vector>

#include "engine/log/log.h"

namespace tidewind::platform {

// Opens an address in the platform's browser. This desktop build starts no program for it (an
// address is outside text): it logs the address and keeps it, so flows can be seen and tested.
class UrlOpener {
public:
    static void Open(const std::string& url) {
        engine::Log::Info("[UrlOpener] Open {}", url);
        Opened().push_back(url);
    }
    static std::vector<std::string>& Opened() {
        static std::vector<std::string> urls;
        return urls;
    }
};

}  // namespace tidewind::platform
