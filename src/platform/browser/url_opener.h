#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace tidewind::platform {

// Opens an address in the desktop's browser. Only http and https addresses are opened;
// the address goes to the desktop's opener as one argument, never through a shell.
class UrlOpener {
public:
    // True when the address was handed over.
    static bool Open(std::string_view url);
    // Whether the address is one we open: http or https, and nothing a command line could
    // mistake for more than an address.
    static bool IsOpenable(std::string_view url);
    // Tests replace the desktop's opener; none restores it.
    using Launcher = std::function<bool(const std::string& url)>;
    static void SetLauncher(Launcher launcher);
};

}  // namespace tidewind::platform
