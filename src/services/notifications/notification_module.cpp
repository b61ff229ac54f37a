/*
 * Schedules the game's local notifications and turns the data of the one that opened the game into
 * rewards. Every scheduling path ends in ScheduleEntry, which joins the table row of EntryOf with
 * the localised texts and uses the enum number as the platform id. The data string of a row goes
 * out with the notification and comes back through InitializeSdk, which has ParseRewards read it.
 * The result is then held until the caller asks for it and marks it as claimed.
 */
#include "services/notifications/notification_module.h"

#include "core/prefs/prefs.h"
#include "core/vocabulary/enum_names.h"
#include "engine/log/log.h"
#include "platform/notifications/local_notifications.h"
#include "services/localization/localization.h"

namespace tidewind {
namespace {
struct Entry {
    const char* titleKey;
    const char* textKey;
    // Reward list in the form ParseRewards reads back: parts split by a colon, each an item name,
    // a comma and a quantity.
    const char* data;
};

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// at a newly added notification. The row after the switch serves only values outside the enum.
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

// Title and text in the language of the moment.
void ScheduleEntry(Notifications notification, engine::DateTimeOffset localFireTime) {
    Entry e = EntryOf(notification);
    // The cast makes the enum number the platform id, the same one Cancel uses, so renumbering an
    // enumerator would cut the link to notifications already scheduled.
    platform::LocalNotifications::Schedule(
        {static_cast<int>(notification), Localized(e.titleKey), Localized(e.textKey), e.data, localFireTime});
}
}  // namespace

engine::Task<> NotificationModule::InitializeSdk() {
    // The desktop answers at once; the answer is not checked, as on a phone.
    platform::LocalNotifications::RequestPermission();
    // With the preference on, each run of this plans the five reminders afresh from now under the
    // same ids, so they count from the latest start.
    SetActive(Prefs::Notification.Value());
    _lastRespondedNotification = platform::LocalNotifications::GetLastRespondedNotification();
    if (_lastRespondedNotification) {
        _respondRewards = ParseRewards(_lastRespondedNotification->data);
        engine::Log::Info("[NotificationModule] Opened from notification {} with {} reward(s)",
                          _lastRespondedNotification->id, _respondRewards.size());
    }
    // Nothing above waits, so the task handed back is already complete.
    return engine::CompletedTask();
}

void NotificationModule::ScheduleReminderNotifications() {
    using engine::TimeSpan;
    // The three-argument spans begin with hours and the four-argument ones with days.
    const std::pair<Notifications, TimeSpan> reminders[] = {
        {Notifications::Reminder24H, TimeSpan(24, 0, 0)},
        {Notifications::Reminder48H, TimeSpan(48, 0, 0)},
        {Notifications::Reminder7D, TimeSpan(7, 0, 0, 0)},
        {Notifications::Reminder14D, TimeSpan(14, 0, 0, 0)},
        {Notifications::Reminder30D, TimeSpan(30, 0, 0, 0)},
    };
    // Read once, so that all five reminders are offset from the same instant.
    auto now = engine::DateTimeOffset::Now();
    for (const auto& [notification, after] : reminders) ScheduleEntry(notification, now + after);
}

void NotificationModule::SetActive(bool on) {
    if (on)
        ScheduleReminderNotifications();
    else
        platform::LocalNotifications::CancelAll();
}

// The output is overwritten even when the answer is false, for instance after a claim, so callers
// must go by the return value.
bool NotificationModule::TryGetRespondRewards(std::vector<RespondRewardArgs>& rewards) const {
    rewards = _respondRewards;
    return !_respondRewardsClaimed && !_respondRewards.empty();
}

std::vector<NotificationModule::RespondRewardArgs> NotificationModule::ParseRewards(const std::string& data) {
    std::vector<RespondRewardArgs> rewards;
    size_t start = 0;
    // For "gold,250:boosters,1" (19 characters) the first pass ends at the colon, 8, and the next
    // starts at 9. That one finds no colon, ends at 19 and sets start to 20, which stops the loop.
    // Moving start before the checks lets each continue go on to the next part.
    while (start <= data.size()) {
        size_t end = data.find(':', start);
        if (end == std::string::npos) end = data.size();
        std::string part = data.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        size_t comma = part.find(',');
        // names only, and only what a player can hold: a number or a pseudo-item grants nothing
        auto item = engine::EnumFromName<Item>(TrimBlanks(part.substr(0, comma)), true);
        bool real = item && *item != Item::None && *item != Item::IAP && *item != Item::RV;
        // A part without a comma has no quantity and is rejected below, although its whole text
        // was tried as an item name.
        std::optional<int> quantity =
            comma == std::string::npos ? std::nullopt : ParseInvariantInt(part.substr(comma + 1));
        if (!real || !quantity || *quantity <= 0) {
            // the data comes back from outside the game: a bad part is skipped, never the rest
            engine::Log::Warning(
                "[NotificationModule] Reward \"{}\" of a notification is not an item and quantity", part);
            continue;
        }
        rewards.push_back({*item, *quantity});
    }
    return rewards;
}

void NotificationModule::Schedule(Notifications notification, engine::DateTimeOffset localFireTime) {
    ScheduleEntry(notification, localFireTime);
}

void NotificationModule::Cancel(Notifications notification) {
    platform::LocalNotifications::Cancel(static_cast<int>(notification));
}

}  // namespace tidewind
