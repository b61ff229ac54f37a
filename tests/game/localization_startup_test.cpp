// The phrases a started game shows: the provider is registered at start-up and serves the views,
// the vocabulary and the notifications in the chosen language.
#include <gtest/gtest.h>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/prefs/prefs.h"
#include "core/vocabulary/extensions.h"
#include "engine/app/command_line.h"
#include "engine/log/log.h"
#include "engine/prefs/data_paths.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "game/localization_setup.h"
#include "platform/sdk/publisher_sdk.h"
#include "services/localization/localization.h"
#include "support/private_data_dir.h"
#include "ui/stateful/localization.h"

using namespace tidewind;

namespace {
// Keeps ordinary cases on an in-memory store and restores the language override, because the
// override lives in static state that a new store does not clear.
struct LocalizationStartupTest : ::testing::Test {
    void SetUp() override {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        GameApp::ResetEngine();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    }
    void TearDown() override {
        GameApp::ResetEngine();
        Localization::UseLanguage(std::nullopt);
    }
    // The language is set after Configure and before the scene loads, so the start already runs
    // with it. The frame count is fixed, and the assertion afterwards confirms that it was enough
    // for the bootstrap to finish.
    void Boot(std::optional<std::string> language) {
        GameApp::Configure();
        Localization::UseLanguage(language);
        platform::PublisherSdk::Instance().Initialize();
        engine::SceneManager::LoadScene(0);
        engine::FrameLoop::Main().Run(90);
        ASSERT_TRUE(BootstrapScope::IsInitialized());
    }
};
}  // namespace

TEST_F(LocalizationStartupTest, AStartedGameShowsPhrasesInTheChosenLanguage) {
    engine::LogCapture log;
    Boot("German");
    EXPECT_TRUE(log.Contains("Language set to German."));
    // The second argument is returned when the key has no phrase, so seeing the German word rather
    // than dashes proves that the provider answered. The unknown key on the next line shows the
    // fallback itself.
    EXPECT_EQ(LocalizationUtils::GetPhrase("play", "---"), "Spielen");
    EXPECT_EQ(LocalizationUtils::GetPhrase("no_such_phrase", "---"), "---");
    // The span is one day, zero hours and five minutes. The empty hours are left out, and the day
    // carries its German unit.
    EXPECT_EQ(Extensions::ToReadableString(engine::TimeSpan(1, 0, 5, 0)), "1T 5m");
    EXPECT_EQ(Extensions::ToLocalizedName(BoosterType::Undo), "Rückgängig");
    EXPECT_FALSE(Localization::IsDefaultLanguage());
}

TEST_F(LocalizationStartupTest, AnUnknownLanguageStartsInEnglish) {
    engine::LogCapture log;
    Boot("Elvish");
    // Exactly one message is expected: the unknown name is reported, but not again for each phrase
    // looked up.
    EXPECT_EQ(log.Count("Unknown language \"Elvish\""), 1u);
    EXPECT_EQ(LocalizationUtils::GetPhrase("play", "---"), "Play");
    EXPECT_EQ(Extensions::ToReadableString(engine::TimeSpan(0, 5, 0)), "5m");
    EXPECT_TRUE(Localization::IsDefaultLanguage());
}

// The language the developer console chose holds at the next starts, whatever the device says;
// a language named on the command line still comes first.
TEST_F(LocalizationStartupTest, TheConsolesLanguageIsTheNextStartsLanguageUnlessTheCommandLineNamesOne) {
    struct Case {
        std::optional<std::string> commandLine;
        platform::SystemLanguage language;
        const char* play;
    } cases[] = {
        {std::nullopt, platform::SystemLanguage::German, "Spielen"},
        {"English", platform::SystemLanguage::English, "Play"},
    };
    // Each round is a separate start that reads real stored data, so the engine is reset and the
    // database is prepared anew before the options are applied.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine.value_or("no --language"));
        GameApp::ResetEngine();
        auto dir = test::ScratchDir("console_language");
        // what the console's "setlanguage german" left in the player's data before the restart
        engine::DataPaths::SetDataDir(dir.string());
        engine::PlayerPrefs::UseDatabase();
        engine::PlayerPrefs::SetString(kConsoleLanguageKey, "German");
        engine::CommandLine options;
        options.headless = true;
        options.dataDir = dir.string();
        options.language = c.commandLine;
        GameApp::Configure();
        ASSERT_TRUE(GameApp::ApplyOptions(options));
        GameApp::Boot();
        engine::FrameLoop::Main().Run(90);
        ASSERT_TRUE(BootstrapScope::IsInitialized());
        EXPECT_EQ(Prefs::Language.Value(), c.language);
        // German is stored in both rounds, so Play in the second can only come from the command
        // line taking precedence.
        EXPECT_EQ(LocalizationUtils::GetPhrase("play", "---"), c.play);
    }
    // Leaves the database in the scratch directory, so that the teardown and later tests work on
    // memory again.
    engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
}
