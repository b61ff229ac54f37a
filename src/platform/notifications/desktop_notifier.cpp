#include "platform/notifications/desktop_notifier.h"

#include <libnotify/notify.h>

#include <cstdlib>
#include <filesystem>

#include "engine/log/log.h"

namespace tidewind::platform {
namespace {
enum class Status { Unknown, Ready, Off };
Status g_status = Status::Unknown;

void TurnOff(const std::string& why) {
    g_status = Status::Off;
    engine::Log::Info("[LocalNotifications] Due notifications are not shown on the desktop: {}", why);
}

// Only a bus that is already there: never one started on our behalf, which would leave files
// in the player's home.
bool SessionBusPresent() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}
}  // namespace

bool DesktopNotifier::Available() {
    if (g_status == Status::Unknown) {
        if (!SessionBusPresent())
            TurnOff("no session bus");
        else if (!notify_is_initted() && !notify_init("Tidewind"))
            TurnOff("the notification library did not start");
        else
            g_status = Status::Ready;
    }
    return g_status == Status::Ready;
}

bool DesktopNotifier::Show(const std::string& title, const std::string& text) {
    if (!Available()) return false;
    NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), nullptr);
    GError* error = nullptr;
    bool shown = notify_notification_show(n, &error);
    if (!shown) {
        TurnOff(error && error->message ? error->message : "the service refused");
        if (error) g_error_free(error);
    }
    g_object_unref(G_OBJECT(n));
    return shown;
}

void DesktopNotifier::Reset() {
    g_status = Status::Unknown;
}

}  // namespace tidewind::platform
