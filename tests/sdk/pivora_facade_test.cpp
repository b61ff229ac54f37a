/*
 * Checks the formatting and dictionary helpers, the analytics classes and the in-game debugger of
 * the pivora namespace on top of SdkFixture. The analytics checks call InitSdk first and then read
 * back what it left behind. The debugger checks register page factories, open the debugger and
 * inspect the widgets that a page's SetupScreen added to its Screen. Configuration and pages are
 * reached through static calls, so one test's changes can reach the next unless they are reset.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/log/log.h"
#include "sdk/facade/debugger.h"
#include "sdk/facade/sdk_extensions.h"
#include "sdk_fixture.h"

using namespace tidewind;
using namespace tidewind::pivora;

namespace {
struct PivoraFacadeTest : test::SdkFixture {};

TEST_F(PivoraFacadeTest, ExtensionsFormatAndAddOnlyWhatIsThere) {
    // The offset is two hours, yet the expected text keeps hour 05: the date's own clock time is
    // printed. Milliseconds are padded to three digits, so 89 becomes .089.
    engine::DateTimeOffset date(2026, 3, 4, 5, 6, 7, engine::TimeSpan::FromHours(2));
    EXPECT_EQ(DateTimeExtension::ToIsoFormat(date.AddMilliseconds(89)), "2026-03-04T05:06:07.089Z");
    EXPECT_EQ(DateTimeExtension::ToIsoFormat(date, "en-US"), "2026-03-04T05:06:07.000Z");
    EXPECT_EQ(BoolExtensions::ToInt(true), 1);

    // A null pointer, an empty optional, and an empty text with a null fallback add no key at all.
    // An empty text with a fallback stores the fallback, while a filled text wins over it.
    std::map<std::string, std::string> map;
    const std::string* none = nullptr;
    std::string value = "v";
    DictionaryExtension::AddIfNotNull(map, "null", none);
    DictionaryExtension::AddIfNotNull(map, "value", &value);
    DictionaryExtension::AddIfNotNull(map, "absent", std::optional<std::string>());
    DictionaryExtension::AddIfNotNull(map, "present", std::optional<std::string>("p"));
    DictionaryExtension::AddIfNotNull(map, "text", std::string(), "fallback");
    DictionaryExtension::AddIfNotNull(map, "nothing", std::string(), nullptr);
    DictionaryExtension::AddIfNotNull(map, "own", std::string("o"), "fallback");
    EXPECT_EQ(map, (std::map<std::string, std::string>{
                       {"value", "v"}, {"present", "p"}, {"text", "fallback"}, {"own", "o"}}));

    StringExtension::CopyToClipboard("sdk info");
    EXPECT_EQ(Sdk().Clipboard(), "sdk info");
    EXPECT_FALSE(PlatformUtils::IsIos());
    EXPECT_EQ(AdjustOdmUtilities::GetOdmFrameworkVersion(), nullptr);
}

TEST_F(PivoraFacadeTest, InternalClassesReadTheSdk) {
    InitSdk();
    EXPECT_EQ(AnalyticsStorageHelper::Instance().AppLaunchCount(), 1);
    EXPECT_FALSE(AnalyticsStorageHelper::Instance().FirstLaunchDate().empty());
    EXPECT_EQ(AnalyticsSessionManager::Instance().SessionInfo().Count, 1);
    auto id = AnalyticsUserIdHelper::GetUserId();
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(AnalyticsUserIdHelper::GetUserId(), id);
    ASSERT_NE(AnalyticsSettings::Load(), nullptr);
    // Taking the asset away makes Load return null. It is called twice with one log line expected,
    // so the message must not repeat on each call.
    AnalyticsSettings::SetAsset(std::nullopt);
    engine::LogCapture log;
    EXPECT_EQ(AnalyticsSettings::Load(), nullptr);
    EXPECT_EQ(AnalyticsSettings::Load(), nullptr);
    EXPECT_EQ(log.Count("[AnalyticsSettings] Please refresh the Pivora Settings."), 1u);
    int heard = 0;
    int sub = AnalyticsManager::Subscribe(platform::SdkEvent::GameFinished, [&](const auto&) { ++heard; });
    Pivora::OnGameFinished({});
    // The second finish comes after unsubscribing, so heard stays at 1 while the stored game count
    // still reaches 2.
    AnalyticsManager::Unsubscribe(sub);
    Pivora::OnGameFinished({});
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(AnalyticsStorageHelper::Instance().GameCount(), 2);
    EXPECT_EQ(Pivora::CrashReporterLevelState(), "finished:");
    OmbrixLog::LogDebug("Ads", "[T]", "m");
    bool closed = false;
    Pivora::ShowGDPRSettings([&] { closed = true; });
    EXPECT_TRUE(closed);
}

// Debugger page that counts its own setups. The counter belongs to the test and is reached by
// pointer, so it must outlive the page.
struct Page : CustomDebugger {
    std::string title;
    int order;
    bool rebuild;
    int* setups;
    Page(std::string t, int o, bool r, int* s) : title(std::move(t)), order(o), rebuild(r), setups(s) {}
    bool ReSetupScreenOnShown() const override { return rebuild; }
    std::string GetTitle() const override { return title; }
    int GetOrderIndex() const override { return order; }
    void SetupScreen(Screen& screen) override {
        ++*setups;
        screen.OpenFoldout("Level", true);
        screen.ButtonWithIntegerInput(
            "Set Level", 1, [this](int v) { last = v; }, [this] { return last; });
        // The setter drops its value and the getter answers true, so the flag seen after a switch
        // can only come from the getter.
        screen.Toggle(
            "Green", false, [](bool) {}, [] { return true; });
        // Closing the foldout before the label puts Status at depth 0, while the two widgets above
        // it sit at depth 1.
        screen.CloseFoldout();
        screen.Label("Status", "Yes");
    }
    int last = 0;
};

TEST_F(PivoraFacadeTest, DebuggerOrdersPagesAndRebuildsThoseThatAsk) {
    int gameSetups = 0, adSetups = 0;
    // Registered first but with the higher order index: 0 sorts after -1000, so Game must end up
    // at index 0. The factories capture the counters by reference and must not run once the test
    // has returned.
    Debugger::RegisterPage([&] { return std::make_unique<Page>("QEV Debugger", 0, true, &adSetups); });
    Debugger::RegisterPage([&] { return std::make_unique<Page>("Game", -1000, false, &gameSetups); });
    Debugger::Config().SandboxInstall = true;
    Debugger::TryOpen();
    ASSERT_TRUE(Debugger::IsOpen());
    auto& pages = Debugger::Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].page->GetTitle(), "Game");
    Debugger::Show(0);
    Debugger::Show(1);
    // Showing page 1 twice sets it up twice because its rebuild flag is true. Game has the flag
    // off and stays at one setup.
    Debugger::Show(1);
    EXPECT_EQ(gameSetups, 1);
    EXPECT_EQ(adSetups, 2);

    auto& screen = pages[0].screen;
    std::vector<Screen::Kind> kinds;
    for (auto& w : screen.Widgets()) kinds.push_back(w.kind);
    EXPECT_EQ(kinds, (std::vector<Screen::Kind>{Screen::Kind::OpenFoldout,
                                                Screen::Kind::ButtonWithIntegerInput, Screen::Kind::Toggle,
                                                Screen::Kind::CloseFoldout, Screen::Kind::Label}));
    EXPECT_EQ(screen.Find("Set Level")->depth, 1);
    EXPECT_EQ(screen.Find("Status")->depth, 0);
    EXPECT_EQ(screen.Find("Status")->value, "Yes");
    // Values below zero are taken as zero.
    EXPECT_TRUE(screen.Enter("Set Level", -12));
    // The button hands 0 to the page's setter, which stores it in last, and the number is then
    // read back from there.
    EXPECT_EQ(screen.Find("Set Level")->number, 0);
    EXPECT_TRUE(screen.Enter("Set Level", 12));
    EXPECT_EQ(screen.Find("Set Level")->number, 12);
    EXPECT_TRUE(screen.Switch("Green", false));
    EXPECT_TRUE(screen.Find("Green")->flag);  // the refresh function has the last word
    EXPECT_FALSE(screen.Press("Status"));
    pivora::ResetFacade();
}

TEST_F(PivoraFacadeTest, DebuggerStaysClosedWithoutAnOpeningCondition) {
    engine::LogCapture log;
    Debugger::TryOpen();
#if !TIDEWIND_DEBUG_TOOLS  // a build with the developer tools is a debug build: it opens at once
    EXPECT_FALSE(Debugger::IsOpen());
    // A matching application id is enough to open the debugger, with no sandbox flag set.
    Debugger::Config().ApplicationId = Debugger::TestApplicationId;
    Debugger::TryOpen();
#endif
    EXPECT_TRUE(Debugger::IsOpen());
}

}  // namespace
