#pragma once
#include <string>

#include "engine/datetime/date_time_offset.h"

namespace tidewind {

// The notification table; the numbers are the fixed notification ids.
enum class Notifications : int {
    Reminder24H = 0,
    Reminder48H = 1,
    Reminder7D = 3,
    Reminder14D = 4,
    Reminder30D = 5,
    FullLife = 10,
    RefreshEvents = 20,
};

// Scheduling and cancelling of the table's notifications by their owners.
class INotificationService {
public:
    virtual ~INotificationService() = default;
    // Once, at a device-local time; replaces one scheduled under the same id.
    virtual void Schedule(Notifications notification, engine::DateTimeOffset localFireTime) = 0;
    virtual void Cancel(Notifications notification) = 0;
};

}  // namespace tidewind
