#pragma once
#include <memory>
#include <string>

#include "ui/monitors/monitors.h"

namespace tidewind {

class AnalyticsModule;
class SettingsModule;
class ToggleElement;

// The settings popup of the home screen: five switches bound to the player's settings, and the
// privacy, terms and support buttons.
class SettingsPageMonitor : public MonitorBase {
public:
    // The publisher's terms-of-service page; from the screen's template.
    std::string TermsUrl;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;

    ToggleElement* Switch(ObjectRole role);

private:
    std::shared_ptr<SettingsModule> _settingsModule;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
};

}  // namespace tidewind
