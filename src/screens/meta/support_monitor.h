#pragma once
#include <memory>
#include <string>

#include "core/views/fresh_on_copy.h"
#include "engine/async/task.h"
#include "platform/web/web_form.h"
#include "screens/level/level_screen_links.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
namespace engine {
class IObjectResolver;
}

class RemoteConfigModule;
struct TextInputReference;

// The contact form: an e-mail address and a message, posted with the player's level and
// diagnostics to the hosted form. After a send the form stays locked, showing its sent
// state, for 5 minutes.
class SupportMonitor : public MonitorBase {
public:
    static constexpr const char* EmailId = "entry.1198169766";
    static constexpr const char* DescId = "entry.1224121136";
    static constexpr const char* LevelId = "entry.1283283617";
    static constexpr const char* ApplicationId = "entry.1146677272";
    static constexpr const char* SystemInfoId = "entry.716948682";
    static constexpr const char* CohortsId = "entry.2021340210";
    static constexpr const char* PrefsId = "entry.1545537861";
    static constexpr const char* ErrorsId = "entry.2096389041";
    static constexpr int MinDescriptionLength = 5;
    static constexpr int LockMinutes = 5;

    // The hosted form's response endpoint; from the screen's template.
    std::string URL;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;

    // The form as it would be posted now, in the wire order of the fields.
    platform::WebForm BuildForm();
    bool IsSending() const { return *_sending; }

    // The diagnostic texts, one item a line; an error while building one gives
    // "Exception: " and its message instead.
    static std::string ApplicationText();
    static std::string DeviceText();
    std::string CohortsText();
    static std::string PrefsText();
    // The last errors the log kept.
    static std::string ErrorsText();

private:
    void UpdateSendButton();
    void SetInputsInteractable(bool interactable);
    engine::Task<> Post();

    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    FreshOnCopy<bool> _sending;
};

// The support form as the level's pause screen opens it: on top of the screens shown.
class SupportPopup : public ISupportPopup {
public:
    explicit SupportPopup(engine::IObjectResolver& resolver) : _resolver(resolver) {}
    void ShowPopup() override;

private:
    engine::IObjectResolver& _resolver;
};

}  // namespace tidewind
