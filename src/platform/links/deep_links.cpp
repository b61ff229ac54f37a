/*
 * Holds the link that started the game and passes later ones straight to a single listener. A link
 * delivered while no listener is set is dropped, not queued, so SetListener has to come before
 * Deliver.
 */
#include "platform/links/deep_links.h"

namespace tidewind::platform {
namespace {
std::string g_launchUrl;
bool g_launched = false;
DeepLinks::Listener g_listener;
}  // namespace

void DeepLinks::SetLaunchUrl(std::string url) {
    g_launchUrl = std::move(url);
    g_launched = true;
}
bool DeepLinks::LaunchedByLink() {
    return g_launched;
}
const std::string& DeepLinks::AbsoluteUrl() {
    return g_launchUrl;
}
void DeepLinks::SetListener(Listener listener) {
    g_listener = std::move(listener);
}

void DeepLinks::Deliver(const std::string& url) {
    if (g_listener) g_listener(url);
}

void DeepLinks::Reset() {
    g_launchUrl.clear();
    g_launched = false;
    g_listener = nullptr;
}

}  // namespace tidewind::platform
