#pragma once
#include <string>
#include <vector>

#include "engine/datetime/date_time_offset.h"

namespace tidewind::platform {

// The device's local-notification service. This desktop build has no
// notification centre: it keeps the channel and the scheduled notifications
// so the game can ask for them.
class LocalNotifications {
public:
    struct Channel {
        std::string id, name, description;
    };
    struct Notification {
        int id = 0;
        std::string title, text, data;
        engine::DateTimeOffset fireTime;  // device local time
    };

    static void Initialize(Channel channel) {
        State().channel = std::move(channel), State().initialized = true;
    }
    static bool IsInitialized() { return State().initialized; }
    static const Channel& GetChannel() { return State().channel; }

    // A notification under an id already scheduled replaces it.
    static void Schedule(Notification notification) {
        Cancel(notification.id);
        State().scheduled.push_back(std::move(notification));
    }
    static void Cancel(int id) {
        std::erase_if(State().scheduled, [id](auto& n) { return n.id == id; });
    }
    static void CancelAll() { State().scheduled.clear(); }
    static const Notification* Find(int id) {
        for (auto& n : State().scheduled)
            if (n.id == id) return &n;
        return nullptr;
    }
    static const std::vector<Notification>& Scheduled() { return State().scheduled; }

private:
    struct Data {
        Channel channel;
        bool initialized = false;
        std::vector<Notification> scheduled;
    };
    static Data& State() {
        static Data d;
        return d;
    }
};

}  // namespace tidewind::platform
