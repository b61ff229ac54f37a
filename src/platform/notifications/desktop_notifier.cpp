/*
 * Sends notifications to the desktop through libnotify, bound by name at run time. Available
 * decides on first use and keeps the verdict in g_status; Show asks it first and turns the status
 * off itself when the service refuses. Reset brings back Unknown, but the bound functions stay,
 * since Api binds them once per process.
 */
#include "platform/notifications/desktop_notifier.h"

#include <libnotify/notify.h>

#include <cstdlib>
#include <filesystem>

#include "engine/log/log.h"
#include "platform/system/shared_library.h"

namespace tidewind::platform {
namespace {
enum class Status { Unknown, Ready, Off };
Status g_status = Status::Unknown;

// The library's functions, bound when first asked for.
struct NotifyApi {
    decltype(&notify_is_initted) isInitted = nullptr;
    decltype(&notify_init) init = nullptr;
    decltype(&notify_notification_new) create = nullptr;
    decltype(&notify_notification_show) show = nullptr;
    decltype(&g_error_free) freeError = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    std::string error;
};
// Either the whole set is bound or nothing is: one failed Bind swaps in an empty struct that
// carries the error. That is why Available tests only isInitted before calling through the struct.
const NotifyApi& Api() {
    static const NotifyApi api = [] {
        NotifyApi a;
        static SharedLibrary lib("libnotify.so.4");
        if (!(lib.Bind("notify_is_initted", a.isInitted) && lib.Bind("notify_init", a.init) &&
              lib.Bind("notify_notification_new", a.create) && lib.Bind("notify_notification_show", a.show) &&
              lib.Bind("g_error_free", a.freeError) && lib.Bind("g_object_unref", a.unref)))
            a = NotifyApi{}, a.error = lib.Error();
        return a;
    }();
    return api;
}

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
    // The error code overload makes a path that cannot be examined count as absent instead of
    // throwing.
    std::error_code ec;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}
}  // namespace

bool DesktopNotifier::Available() {
    // The bus is checked first, so without one the library is not even loaded.
    if (g_status == Status::Unknown) {
        if (!SessionBusPresent())
            TurnOff("no session bus");
        else if (!Api().isInitted)
            TurnOff("the notification library could not be opened: " + Api().error);
        else if (!Api().isInitted() && !Api().init("Tidewind"))
            TurnOff("the notification library did not start");
        else
            g_status = Status::Ready;
    }
    return g_status == Status::Ready;
}

bool DesktopNotifier::Show(const std::string& title, const std::string& text) {
    if (!Available()) return false;
    const auto& api = Api();
    NotifyNotification* n = api.create(title.c_str(), text.c_str(), nullptr);
    GError* error = nullptr;
    bool shown = api.show(n, &error);
    if (!shown) {
        // The message belongs to the error, so it is logged before the error is freed.
        TurnOff(error && error->message ? error->message : "the service refused");
        if (error) api.freeError(error);
    }
    // Gives back the reference from create, whether or not the notification was shown.
    api.unref(n);
    return shown;
}

void DesktopNotifier::Reset() {
    g_status = Status::Unknown;
}

}  // namespace tidewind::platform
