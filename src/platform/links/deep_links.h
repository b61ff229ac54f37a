#pragma once
#include <functional>
#include <string>

namespace tidewind::platform {

// The operating system's deep links: the link that launched the game (`--deep-link` on this
// desktop build) and links that arrive while it runs.
class DeepLinks {
public:
    using Listener = std::function<void(const std::string&)>;

    static void SetLaunchUrl(std::string url);
    // Empty when the game was not launched by a link.
    static const std::string& AbsoluteUrl();
    // Launched by a link, an empty one included.
    static bool LaunchedByLink();
    // One listener: the game's deep-link module. An empty one stops listening.
    static void SetListener(Listener listener);
    // A link arrives while the game runs.
    static void Deliver(const std::string& url);
    static void Reset();
};

}  // namespace tidewind::platform
