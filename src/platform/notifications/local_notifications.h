#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/datetime/date_time_offset.h"

namespace tidewind::platform {

// The device's local-notification service. The desktop stand-in keeps the channel and the
// schedule, the schedule in the player's store so it outlives the run; a notification the
// player tapped to open the game is given on the command line (--notification ID).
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

    static void Initialize(Channel channel);
    static bool IsInitialized();
    static const Channel& GetChannel();

    // The desktop shows notifications without asking: always granted.
    static bool RequestPermission();
    static bool PermissionAsked();

    // A notification under an id already scheduled replaces it.
    static void Schedule(Notification notification);
    static void Cancel(int id);
    static void CancelAll();
    // Valid until the schedule next changes.
    static const Notification* Find(int id);
    static const std::vector<Notification>& Scheduled();

    // The notification the player tapped to open the game, by its id: taken off the schedule
    // since it has fired; an id not scheduled logs one line and opens the game normally.
    static void SetTapped(std::optional<int> id);
    // The tapped notification, once per start.
    static std::optional<Notification> GetLastRespondedNotification();

    // Shows, through the desktop's notification service, every scheduled notification whose fire
    // time has passed by `now`, and takes it off the schedule as a phone would. Once the run
    // delivers, the frame loop does this every second.
    static void ShowDue(engine::DateTimeOffset now);
    static void DeliverDueNotifications();

    // Forgets the channel, the permission and the tap (the schedule stays in the store); for tests.
    static void Reset();
};

}  // namespace tidewind::platform
