/*
 * Checks the preference stores against real files: what a set, delete or batch shows to readers at
 * once, what reaches SQLite later, and what outlives a kill, damage, a lock, a full disk or a
 * read-only folder. Reads show a change immediately while a writer thread saves it, so tests wait
 * with WaitUntilSaved or close the store before judging the file. The file is then read through a
 * second connection or a newly opened store. Kills and changes of user happen in forked children,
 * which leaves the test process itself untouched. FreshDir places files below one root per
 * process, which is removed after the run.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>

#include "engine/log/log.h"
#include "engine/prefs/data_paths.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/sqlite_preference_store.h"
#include "support/private_data_dir.h"
#include "support/small_disk.h"

using namespace tidewind::engine;
namespace fs = std::filesystem;

namespace {
// The process id keeps parallel runs from deleting each other's files. It differs in a forked
// child, so children use the path their parent worked out.
fs::path Root() {
    return fs::path(testing::TempDir()) / ("tidewind_prefs_" + std::to_string(getpid()));
}

// Clears the directory but does not create it: opening a store does that, and a test that writes
// files first must create it itself. Names have to differ between tests, since a second call with
// the same name deletes what is there.
fs::path FreshDir(const std::string& name) {
    fs::path dir = Root() / name;
    fs::remove_all(dir);
    return dir;
}

// As a global environment, this runs once after all tests rather than after each one.
struct RemoveTempFiles : testing::Environment {
    void TearDown() override { fs::remove_all(Root()); }
};
// The initialiser registers the environment before main starts. GoogleTest takes ownership of the
// object, so nothing here deletes it.
[[maybe_unused]] auto* const removeTempFiles = testing::AddGlobalTestEnvironment(new RemoveTempFiles);

// The same behaviour is asked of both backends.
struct StoreTest : testing::TestWithParam<bool> {
    void SetUp() override {
        // The parameter chooses the backend: true opens a database in an emptied directory, false
        // uses plain memory.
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
    // The explicit length of 25 carries the text past the zero byte, where a plain literal would
    // end after "a". The quote and the SQL words must come back as ordinary text.
    store->SetString("s", std::string("a\0b'; DROP TABLE prefs;--", 25));
    EXPECT_EQ(store->GetInt("i", 0), -3);
    // Compared exactly: the same float has to come back, not a neighbour produced by rounding.
    EXPECT_EQ(store->GetFloat("f", 0), 0.1f);
    EXPECT_EQ(store->GetString("s", ""), std::string("a\0b'; DROP TABLE prefs;--", 25));
    // Read as another kind: the fallback.
    EXPECT_EQ(store->GetInt("f", 9), 9);
    EXPECT_EQ(store->GetFloat("s", 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("i", "x"), "x");
    EXPECT_TRUE(store->HasKey("i"));

    // A set replaces the kind.
    store->SetString("i", "now text");
    // The old number must be gone: reading the key as an integer now gives the fallback 1, not -3.
    EXPECT_EQ(store->GetInt("i", 1), 1);
    EXPECT_EQ(store->GetString("i"), "now text");

    store->DeleteKey("i");
    EXPECT_FALSE(store->HasKey("i"));
    EXPECT_TRUE(store->HasKey("f"));
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("f"));
    EXPECT_FALSE(store->HasKey("s"));
}

// The name generator makes a failing case end in "Sqlite" or "Memory" instead of an index.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sqlite" : "Memory"; });

// Whether a key is held is asked every frame and answered from memory once asked: every change
// in between, saved or still on its way to the file, shows in the answer.
TEST(SqlitePreferenceStoreTest, WhetherAKeyIsHeldFollowsEveryChange) {
    auto path = (FreshDir("has_key") / "prefs.db").string();
    {
        // Closed at the end of this block, so "Held" is already in the file when the store under
        // test opens.
        auto seed = SqlitePreferenceStore::Open(path);
        ASSERT_TRUE(seed);
        seed->SetInt("Held", 1);
    }
    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    struct Step {
        const char* what;
        std::function<void()> change;
        bool held, missingHeld;
    };
    // Each step starts from the state the previous one left, so both expected columns depend on
    // the order.
    const Step steps[] = {
        {"as opened", [] {}, true, false},
        {"set", [&] { store->SetInt("Missing", 2); }, true, true},
        {"deleted", [&] { store->DeleteKey("Held"), store->DeleteKey("Missing"); }, false, false},
        {"set again", [&] { store->SetString("Held", "x"), store->SetFloat("Missing", 1); }, true, true},
        {"all deleted", [&] { store->DeleteAll(); }, false, false},
        {"set after all", [&] { store->SetInt("Held", 3); }, true, false},
    };
    for (const auto& step : steps) {
        step.change();
        // The first pass may read while the change is still queued, the second reads after it was
        // written. Both must agree, or the answer would depend on the writer thread's timing.
        for (bool saved : {false, true}) {
            if (saved) {
                ASSERT_TRUE(store->WaitUntilSaved(std::chrono::seconds(10)));
            }
            EXPECT_EQ(store->HasKey("Held"), step.held) << step.what << (saved ? ", saved" : "");
            EXPECT_EQ(store->HasKey("Missing"), step.missingHeld) << step.what << (saved ? ", saved" : "");
        }
    }
    store.reset();
    auto reopened = SqlitePreferenceStore::Open(path);
    EXPECT_TRUE(reopened->HasKey("Held"));
    EXPECT_FALSE(reopened->HasKey("Missing"));
}

TEST(SqlitePreferenceStoreTest, ValuesOutliveTheStoreAndUseWal) {
    // Neither directory exists yet, so opening has to create the whole chain.
    auto path = (FreshDir("reopen") / "nested" / "prefs.db").string();
    {
        auto store = SqlitePreferenceStore::Open(path);
        ASSERT_TRUE(store);
        store->SetInt("Level", 12);
        // SQLite turns a NaN bound as a number into NULL, so keeping one takes special handling in
        // the store.
        store->SetFloat("nan", std::nanf(""));
        store->SetString("Name", "Åsa");
    }
    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("Level"), 12);
    EXPECT_TRUE(std::isnan(store->GetFloat("nan")));
    EXPECT_EQ(store->GetString("Name"), "Åsa");
    // Checked while the store is open, because SQLite removes this file when the last connection
    // closes cleanly.
    EXPECT_TRUE(fs::exists(path + "-wal"));
}

// Sets return before the file is written; once the store says they are saved, a kill keeps them.
TEST(SqlitePreferenceStoreTest, AWriteTheStoreSavedSurvivesAKill) {
    auto path = (FreshDir("kill") / "prefs.db").string();
    // The temporary store closes at the end of this statement. No connection may be open across
    // the fork, as SQLite connections must not be carried into a child.
    ASSERT_TRUE(SqlitePreferenceStore::Open(path));  // created before the child races for it
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto store = SqlitePreferenceStore::Open(path);
        // _exit skips the exit handlers and buffered output inherited from the test process. The
        // separate codes show in the parent which stage failed.
        if (!store) _exit(2);
        store->SetInt("Level", 42);
        store->SetString("Profile", "{\"Nickname\":\"Kim\"}");
        // Without this wait the kill could come before the writer thread has written anything.
        if (!store->WaitUntilSaved(std::chrono::seconds(10))) _exit(4);
        raise(SIGKILL);  // no close, no destructors
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Requires death by SIGKILL, so a child that gave up early with its own exit code fails here
    // with its status printed.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("Level"), 42);
    EXPECT_EQ(store->GetString("Profile"), "{\"Nickname\":\"Kim\"}");
}

TEST(SqlitePreferenceStoreTest, UnusableDatabaseFallsBackToMemoryWithOneLine) {
    fs::path dir = FreshDir("corrupt");
    fs::create_directories(dir);
    const fs::path blocked = dir / "file" / "prefs.db";  // parent is a plain file
    // A plain file where the directory should be makes opening impossible, for root as well.
    std::ofstream(dir / "file") << "x";
    LogCapture log;
    auto store = SqlitePreferenceStore::OpenOrMemory(blocked.string());
    ASSERT_TRUE(store);
    EXPECT_EQ(log.Count("[Prefs] Cannot use the preference database"), 1u);
    // Together with the count above, this rules out any further line from another layer.
    EXPECT_EQ(log.Entries().size(), 1u);
    store->SetInt("Level", 3);
    EXPECT_EQ(store->GetInt("Level"), 3);
    EXPECT_FALSE(store->CanSave()) << "a store for the run only says it saves nothing";
}

// A damaged database is kept aside whole, what still reads of it goes on in a fresh file, and
// the game saves again from then on; said once.
TEST(SqlitePreferenceStoreTest, ADamagedDatabaseIsKeptAsideAndWhatStillReadsGoesOn) {
    fs::path dir = FreshDir("damaged");
    auto path = (dir / "prefs.db").string();
    // 3000 values of 200 bytes come to at least 600,000 bytes, so the page overwritten below lies
    // well inside the data, with intact rows before and after it.
    constexpr int kRows = 3000;
    {
        auto store = SqlitePreferenceStore::Open(path);
        ASSERT_TRUE(store);
        store->BeginBatch();
        for (int i = 0; i < kRows; ++i)
            store->SetString(fmt::format("k{:04}", i), std::string(200, 'a' + i % 26));
        store->SetInt("Level", 41);
        store->CommitBatch();
    }
    // SQLite moves the log into the main file on the last clean close. A log left behind could
    // still supply the page that is about to be overwritten.
    ASSERT_FALSE(fs::exists(path + "-wal")) << "closed with everything in the main file";
    {
        // a page in the middle of the file overwritten
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // Offset 40 * 4096 = 163,840. Opening the stream for both reading and writing keeps the
        // rest of the file, where writing alone would empty it.
        file.seekp(40 * 4096);
        file << std::string(4096, '\x5a');
    }
    std::string damaged;
    {
        // Read before the store opens the file, to have the exact bytes that must turn up in the
        // copy kept aside.
        std::ifstream in(path, std::ios::binary);
        damaged.assign(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path garbage = dir / "garbage.db";  // no database at all
    std::ofstream(garbage, std::ios::binary) << std::string(8192, '\x5a');

    for (const auto& [file, copy] :
         {std::pair{fs::path(path), damaged}, {garbage, std::string(8192, '\x5a')}}) {
        SCOPED_TRACE(file.string());
        {
            // Lives only in this inner block, so the capture after it sees just the lines of the
            // second opening.
            LogCapture log;
            auto store = SqlitePreferenceStore::Open(file.string());
            ASSERT_TRUE(store);
            EXPECT_EQ(log.Count("was damaged"), 1u);
            EXPECT_EQ(log.Entries().size(), 1u);
            std::ifstream aside(file.string() + ".damaged-1", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), copy) << "kept aside untouched";
            if (file == fs::path(path)) {
                // rows on both sides of the bad page
                EXPECT_EQ(store->GetString("k0000"), std::string(200, 'a'));
                // The last key is k2999, and 2999 % 26 = 9, so its text is made of the letter j.
                EXPECT_EQ(store->GetString(fmt::format("k{:04}", kRows - 1)),
                          std::string(200, 'a' + (kRows - 1) % 26));
                EXPECT_EQ(store->GetInt("Level"), 41);
            }
            store->SetInt("WinStreak", 5);
            EXPECT_TRUE(store->CanSave());
        }
        // The second opening must find a sound file and stay silent.
        LogCapture log;
        auto again = SqlitePreferenceStore::Open(file.string());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->GetInt("WinStreak"), 5) << "saved in the fresh file";
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(DataPathsTest, OverrideThenXdgThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied because setenv can invalidate the pointer that getenv returned. From here on, oldXdg
    // only tells whether the variable was set.
    std::string savedXdg = oldXdg ? oldXdg : "";
    // An explicit directory wins over the environment, so it has to go before the variables can be
    // tested.
    DataPaths::ClearDataDir();

    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(DataPaths::DataDir(), "/xdg/data/tidewind");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative XDG_DATA_HOME counts as unset, which leads to the default below HOME.
    EXPECT_EQ(DataPaths::DataDir(), std::string(std::getenv("HOME")) + "/.local/share/tidewind");
    DataPaths::SetDataDir("/given");
    EXPECT_EQ(DataPaths::PreferencesFile(), "/given/prefs.db");

    // The directory is shared by the process, so later tests need the private one back.
    DataPaths::SetDataDir(tidewind::test::PrivateDataDir());
    if (oldXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(PlayerPrefsTest, DatabaseFromTheDataDirAndMemoryByDefault) {
    // A null store gives an empty one in memory, so whatever an earlier test installed has no
    // effect here.
    PlayerPrefs::SetStore(nullptr);
    PlayerPrefs::SetInt("k", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 1);

    fs::path dir = FreshDir("facade");
    DataPaths::SetDataDir(dir.string());
    PlayerPrefs::UseDatabase();
    PlayerPrefs::SetInt("k", 5);
    EXPECT_TRUE(fs::exists(dir / "prefs.db"));
    PlayerPrefs::SetStore(nullptr);  // closes the database
    // Neither the 1 from the first memory store nor the 5 in the file shows: the replacement
    // starts empty.
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    PlayerPrefs::UseDatabase();
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 5);
    PlayerPrefs::SetStore(nullptr);
    DataPaths::SetDataDir(tidewind::test::PrivateDataDir());
}

namespace {
// A second connection to the same file, as another instance of the game would hold it.
struct OtherConnection {
    explicit OtherConnection(const std::string& path) { sqlite3_open(path.c_str(), &db); }
    ~OtherConnection() { sqlite3_close(db); }
    // No busy timeout is set on this connection, so a lock held elsewhere gives false at once
    // instead of a wait.
    bool Exec(const std::string& sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The stored integer, or -1 when the key is not in the file.
    int Stored(const std::string& key) {
        sqlite3_stmt* s = nullptr;
        int value = -1;
        sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the key.
        sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(s) == SQLITE_ROW) value = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return value;
    }
    sqlite3* db = nullptr;
};

// Runs `body` in a child process and gives its exit status (0: every check held).
int InChild(const std::function<int()>& body) {
    pid_t child = fork();
    // _exit ends the child here. Returning would let it run the remaining tests a second time.
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal is reported as 100 plus its number, so SIGKILL (9) gives 109 and cannot be
    // mistaken for the small codes the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}
}  // namespace

TEST(SqlitePreferenceStoreTest, ABatchReachesTheFileWholeAndAKillInsideItLeavesNothing) {
    auto path = (FreshDir("batch") / "prefs.db").string();
    ASSERT_TRUE(SqlitePreferenceStore::Open(path));
    // killed inside the batch: neither write is in the file
    EXPECT_EQ(100 + SIGKILL, InChild([&] {
                  auto store = SqlitePreferenceStore::Open(path);
                  store->SetInt("Level", 1);
                  // Level 1 must be in the file first. Afterwards 1 means the batch left no trace,
                  // 2 would mean that half of it got through.
                  if (!store->WaitUntilSaved(std::chrono::seconds(10))) return 3;
                  store->BeginBatch();
                  store->SetInt("WinStreak", 1);
                  store->SetInt("Level", 2);
                  if (store->GetInt("Level") != 2) return 1;  // the batch reads its own writes
                  raise(SIGKILL);
                  return 2;
              }));
    OtherConnection other(path);
    EXPECT_EQ(other.Stored("Level"), 1);
    EXPECT_EQ(other.Stored("WinStreak"), -1);

    // committed, then killed: both are
    EXPECT_EQ(100 + SIGKILL, InChild([&] {
                  auto store = SqlitePreferenceStore::Open(path);
                  {
                      // PlayerPrefs takes over the store, because PreferenceBatch acts on the
                      // store installed there.
                      PlayerPrefs::SetStore(std::move(store));
                      // Commits when it leaves the scope, so the wait for saving has to stand
                      // after the closing brace.
                      PreferenceBatch outer;
                      PlayerPrefs::SetInt("WinStreak", 1);
                      {
                          PreferenceBatch inner;  // nested: only the outer one commits
                          PlayerPrefs::SetInt("Level", 2);
                      }
                      OtherConnection peek(path);
                      // The inner batch has ended by now, yet the file must still hold the old 1.
                      if (peek.Stored("Level") != 1) return 1;
                  }
                  // Waiting for a save is reached through the SQLite type, so the installed store
                  // has to be cast back to it.
                  auto* saved = dynamic_cast<SqlitePreferenceStore*>(&PlayerPrefs::Store());
                  if (!saved || !saved->WaitUntilSaved(std::chrono::seconds(10))) return 3;
                  raise(SIGKILL);
                  return 2;
              }));
    EXPECT_EQ(other.Stored("Level"), 2);
    EXPECT_EQ(other.Stored("WinStreak"), 1);
}

TEST(SqlitePreferenceStoreTest, ABusyFileNeverHoldsTheFrameAndLosesNoWrite) {
    auto path = (FreshDir("busy") / "prefs.db").string();
    LogCapture log;
    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    store->SetInt("Life", 5);
    // Life must be in the file before the lock is taken, so that its later absence proves the
    // queued delete was carried out.
    ASSERT_TRUE(store->WaitUntilSaved(std::chrono::seconds(10)));
    OtherConnection other(path);
    ASSERT_TRUE(other.Exec("DROP TABLE log_restarts"));  // as a file of an older build
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));          // holds the write lock

    auto started = std::chrono::steady_clock::now();
    {
        // a start beside the other connection reads the progress at once
        auto second = SqlitePreferenceStore::Open(path);
        // In WAL mode a connection can read while another holds the write lock, so this opening
        // has no need to wait.
        ASSERT_TRUE(second);
        EXPECT_EQ(second->GetInt("Life"), 5);
    }
    store->SetInt("Level", 3);
    store->SetString("Name", "Kim");
    store->DeleteKey("Life");
    store->BeginBatch();
    store->SetInt("WinStreak", 4);
    store->SetInt("economy_item_quantity_1", 120);
    store->CommitBatch();
    // the old store waited out a 2 s busy timeout per write, then dropped it
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    // None of these changes can be in the file yet, so the answers must come from what the store
    // holds in memory.
    EXPECT_EQ(store->GetInt("Level"), 3);
    EXPECT_EQ(store->GetString("Name"), "Kim");
    EXPECT_FALSE(store->HasKey("Life"));
    // the writer thread meets the lock and says so once
    EXPECT_FALSE(store->WaitUntilSaved(std::chrono::milliseconds(400)));
    EXPECT_FALSE(store->CanSave());
    EXPECT_EQ(log.Count("[Prefs] Progress cannot be saved for now"), 1u);

    // still busy a while: nothing is lost, nothing reaches the file in part
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(other.Stored("Level"), -1);
    // Gives up the write lock. From here on the writer thread can get its queued changes through
    // without a new call from the test.
    ASSERT_TRUE(other.Exec("COMMIT"));
    ASSERT_TRUE(store->WaitUntilSaved(std::chrono::seconds(10)));
    EXPECT_TRUE(store->CanSave());
    EXPECT_EQ(store->UnsavedCount(), 0u);
    EXPECT_EQ(other.Stored("Level"), 3);
    EXPECT_EQ(other.Stored("WinStreak"), 4);
    EXPECT_EQ(other.Stored("economy_item_quantity_1"), 120);
    EXPECT_EQ(other.Stored("Life"), -1);
    EXPECT_EQ(log.Count("[Prefs] Progress is saved again."), 1u);

    // and saved as usual again
    store->SetInt("Level", 4);
    ASSERT_TRUE(store->WaitUntilSaved(std::chrono::seconds(10)));
    EXPECT_EQ(other.Stored("Level"), 4);
    // One line for the trouble and one for the recovery. The save after that adds none.
    EXPECT_EQ(log.Count("[Prefs]"), 2u);
}

// On a real full disk: the changes wait, the store says it cannot save, and the line at close
// names the cause rather than a busy file.
TEST(SqlitePreferenceStoreTest, AFullDiskIsNamedWhenChangesAreLostAtClose) {
    tidewind::test::SmallDisk disk("full_disk", 1 << 20);
    // Mounting needs rights that not every machine grants, so the test is skipped there instead of
    // failing.
    if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a small disk here";
    auto path = disk.Path() + "/prefs.db";
    // Declared outside the block so that it also catches the line written when the store closes.
    LogCapture log;
    {
        auto store = SqlitePreferenceStore::Open(path);
        ASSERT_TRUE(store);
        store->SetInt("Level", 3);
        // Puts Level 3 on the disk while there is still room, which the last check relies on.
        ASSERT_TRUE(store->WaitUntilSaved(std::chrono::seconds(10)));
        EXPECT_TRUE(store->Flush());
        disk.Fill();
        // 256 KiB cannot fit once the disk is filled, so the writer thread is bound to fail.
        store->SetString("Profile", std::string(256 * 1024, 'p'));
        // the writer thread finds the disk full and says so
        for (int i = 0; i < 1000 && store->CanSave(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(store->CanSave());
        EXPECT_FALSE(store->Flush());
        // A failed save must not take the value away from readers in the same run.
        EXPECT_EQ(store->GetString("Profile").size(), 256u * 1024) << "kept for the run";
    }
    EXPECT_EQ(log.Count("could not be written (database or disk is full)"), 1u);
    EXPECT_EQ(log.Count("stayed busy"), 0u);
    // The space has to be back before the store is opened again.
    disk.Free();
    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt("Level"), 3) << "what was saved before stays";
}

TEST(SqlitePreferenceStoreTest, ChangesWaitingOnABusyFileAreSavedAtClose) {
    auto path = (FreshDir("busy_close") / "prefs.db").string();
    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    auto other = std::make_unique<OtherConnection>(path);
    ASSERT_TRUE(other->Exec("BEGIN IMMEDIATE"));
    store->SetInt("Level", 9);
    // The lock must be released from another thread, because closing the store blocks this one.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other->Exec("COMMIT");
    });
    store.reset();  // waits for the lock, within bounds
    // The connection is used again below, so the helper thread has to be finished with it first.
    release.join();
    EXPECT_EQ(other->Stored("Level"), 9);
}

TEST(SqlitePreferenceStoreTest, AReadOnlyFolderShowsTheProgressAndSaysOnceItCannotBeSaved) {
    // Tests run as root, which chmod does not stop: the reading runs as the unprivileged user
    // "nobody" in a child process, on a folder that user cannot write.
    fs::path dir = FreshDir("readonly");
    auto path = (dir / "prefs.db").string();
    ASSERT_TRUE(SqlitePreferenceStore::Open(path));
    // left by a kill: the progress is only in the log file beside the database
    ASSERT_EQ(100 + SIGKILL, InChild([&] {
                  auto store = SqlitePreferenceStore::Open(path);
                  store->SetInt("Level", 7);
                  store->SetString("Name", "Kim");
                  if (!store->WaitUntilSaved(std::chrono::seconds(10))) return 2;
                  raise(SIGKILL);
                  return 1;
              }));
    ASSERT_TRUE(fs::exists(path + "-wal"));
    // Execute permission on the root lets the other user pass through to the folder without being
    // able to list it.
    fs::permissions(Root(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Taken after the kill and before the read-only run, to show later that the run left the main
    // file's length unchanged.
    auto sizeBefore = fs::file_size(path);
    int status = InChild([&] {
        // The group goes first: once the user id has changed, the process no longer has the right
        // to change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) return 10;
        if (access(dir.c_str(), W_OK) == 0) return 11;  // the folder must really be read-only
        LogCapture log;
        auto store = SqlitePreferenceStore::Open(path);
        if (!store || !store->IsReadOnly() || store->CanSave()) return 1;
        if (store->GetInt("Level") != 7 || store->GetString("Name") != "Kim") return 2;
        store->SetInt("Level", 8);  // kept for the run
        store->BeginBatch();
        store->SetInt("WinStreak", 1);
        store->CommitBatch();
        // Sets and a whole batch must still be readable, although none of them can reach the file.
        if (store->GetInt("Level") != 8 || store->GetInt("WinStreak") != 1) return 3;
        // The second count covers all lines with the prefix, so the sets above must not have added
        // complaints of their own.
        if (log.Count("cannot be saved this run") != 1 || log.Count("[Prefs]") != 1) return 4;
        return 0;
    });
    // Gives the owner full access again, for the final opening and for the clean-up.
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fs::file_size(path), sizeBefore);
    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    // The 7 rescued from the log file, not the 8 that was only kept for the read-only run.
    EXPECT_EQ(store->GetInt("Level"), 7);
}

TEST(SqlitePreferenceStoreTest, AStoredValueOfTheWrongKindGivesTheDefaultWithOneLinePerKey) {
    auto path = (FreshDir("kinds_bad") / "prefs.db").string();
    ASSERT_TRUE(SqlitePreferenceStore::Open(path));
    {
        OtherConnection other(path);
        // SQLite lets a column hold a value of another type, which makes these rows possible. The
        // second column is the kind: 0 for integers, 1 for floats, 2 for strings. 4294967296 is 2
        // to the power 32, which cut down to 32 bits would read as 0 rather than the default 3.
        ASSERT_TRUE(other.Exec(
            "INSERT INTO prefs VALUES ('Text', 0, 'five'), ('Null', 0, NULL), ('Blob', 0, x'0102'), "
            "('Wide', 0, 4294967296), ('Real', 0, 2.5), ('FloatText', 1, 'x'), ('StringNumber', 2, 5), "
            "('OddKind', 9, 1), ('TextKind', 'zero', 1)"));
    }
    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    LogCapture log;
    struct Case {
        const char* key;
        std::function<bool()> readsDefault;
    };
    const Case cases[] = {
        {"Text", [&] { return store->GetInt("Text", 3) == 3; }},
        {"Null", [&] { return store->GetInt("Null", 3) == 3; }},
        {"Blob", [&] { return store->GetInt("Blob", 3) == 3; }},
        {"Wide", [&] { return store->GetInt("Wide", 3) == 3; }},
        {"Real", [&] { return store->GetInt("Real", 3) == 3; }},
        {"FloatText", [&] { return store->GetFloat("FloatText", 1.5f) == 1.5f; }},
        {"StringNumber", [&] { return store->GetString("StringNumber", "d") == "d"; }},
        {"OddKind", [&] { return store->GetInt("OddKind", 3) == 3; }},
        {"TextKind", [&] { return store->GetInt("TextKind", 3) == 3; }},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.readsDefault()) << c.key;
        // The repeated read must give the default again without a second line.
        EXPECT_TRUE(c.readsDefault()) << c.key;
        // The text around the key keeps "Text" from also matching the lines for "TextKind" and
        // "FloatText".
        EXPECT_EQ(log.Count(std::string("[Prefs] Stored ") + c.key + " is "), 1u) << c.key;
    }
    // One line per case in total, so no key caused a line under another wording.
    EXPECT_EQ(log.Entries().size(), std::size(cases));
    EXPECT_EQ(log.Count("the number 4294967296"), 1u);
}

TEST(SqlitePreferenceStoreTest, SyncsOffTheGameThreadNeitherLoseNorHoldItsWrites) {
    auto path = (FreshDir("syncs") / "prefs.db").string();
    LogCapture log;
    auto store = SqlitePreferenceStore::Open(path);
    ASSERT_TRUE(store);
    // every batch asks the writer thread for a sync and a log restart, racing the next writes
    for (int i = 1; i <= 1500; ++i) {
        store->BeginBatch();
        store->SetInt("WinStreak", i);
        store->SetInt("Level", i);
        store->CommitBatch();
        store->SetInt("Gold", i);
        // Cycles through 0 to 4. The last round gives 1500 % 5 = 0, which differs from the -1 that
        // Stored gives for a missing key.
        store->SetInt("Life", i % 5);
    }
    ASSERT_TRUE(store->WaitUntilSaved(std::chrono::seconds(10)));
    EXPECT_EQ(log.Count("[Prefs]"), 0u) << "our own syncs are no busy file";
    OtherConnection other(path);
    EXPECT_EQ(other.Stored("Level"), 1500);
    EXPECT_EQ(other.Stored("Gold"), 1500);
    store.reset();
    // Read after the store has closed, through a connection that stayed open, so closing must not
    // have lost the last write.
    EXPECT_EQ(other.Stored("Life"), 0);
}
