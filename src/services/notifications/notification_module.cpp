#include "services/notifications/notification_module.h"

#include "platform/notifications/local_notifications.h"
#include "services/localization/localization.h"

namespace tidewind {
namespace {
struct Entry {
    const char* titleKey;
    const char* textKey;
    const char* data;
};

Entry EntryOf(Notifications n) {
    switch (n) {
        case Notifications::Reminder24H:
            return {"notification_title_reminder24h", "notification_desc_reminder24h", ""};
        case Notifications::Reminder48H:
            return {"notification_title_reminder48h", "notification_desc_reminder48h", "gold,100"};
        case Notifications::Reminder7D:
            return {"notification_title_reminder7d", "notification_desc_reminder7d", "gold,250:boosters,1"};
        case Notifications::Reminder14D:
            return {"notification_title_reminder14d", "notification_desc_reminder14d", "gold,500:boosters,1"};
        case Notifications::Reminder30D:
            return {"notification_title_reminder30d", "notification_desc_reminder30d", "gold,1000"};
        case Notifications::FullLife:
            return {"notification_title_fulllife", "notification_desc_fulllife", ""};
        case Notifications::RefreshEvents:
            return {"notification_title_refreshevents", "notification_desc_refreshevents", ""};
    }
    return {"", "", ""};
}

std::string Localized(const char* key) {
    return Localization::Get(key);
}
}  // namespace

void NotificationModule::Schedule(Notifications notification, engine::DateTimeOffset localFireTime) {
    Entry e = EntryOf(notification);
    platform::LocalNotifications::Schedule(
        {static_cast<int>(notification), Localized(e.titleKey), Localized(e.textKey), e.data, localFireTime});
}

void NotificationModule::Cancel(Notifications notification) {
    platform::LocalNotifications::Cancel(static_cast<int>(notification));
}

}  // namespace tidewind
