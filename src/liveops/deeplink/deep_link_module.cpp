#include "liveops/deeplink/deep_link_module.h"

#include "engine/prefs/enum_text.h"
#include "services/analytics/analytics_module.h"

namespace tidewind {

DeepLinkModule::DeepLinkModule(engine::IObjectResolver& resolver)
    : _resolver(&resolver),
      _activatedPub(resolver.Resolve<engine::MessageBus>()->GetPublisher<DeepLinkActivatedMessage>()) {}

std::vector<DeepLinkInfo> DeepLinkModule::Parse(const std::string& absoluteUrl) {
    std::vector<DeepLinkInfo> infos;
    // the scheme is dropped unread
    std::string_view rest = absoluteUrl.size() > SchemeLength
                                ? std::string_view(absoluteUrl).substr(SchemeLength)
                                : std::string_view{};
    while (!rest.empty()) {
        auto amp = rest.find('&');
        auto part = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        auto slash = part.find('/');
        auto type = engine::EnumFromName<DeepLinkType>(part.substr(0, slash), true);
        if (!type) continue;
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
    auto infos = Parse(absoluteUrl);
    if (auto analytics = _resolver->TryResolve<AnalyticsModule>()) {
        std::string link = absoluteUrl.size() > SchemeLength ? absoluteUrl.substr(SchemeLength) : "";
        analytics->CustomEvent("deep_link_activated", {{"link", link}});
    }
    _activatedPub.Publish({std::move(infos)});
}

}  // namespace tidewind
