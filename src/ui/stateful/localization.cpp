/*
 * Picks one phrase provider on first use and sends each lookup to it.
 */
#include "ui/stateful/localization.h"

#include <vector>

namespace tidewind {
namespace {
struct State {
    std::vector<LocalizationUtils::Factory> factories;
    std::unique_ptr<ILocalizationProvider> provider;
};
State& S() {
    // Created on the first call, so factories can be registered even during static initialisation.
    static State s;
    return s;
}
}  // namespace

void LocalizationUtils::RegisterProvider(Factory factory) {
    S().factories.push_back(std::move(factory));
}

ILocalizationProvider& LocalizationUtils::Provider() {
    auto& s = S();
    if (!s.provider) {
        // A factory may return null to pass; once a provider is settled, later registrations have
        // no effect.
        for (auto& f : s.factories)
            if ((s.provider = f())) break;
        if (!s.provider) s.provider = std::make_unique<EmptyLocalizationProvider>();
    }
    return *s.provider;
}

std::string LocalizationUtils::GetPhrase(const std::string& key, const std::string& defaultValue) {
    return Provider().GetPhrase(key, defaultValue);
}

void LocalizationUtils::Reset() {
    S() = State{};
}

}  // namespace tidewind
