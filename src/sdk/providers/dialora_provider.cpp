#include "sdk/providers/dialora_provider.h"

#include "platform/sdk/publisher_sdk.h"

namespace tidewind {

std::optional<std::string> DialoraProvider::GetItem(const std::string& name) {
    if (auto* text = platform::PublisherSdk::Instance().FindItem(name)) return *text;
    return std::nullopt;
}

std::vector<std::string> DialoraProvider::GetActiveCohortNames() {
    return platform::PublisherSdk::Instance().GetPlayerCohortNames();
}

}  // namespace tidewind
