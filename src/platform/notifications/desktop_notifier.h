#pragma once
#include <string>

namespace tidewind::platform {

// The desktop's notification service (libnotify over the session bus). Without a session bus, or
// when the service refuses, one line is logged and nothing is shown for the rest of the run.
class DesktopNotifier {
public:
    // True when the notification reached the service.
    static bool Show(const std::string& title, const std::string& text);
    static bool Available();
    // Forgets a refusal; for tests.
    static void Reset();
};

}  // namespace tidewind::platform
