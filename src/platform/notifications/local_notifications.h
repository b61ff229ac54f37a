#pragma once
#include <string>

namespace tidewind::platform {

// The device's local-notification service. This desktop build has no
// notification centre: it keeps the channel so the game can ask for it.
class LocalNotifications {
public:
    struct Channel {
        std::string id, name, description;
    };
    static void Initialize(Channel channel) { State().channel = std::move(channel), State().initialized = true; }
    static bool IsInitialized() { return State().initialized; }
    static const Channel& GetChannel() { return State().channel; }

private:
    struct Data {
        Channel channel;
        bool initialized = false;
    };
    static Data& State() {
        static Data d;
        return d;
    }
};

}  // namespace tidewind::platform
