/*
 * Boots the whole game headless and checks where start-up ends: the installers' order in the
 * report, the state and scene reached for a stored level, the arguments taken from remote items,
 * and the halt when an installer fails. Each test starts on a reset engine with an empty in-memory
 * preference store, sets its inputs, then boots by configuring the app, initializing the SDK,
 * loading scene 0 and running frames. The preference store outlives an engine reset, so a second
 * boot in one test acts as a later launch of the same install.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/pref_cache.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "engine/bus/global_message_pipe.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "engine/tween/tween.h"
#include "game/game_app.h"
#include "platform/sdk/publisher_sdk.h"
#include "support/private_data_dir.h"

using namespace tidewind;
namespace fs = std::filesystem;

namespace {
// One boot of the whole game in this process, on a fresh engine.
struct StartupTest : ::testing::Test {
    void SetUp() override {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        Fresh();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    }
    void TearDown() override { Fresh(); }

    static void Fresh() { GameApp::ResetEngine(); }
    // Runs a boot, keeping the preference store of the previous one.
    void Boot(int frames) {
        // Loading scene 0 only begins the boot; the frames carry it on, so the count decides how
        // far it gets.
        GameApp::Configure();
        platform::PublisherSdk::Instance().Initialize();
        engine::SceneManager::LoadScene(0);
        engine::FrameLoop::Main().Run(frames);
    }
    // Null until the bootstrap scope exists and has built its container, as after a failed start.
    // The container keeps ownership of the machine.
    GameMachine* Machine() {
        auto* scope = ScopeH::FindScope<BootstrapScope>();
        return scope && scope->Container() ? scope->Container()->Resolve<GameMachine>().get() : nullptr;
    }
};

// Listed in the order the report must name them, since the search below only moves forward.
const char* kInstallers[] = {"SdkInstaller",          "DataInstaller",       "GameMachineInstaller",
                             "CameraInstaller",       "MessageBusInstaller", "ShaderInstaller",
                             "LiveOpsInstaller",      "ModuleInstaller",     "PurchasingInstaller",
                             "NotificationInstaller", "SheetInstaller",      "MonitorInstaller"};
}  // namespace

TEST_F(StartupTest, FreshInstallBootsIntoTheFirstLevel) {
    engine::LogCapture log;
    Boot(90);
    ASSERT_TRUE(BootstrapScope::IsInitialized());
    std::string report;
    // Matches entries that begin with the report's title; if several did, the last would be kept.
    for (auto& e : log.Entries())
        if (e.text.rfind("<b>Installer Report</b>", 0) == 0) report = e.text;
    ASSERT_FALSE(report.empty());
    size_t at = 0;
    for (auto* name : kInstallers) {
        auto found = report.find(std::string("  • <i>") + name + "</i> ", at);
        ASSERT_NE(found, std::string::npos) << name;
        // The next search starts from this match, so an installer reported earlier than its place
        // in the list is not found and the test fails.
        at = found;
    }
    EXPECT_TRUE(log.Contains("[GameMachine] Enter GameBootstrapState"));
    EXPECT_TRUE(log.Contains("[GameMachine] Enter GameStartState"));
    ASSERT_NE(Machine(), nullptr);
    EXPECT_EQ(Machine()->ActiveStateName(), "GamePlayingState");
    EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 4);
    EXPECT_TRUE(Prefs::InstallTimestamp.HasValue());
}

TEST_F(StartupTest, LaterLevelsBootIntoTheMainMenuAndKeepTheInstallStamp) {
    Boot(90);
    auto stamp = Prefs::InstallTimestamp.Value();
    Prefs::Level.Set(5);
    // Drops the first boot's engine but not its preferences, so the second boot reads level 5 and
    // the existing install stamp.
    Fresh();
    Boot(90);
    ASSERT_NE(Machine(), nullptr);
    EXPECT_EQ(Machine()->ActiveStateName(), "GameMainMenuState");
    EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 5);
    EXPECT_EQ(Prefs::InstallTimestamp.Value(), stamp);
}

TEST_F(StartupTest, AFailingInstallerStopsStartUp) {
    // A resources root without the camera template.
    auto root = test::ScratchDir("no_camera_resources");
    // Works on a scratch copy, so removing the template leaves the real resources untouched for
    // other tests.
    fs::copy(engine::Resources::Root(), root, fs::copy_options::recursive);
    fs::remove(root / "Core" / "Camera.json");
    engine::LogCapture log;
    GameApp::Configure();
    // The steps of Boot are written out here because the root has to change between configuring
    // the app and loading the first scene.
    engine::Resources::SetRoot(root);
    platform::PublisherSdk::Instance().Initialize();
    engine::SceneManager::LoadScene(0);
    engine::FrameLoop::Main().Run(60);
    EXPECT_FALSE(BootstrapScope::IsInitialized());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CameraInstaller Initialize error: "));
    EXPECT_FALSE(log.Contains("Installer Report"));
    // The game machine's installer comes before the camera's in the list, yet no state may be
    // entered once a later installer fails.
    EXPECT_FALSE(log.Contains("[GameMachine]"));
}

TEST_F(StartupTest, RemoteItemsReachTheBootstrapArguments) {
    // Values are raw JSON text and must arrive unparsed, so Beta keeps its own quotes.
    platform::PublisherSdk::Instance().SetRemoteItems({{"Alpha", "{\"A\":1}"}, {"Beta", "\"x\""}});
    Boot(10);
    auto& args = BootstrapScope::InitializeArgs();
    EXPECT_EQ(args.size(), 2u);
    EXPECT_EQ(args.at("Alpha"), "{\"A\":1}");
    // Ten frames leave the boot at scene 2; the 90 used elsewhere reach scene 4 for a level or 5
    // for the menu.
    EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 2);
}

TEST_F(StartupTest, BootstrapRoutesByLevel) {
    struct Case {
        int level;
        const char* state;
    };
    // Levels 1 and 2 sit on either side of the switch from starting in play to starting in the
    // menu.
    for (auto c : {Case{0, "GamePlayingState"}, Case{1, "GamePlayingState"}, Case{2, "GameMainMenuState"},
                   Case{5, "GameMainMenuState"}}) {
        Fresh();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
        // Set after the store is replaced, or the level would go into the discarded store, and
        // before the boot that reads it.
        Prefs::Level.Set(c.level);
        Boot(90);
        ASSERT_NE(Machine(), nullptr);
        EXPECT_EQ(Machine()->ActiveStateName(), c.state) << "Level " << c.level;
    }
}
