/*
 * Forwards item lookups to the SDK's configuration client and cohort queries to its static facade,
 * caching nothing here.
 */
#include "sdk/providers/dialora_provider.h"

#include "sdk/facade/pivora.h"

namespace tidewind {

std::optional<std::string> DialoraProvider::GetItem(const std::string& name) {
    return pivora::DialoraManager::FindItem(name);
}

std::vector<std::string> DialoraProvider::GetActiveCohortNames() {
    return pivora::Pivora::GetPlayerCohortNames();
}

}  // namespace tidewind
