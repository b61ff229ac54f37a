/*
 * Links the settings popup's switches and buttons to the modules behind them. Setup wires the
 * direction from the player to the game: a toggle's change calls the matching setter of
 * SettingsModule. OnActivated wires nothing and goes the other way, copying the stored settings
 * into the toggles whenever the popup opens.
 */
#include "screens/meta/settings_page_monitor.h"

#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "platform/browser/url_opener.h"
#include "screens/meta/support_monitor.h"
#include "services/analytics/analytics_module.h"
#include "services/settings/settings_module.h"
#include "ui/widgets/ui_elements.h"

namespace tidewind {

void SettingsPageMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _settingsModule = resolver.TryResolve<SettingsModule>();
    _analyticsModule = resolver.TryResolve<AnalyticsModule>();
}

// Null when the template lacks the object or the object has no toggle; Setup and OnActivated both
// skip such a switch.
ToggleElement* SettingsPageMonitor::Switch(ObjectRole role) {
    auto* object = GetObject(role);
    return object ? object->GetComponent<ToggleElement>() : nullptr;
}

void SettingsPageMonitor::Setup() {
    MonitorBase::Setup();
    SetButtonListener(ButtonRole::Close, [this] {
        if (_monitors) _monitors->Deactivate(this, &NoTransition::Instance);
    });
    SetButtonListener(ButtonRole::Privacy, [this] {
        if (_analyticsModule) _analyticsModule->ShowPrivacy();
    });
    SetButtonListener(ButtonRole::Terms, [this] {
        // A failed opening is only logged, and the popup stays as it is.
        if (!platform::UrlOpener::Open(TermsUrl))
            engine::Log::Warning("[SettingsPageMonitor] The terms address could not be opened");
    });
    SetButtonListener(ButtonRole::Support, [this] {
        if (_monitors) _monitors->Additive<SupportMonitor>(&NoTransition::Instance);
    });
    // The buttons are wired before this check, so they respond even without a settings module.
    if (!_settingsModule) return;
    auto bind = [this](ObjectRole role, void (SettingsModule::*set)(bool)) {
        // The callback holds its own shared pointer to the module and does not use this, so it
        // stays valid for as long as the toggle keeps it.
        if (auto* toggle = Switch(role))
            toggle->AddSubscribe([module = _settingsModule, set](bool on) { ((*module).*set)(on); });
    };
    // Each pair of role and setter needs its counterpart in OnActivated; a mismatch would make a
    // switch show one setting and change another.
    bind(ObjectRole::Sound, &SettingsModule::SetSound);
    bind(ObjectRole::Music, &SettingsModule::SetMusic);
    bind(ObjectRole::Haptic, &SettingsModule::SetHaptic);
    bind(ObjectRole::Notification, &SettingsModule::SetNotification);
    bind(ObjectRole::ColorBlind, &SettingsModule::SetColorBlind);
}

void SettingsPageMonitor::OnActivated() {
    MonitorBase::OnActivated();
    if (!_settingsModule) return;
    // without motion and without the event: showing the page writes nothing
    auto show = [this](ObjectRole role, bool on) {
        if (auto* toggle = Switch(role)) toggle->Initialize(on);
    };
    show(ObjectRole::Sound, _settingsModule->IsSoundActive());
    show(ObjectRole::Music, _settingsModule->IsMusicActive());
    show(ObjectRole::Haptic, _settingsModule->IsHapticActive());
    show(ObjectRole::Notification, _settingsModule->IsNotificationActive());
    show(ObjectRole::ColorBlind, _settingsModule->IsColorBlindActive());
}

}  // namespace tidewind
