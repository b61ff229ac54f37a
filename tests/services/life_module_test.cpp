#include "services/lives/life_module.h"

#include <climits>

#include "economy_fixture.h"
#include "platform/notifications/local_notifications.h"
#include "services/notifications/notification_module.h"

using namespace tidewind;
using engine::DateTimeOffset;
using engine::TimeSpan;

namespace {
struct LivesTest : test::ServicesTest {
    std::shared_ptr<LifeModule> lives;
    DateTimeOffset now = DateTimeOffset::FromUnixTimeSeconds(1'800'000'000);

    void SetUp() override {
        ServicesTest::SetUp();
        platform::LocalNotifications::CancelAll();
        Build([](engine::ContainerBuilder& b) {
            b.Register<NotificationModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
            b.Register<LifeModule>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
        });
        lives = Get<LifeModule>();
        lives->SetClock([this] { return now; });
    }
    void TearDown() override {
        platform::LocalNotifications::CancelAll();
        ServicesTest::TearDown();
    }
    static TimeSpan Minutes(double m) { return TimeSpan::FromMinutes(m); }
};

TEST_F(LivesTest, TickTable) {
    struct Case {
        int life;
        std::optional<double> nextInMinutes;  // relative to now; none = not stored
        int lifeAfter;
        std::optional<double> nextAfter;
    } cases[] = {
        {5, std::nullopt, 5, std::nullopt},  // full: nothing
        {4, std::nullopt, 4, 30},            // starts the period
        {4, 5, 4, 5},                        // still running
        {3, -65, 5, std::nullopt},           // 2 + 1 lives, capped at 2
        {1, -10, 2, 20},                     // carry-over of the partial period
        {1, 0, 2, 30},                       // due exactly now is processed
        {2, -30, 4, 30},                     // exactly one period overdue: two lives
        {0, 600 * 24, 0, 30},                // clock went back: at most one period remains
        {7, -100, 7, -100},                  // above the maximum counts as full
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.life << " lives, next " << c.nextInMinutes.value_or(-999));
        Prefs::Life.Set(c.life);
        if (c.nextInMinutes)
            Prefs::NextLifeTimestamp.Set(now + Minutes(*c.nextInMinutes));
        else
            Prefs::NextLifeTimestamp.DeleteValue();
        lives->Tick();
        EXPECT_EQ(lives->GetCurrentLife(), c.lifeAfter);
        ASSERT_EQ(Prefs::NextLifeTimestamp.HasValue(), c.nextAfter.has_value());
        if (c.nextAfter) {
            EXPECT_NEAR((Prefs::NextLifeTimestamp.Value() - now).TotalMinutes(), *c.nextAfter, 1e-6);
        }
    }
}

TEST_F(LivesTest, CatchesUpAfterARestart) {
    Prefs::Life.Set(1);
    lives->Tick();  // period starts now
    now += Minutes(95);
    PrefCaches::ResetCaches();  // a new run reads the store again
    lives->Tick();
    EXPECT_EQ(lives->GetCurrentLife(), 4);
    EXPECT_NEAR(lives->GetRemainingTime().TotalMinutes(), 25, 1e-6);
}

TEST_F(LivesTest, SpendingTheLastLifeAnnouncesItAndSchedulesTheFullNotification) {
    auto out = Record<OutOfLivesMessage>();
    Prefs::Life.Set(1);
    lives->SpendLife();
    lives->SpendLife();  // nothing left: nothing happens
    EXPECT_EQ(lives->GetCurrentLife(), 0);
    EXPECT_EQ(out->messages.size(), 1u);
    EXPECT_FALSE(lives->IsLifeAvailable());
    auto* n = platform::LocalNotifications::Find(static_cast<int>(Notifications::FullLife));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->fireTime - now, Minutes(150));

    lives->GainLife();
    EXPECT_EQ(lives->GetCurrentLife(), 1);
    lives->RefillLife();
    EXPECT_TRUE(lives->IsLifeFull());
    EXPECT_FALSE(Prefs::NextLifeTimestamp.HasValue());
    EXPECT_EQ(platform::LocalNotifications::Find(static_cast<int>(Notifications::FullLife)), nullptr);
}

TEST_F(LivesTest, UnlimitedWindowFreezesTheCountAndExtends) {
    lives->AddUnlimitedTime(Minutes(60));
    lives->AddUnlimitedTime(Minutes(60));
    EXPECT_EQ(lives->GetUnlimitedTime(), Minutes(120));
    Prefs::Life.Set(3);
    lives->SpendLife();
    EXPECT_EQ(lives->GetCurrentLife(), 3);
    EXPECT_TRUE(platform::LocalNotifications::Scheduled().empty());

    now += Minutes(121);
    EXPECT_FALSE(lives->IsUnlimited());
    lives->AddUnlimitedTime(Minutes(10));  // an expired window starts again from now
    EXPECT_EQ(lives->GetUnlimitedTime(), Minutes(10));
}

}  // namespace

namespace {
TEST_F(LivesTest, StoredCountsAtTheEndsOfTheIntegerRangeStayInRange) {
    // a store edited by hand: the lowest count reads as none left
    engine::PlayerPrefs::SetInt("Life", INT_MIN);
    PrefCaches::ResetCaches();
    EXPECT_EQ(lives->GetCurrentLife(), 0);
    lives->Tick();
    lives->GainLife();
    EXPECT_EQ(lives->GetCurrentLife(), 1);

    // the highest counts as full; a spend from it schedules nothing in the past
    engine::PlayerPrefs::SetInt("Life", INT_MAX);
    PrefCaches::ResetCaches();
    EXPECT_TRUE(lives->IsLifeFull());
    lives->GainLife();
    lives->Tick();
    EXPECT_EQ(lives->GetCurrentLife(), INT_MAX);
    lives->SpendLife();
    EXPECT_EQ(lives->GetCurrentLife(), INT_MAX - 1);
    auto* n = platform::LocalNotifications::Find(static_cast<int>(Notifications::FullLife));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->fireTime - now, Minutes(0));
}
}  // namespace
