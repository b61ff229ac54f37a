/*
 * Checks that reminders and the lives-full notification are scheduled, cancelled, kept in the
 * player's store and fired once, and that a tapped reminder turns into rewards. The notification,
 * life and settings modules come from one container, so a test can spend a life or flip the switch
 * and then read the platform's schedule. That schedule is static and stored, so the fixture clears
 * it around the tests. Most checks reduce it to hours per id and compare it with one expected map.
 */
#include "services/notifications/notification_module.h"

#include "economy_fixture.h"
#include "engine/log/log.h"
#include "engine/prefs/player_prefs.h"
#include "platform/notifications/local_notifications.h"
#include "services/lives/life_module.h"
#include "services/settings/settings_module.h"

using namespace tidewind;
using engine::DateTimeOffset;
using engine::TimeSpan;
using Reward = NotificationModule::RespondRewardArgs;

namespace {
struct NotificationTest : test::ServicesTest {
    void SetUp() override {
        ServicesTest::SetUp();
        platform::LocalNotifications::Reset();
        Build([](engine::ContainerBuilder& b) {
            b.Register<NotificationModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<LifeModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<SettingsModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        });
        notifications = Get<NotificationModule>();
    }
    void TearDown() override {
        // Reset alone is not enough: it forgets the run's state but leaves the stored schedule, so
        // the entries are cancelled first.
        platform::LocalNotifications::CancelAll();
        platform::LocalNotifications::Reset();
        ServicesTest::TearDown();
    }
    // id -> hours from now, rounded
    static std::map<int, int> Schedule() {
        std::map<int, int> hours;
        // Taken once, so all entries are measured from the same moment.
        auto now = DateTimeOffset::Now();
        for (const auto& n : platform::LocalNotifications::Scheduled())
            hours[n.id] = static_cast<int>(std::lround((n.fireTime - now).TotalHours()));
        return hours;
    }
    // The whole set scheduled at a start, after 1, 2, 7, 14 and 30 days. It is compared as a
    // whole, so adding, dropping or moving a reminder means changing this map too.
    const std::map<int, int> reminders{{0, 24}, {1, 48}, {3, 7 * 24}, {4, 14 * 24}, {5, 30 * 24}};
    std::shared_ptr<NotificationModule> notifications;
};
}  // namespace

TEST_F(NotificationTest, TheScheduleFollowsLivesAndTheSettingsSwitch) {
    notifications->InitializeSdk();
    EXPECT_TRUE(platform::LocalNotifications::PermissionAsked());
    EXPECT_EQ(Schedule(), reminders);

    // Spending the only life leaves none, which adds the lives-full entry under id 10 beside the
    // reminders.
    Prefs::Life.Set(1);
    Get<LifeModule>()->SpendLife();
    auto schedule = Schedule();
    ASSERT_TRUE(schedule.contains(10)) << "lives full";
    EXPECT_GT(schedule[10], 0);
    // Taken out so that the remaining entries can be compared with the fixed map; its time is only
    // checked to lie ahead.
    schedule.erase(10);
    EXPECT_EQ(schedule, reminders);

    auto settings = Get<SettingsModule>();
    settings->SetNotification(false);
    EXPECT_TRUE(Schedule().empty()) << "off cancels everything scheduled";
    EXPECT_FALSE(Prefs::Notification.Value());
    settings->SetNotification(true);
    // The lives-full entry was cancelled along with the rest, and switching back on restores the
    // reminders only.
    EXPECT_EQ(Schedule(), reminders) << "on counts the reminders from now again";

    // the schedule lives in the player's store, not in the run
    platform::LocalNotifications::Reset();
    EXPECT_EQ(Schedule(), reminders);

    // off at the next start: nothing stays scheduled
    Prefs::Notification.Set(false);
    // A second module stands in for the next start. With the switch off, InitializeSdk has to
    // remove what the previous run left in the store.
    NotificationModule().InitializeSdk();
    EXPECT_TRUE(Schedule().empty());
}

TEST_F(NotificationTest, ATappedReminderOffersItsRewardsOnce) {
    // The tap names only an id, so the entry with its reward data has to be in the schedule before
    // InitializeSdk looks it up.
    NotificationModule::ScheduleReminderNotifications();
    platform::LocalNotifications::SetTapped(3);
    notifications->InitializeSdk();
    std::vector<Reward> rewards;
    EXPECT_TRUE(notifications->TryGetRespondRewards(rewards));
    EXPECT_EQ(rewards, (std::vector<Reward>{{Item::Gold, 250}, {Item::Boosters, 1}}));
    // Until this call the rewards stay on offer; afterwards the same module refuses them.
    notifications->SetRespondRewardsClaimed();
    EXPECT_FALSE(notifications->TryGetRespondRewards(rewards));
    // the reminder that fired is scheduled again from this start
    EXPECT_EQ(Schedule(), reminders);

    // the next start without a tap: no rewards
    NotificationModule next;
    next.InitializeSdk();
    EXPECT_FALSE(next.TryGetRespondRewards(rewards));
    // A refused call must not leave rewards from an earlier one in the caller's list.
    EXPECT_TRUE(rewards.empty());

    // a reminder without rewards, and an id nothing was scheduled under
    engine::LogCapture log;
    // Id 0 is scheduled but carries no rewards, so it fails quietly. Id 99 is not in the schedule
    // and accounts for the single log line.
    for (int id : {0, 99}) {
        platform::LocalNotifications::SetTapped(id);
        NotificationModule module;
        module.InitializeSdk();
        EXPECT_FALSE(module.TryGetRespondRewards(rewards)) << id;
    }
    EXPECT_EQ(log.Count("No notification 99 is scheduled"), 1u);
}

// Entries are separated by colons, and item and quantity by a comma. A bad entry is dropped
// without spoiling its neighbours: "gold,0:life,-5:life,3" loses the first two and still grants 3
// lives. Item names match in any case.
TEST(NotificationRewardsTest, RewardDataTable) {
    struct Case {
        const char* data;
        std::vector<Reward> rewards;
    } cases[] = {
        {"", {}},
        {"gold,100", {{Item::Gold, 100}}},
        {"gold,250:boosters,1", {{Item::Gold, 250}, {Item::Boosters, 1}}},
        {"GOLD,5", {{Item::Gold, 5}}},
        // a missing, zero or negative quantity, a number for an item and a pseudo-item grant nothing
        {"gold", {}},
        {"gold,0:life,-5:life,3", {{Item::Life, 3}}},
        {"1,100:iap,2:rv,2:none,4", {}},
        {"::gold,7:", {{Item::Gold, 7}}},
        {"nosuchitem,5:gold,1", {{Item::Gold, 1}}},
        {"gold,lots:boosters,2", {{Item::Boosters, 2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(NotificationModule::ParseRewards(c.data), c.rewards) << c.data;
}

TEST_F(NotificationTest, ABrokenStoredScheduleStartsEmptyWithOneLine) {
    // Written straight to the store, past the scheduling code, to imitate damaged data.
    engine::PlayerPrefs::SetString("LocalNotifications", "{not json");
    engine::LogCapture log;
    EXPECT_TRUE(platform::LocalNotifications::Scheduled().empty());
    EXPECT_EQ(log.Count("[LocalNotifications]"), 1u);
    // Scheduling writes a readable value over the broken one, so the reads that follow add no
    // further log line.
    NotificationModule::ScheduleReminderNotifications();
    EXPECT_EQ(Schedule(), reminders);
    EXPECT_EQ(log.Count("[LocalNotifications]"), 1u) << "told again at the next read";

    // a broken entry among good ones: dropped, told once however often the schedule is read
    engine::PlayerPrefs::SetString("LocalNotifications", R"([{"id":"seven"}])");
    log.Clear();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(platform::LocalNotifications::Scheduled().empty());
    EXPECT_EQ(log.Count("A stored notification is broken"), 1u);
}

// The due check runs every second and reads the stored schedule only once something can be due:
// a notification fires once, when its time comes, and a schedule another store holds (the next
// run's) is read afresh.
TEST_F(NotificationTest, ADueNotificationFiresOnceWhenItsTimeComes) {
    using platform::LocalNotifications;
    const auto at = DateTimeOffset(2026, 12, 30, 9, 0, 0, TimeSpan());
    // Counts the log lines of one ShowDue call. The capture is created inside, so each result
    // covers that call alone, and the time is passed in, so the test needs no clock.
    auto fired = [](DateTimeOffset now) {
        engine::LogCapture log;
        LocalNotifications::ShowDue(now);
        return log.Count("[LocalNotifications] Notification");
    };
    EXPECT_EQ(fired(at), 0u);
    LocalNotifications::Schedule({7, "Lives", "full", "", at + TimeSpan::FromHours(1)});
    LocalNotifications::Schedule({8, "Gold", "gift", "", at + TimeSpan::FromHours(2)});
    EXPECT_EQ(fired(at + TimeSpan::FromMinutes(30)), 0u);
    // The first entry is due at 60 minutes and the second at 120, so exactly one fires at 61.
    EXPECT_EQ(fired(at + TimeSpan::FromMinutes(61)), 1u);
    EXPECT_EQ(fired(at + TimeSpan::FromMinutes(62)), 0u) << "once";
    LocalNotifications::Cancel(8);
    EXPECT_EQ(fired(at + TimeSpan::FromHours(3)), 0u) << "cancelled";

    // A new store stands in for the next run. Its entry is due earlier than times already checked
    // above, so a due time remembered from the old store would wrongly hold it back.
    engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    engine::PlayerPrefs::SetString(
        "LocalNotifications",
        R"([{"id": 9, "title": "Back", "text": "t", "data": "", "fireTime": ")" + at.ToString() + R"("}])");
    EXPECT_EQ(fired(at + TimeSpan::FromMinutes(1)), 1u);
}
