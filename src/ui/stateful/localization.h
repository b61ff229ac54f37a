#pragma once
#include <functional>
#include <memory>
#include <string>

namespace tidewind {

class ILocalizationProvider {
public:
    virtual ~ILocalizationProvider() = default;
    // The phrase of the key, or the default when there is none.
    virtual std::string GetPhrase(const std::string& key, const std::string& defaultValue) = 0;
};

class EmptyLocalizationProvider : public ILocalizationProvider {
public:
    std::string GetPhrase(const std::string&, const std::string& defaultValue) override {
        return defaultValue;
    }
};

// The one phrase lookup of the views. The game makes its provider known at start-up; the
// first phrase asked for settles the provider for the rest of the run, and without one every
// phrase is its default.
class LocalizationUtils {
public:
    using Factory = std::function<std::unique_ptr<ILocalizationProvider>()>;

    // Providers are offered in registration order; the first one wins.
    static void RegisterProvider(Factory factory);
    static std::string GetPhrase(const std::string& key, const std::string& defaultValue);
    static ILocalizationProvider& Provider();
    // Forgets the provider and the registrations; for tests.
    static void Reset();
};

}  // namespace tidewind
