#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/log/log.h"
#include "engine/prefs/data_paths.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/sqlite_preference_store.h"
#include "support/private_data_dir.h"

using namespace tidewind::engine;
namespace fs = std::filesystem;

namespace {
fs::path Root() {
    return fs::path(testing::TempDir()) / ("tidewind_prefs_" + std::to_string(getpid()));
}

fs::path FreshDir(const std::string& name) {
    fs::path dir = Root() / name;
    fs::remove_all(dir);
    return dir;
}

struct RemoveTempFiles : testing::Environment {
    void TearDown() override { fs::remove_all(Root()); }
};
[[maybe_unused]] auto* const removeTempFiles = testing::AddGlobalTestEnvironment(new RemoveTempFiles);

// The same behaviour is asked of both backends.
struct StoreTest : testing::TestWithParam<bool> {
    void SetUp() override {
        if (GetParam()) {
            auto sqlite = SqlitePreferenceStore::Open((FreshDir("kinds") / "prefs.db").string());
            ASSERT_TRUE(sqlite);
            store = std::move(sqlite);
        } else {
            store = std::make_unique<MemoryPreferenceStore>();
        }
    }
    std::unique_ptr<IPreferenceStore> store;
};
}  // namespace

TEST_P(StoreTest, KeepsOneKindPerKey) {
    EXPECT_EQ(store->GetInt("missing", 7), 7);
    EXPECT_FALSE(store->HasKey("missing"));

    store->SetInt("i", -3);
    store->SetFloat("f", 0.1f);
    store->SetString("s", std::string("a\0b'; DROP TABLE prefs;--", 25));
    EXPECT_EQ(store->GetInt("i", 0), -3);
    EXPECT_EQ(store->GetFloat("f", 0), 0.1f);
    EXPECT_EQ(store->GetString("s", ""), std::string("a\0b'; DROP TABLE prefs;--", 25));
    // Read as another kind: the fallback.
    EXPECT_EQ(store->GetInt("f", 9), 9);
    EXPECT_EQ(store->GetFloat("s", 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("i", "x"), "x");
    EXPECT_TRUE(store->HasKey("i"));

    // A set replaces the kind.
    store->SetString("i", "now text");
    EXPECT_EQ(store->GetInt("i", 1), 1);
    EXPECT_EQ(store->GetString("i"), "now text");

    store->DeleteKey("i");
    EXPECT_FALSE(store->HasKey("i"));
    EXPECT_TRUE(store->HasKey("f"));
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("f"));
    EXPECT_FALSE(store->HasKey("s"));
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sqlite" : "Memory"; });

TEST(SqlitePreferenceStoreTest, ValuesOutliveTheStoreAndUseWal) {
    auto path = (FreshDir("reopen") / "nested" / "prefs.db").string();
    {
        auto store = SqlitePreferenceStore::Open(path);
        ASSERT_TRUE(store);
        store->SetInt("Level", 12);
        store->SetFloat("nan", std::nanf(""));
        store->SetString("Name", "Åsa");
    }
    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("Level"), 12);
    EXPECT_TRUE(std::isnan(store->GetFloat("nan")));
    EXPECT_EQ(store->GetString("Name"), "Åsa");
    EXPECT_TRUE(fs::exists(path + "-wal"));
}

TEST(SqlitePreferenceStoreTest, AWriteThatReturnedSurvivesAKill) {
    auto path = (FreshDir("kill") / "prefs.db").string();
    ASSERT_TRUE(SqlitePreferenceStore::Open(path));  // created before the child races for it
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = SqlitePreferenceStore::Open(path);
        if (!store) _exit(2);
        store->SetInt("Level", 42);
        store->SetString("Profile", "{\"Nickname\":\"Kim\"}");
        raise(SIGKILL);  // no close, no destructors
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("Level"), 42);
    EXPECT_EQ(store->GetString("Profile"), "{\"Nickname\":\"Kim\"}");
}

TEST(SqlitePreferenceStoreTest, UnusableDatabaseFallsBackToMemoryWithOneLine) {
    fs::path dir = FreshDir("corrupt");
    fs::create_directories(dir);
    const fs::path garbage = dir / "garbage.db";
    std::ofstream(garbage, std::ios::binary) << std::string(8192, '\x5a');
    const fs::path blocked = dir / "file" / "prefs.db";  // parent is a plain file
    std::ofstream(dir / "file") << "x";

    for (const auto& path : {garbage, blocked}) {
        LogCapture log;
        auto store = SqlitePreferenceStore::OpenOrMemory(path.string());
        ASSERT_TRUE(store);
        EXPECT_EQ(log.Count("[Prefs] Cannot use the preference database"), 1u) << path;
        EXPECT_EQ(log.Entries().size(), 1u);
        store->SetInt("Level", 3);
        EXPECT_EQ(store->GetInt("Level"), 3);
    }
    // The broken file is left for recovery, untouched.
    EXPECT_EQ(fs::file_size(garbage), 8192u);
}

TEST(DataPathsTest, OverrideThenXdgThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    std::string savedXdg = oldXdg ? oldXdg : "";
    DataPaths::ClearDataDir();

    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(DataPaths::DataDir(), "/xdg/data/tidewind");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(DataPaths::DataDir(), std::string(std::getenv("HOME")) + "/.local/share/tidewind");
    DataPaths::SetDataDir("/given");
    EXPECT_EQ(DataPaths::PreferencesFile(), "/given/prefs.db");

    DataPaths::SetDataDir(tidewind::test::PrivateDataDir());
    if (oldXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(PlayerPrefsTest, DatabaseFromTheDataDirAndMemoryByDefault) {
    PlayerPrefs::SetStore(nullptr);
    PlayerPrefs::SetInt("k", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 1);

    fs::path dir = FreshDir("facade");
    DataPaths::SetDataDir(dir.string());
    PlayerPrefs::UseDatabase();
    PlayerPrefs::SetInt("k", 5);
    EXPECT_TRUE(fs::exists(dir / "prefs.db"));
    PlayerPrefs::SetStore(nullptr);  // closes the database
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    PlayerPrefs::UseDatabase();
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 5);
    PlayerPrefs::SetStore(nullptr);
    DataPaths::SetDataDir(tidewind::test::PrivateDataDir());
}
