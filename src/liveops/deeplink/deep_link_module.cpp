/*
 * Turns a link's text into typed parts and publishes them on the message bus for others to act on.
 * Links arrive through the platform listener or, when one launched the game, from the stored
 * launch URL; both take the same path through Activate. Text without the game's scheme is dropped
 * there, before anything is reported or published.
 */
#include "liveops/deeplink/deep_link_module.h"

#include <cctype>

#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/prefs/enum_text.h"
#include "platform/links/deep_links.h"
#include "services/analytics/analytics_module.h"

namespace tidewind {

DeepLinkModule::DeepLinkModule(engine::IObjectResolver& resolver)
    : _resolver(&resolver),
      _activatedPub(resolver.Resolve<engine::MessageBus>()->GetPublisher<DeepLinkActivatedMessage>()) {}

DeepLinkModule::~DeepLinkModule() {
    // The listener captures this, so it must be removed before the module goes away.
    platform::DeepLinks::SetListener(nullptr);
}

void DeepLinkModule::Start() {
    platform::DeepLinks::SetListener([this](const std::string& url) { Activate(url); });
    if (platform::DeepLinks::LaunchedByLink()) Activate(platform::DeepLinks::AbsoluteUrl());
}

bool DeepLinkModule::HasScheme(std::string_view url) {
    std::string_view scheme = Scheme;
    if (url.size() < scheme.size()) return false;
    // Just the link's side is lowered, so Scheme itself must stay in lower case. The cast matters
    // because tolower is undefined for negative char values.
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
}

std::vector<DeepLinkInfo> DeepLinkModule::Parse(const std::string& absoluteUrl) {
    std::vector<DeepLinkInfo> infos;
    // a link comes from outside the game: another app's link is no concern of ours
    if (!HasScheme(absoluteUrl)) return infos;
    std::string_view rest = std::string_view(absoluteUrl).substr(SchemeLength);
    // "Event/A/x&Foo/1&Event" gives two parts: Event with value "A", since a value ends at the
    // next slash, and Event with an empty value. Foo is skipped with a warning and the rest is
    // still read.
    while (!rest.empty()) {
        auto amp = rest.find('&');
        auto part = rest.substr(0, amp);
        // The last part needs its own case: npos + 1 wraps to 0, and the loop would read the same
        // text forever.
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        auto slash = part.find('/');
        auto type = engine::EnumFromName<DeepLinkType>(part.substr(0, slash), true);
        if (!type) {
            engine::Log::Warning("[DeepLinkModule] Link part \"{}\" has no known type; skipped",
                                 engine::LogExcerpt(part));
            continue;
        }
        std::string value;
        if (slash != std::string_view::npos) {
            auto after = part.substr(slash + 1);
            value = std::string(after.substr(0, after.find('/')));
        }
        infos.push_back({*type, std::move(value)});
    }
    return infos;
}

void DeepLinkModule::Activate(const std::string& absoluteUrl) {
    if (!HasScheme(absoluteUrl)) {
        engine::Log::Warning("[DeepLinkModule] \"{}\" is not a {} link; ignored",
                             engine::LogExcerpt(absoluteUrl), Scheme);
        return;
    }
    auto infos = Parse(absoluteUrl);
    // A bare scheme is neither reported nor published. A link whose parts are all unknown passes
    // this check and is published with an empty list.
    if (absoluteUrl.size() == SchemeLength) {
        engine::Log::Warning("[DeepLinkModule] \"{}\" names nothing to open; ignored",
                             engine::LogExcerpt(absoluteUrl));
        return;
    }
    if (auto analytics = _resolver->TryResolve<AnalyticsModule>()) {
        std::string link = absoluteUrl.size() > SchemeLength ? absoluteUrl.substr(SchemeLength) : "";
        analytics->CustomEvent("deep_link_activated", {{"link", link}});
    }
    _activatedPub.Publish({std::move(infos)});
}

}  // namespace tidewind
