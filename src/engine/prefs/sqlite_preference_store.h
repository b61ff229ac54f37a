#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/prefs/preference_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tidewind::engine {

// Preferences in an SQLite database, WAL journal with synchronous=NORMAL.
//
// A set joins a queue that reads see at once, and a writer thread of the store's own commits
// it at once, in order: the frame never waits on the file. A commit is a write into the log
// file, with no sync, so it survives a kill of the process from then on; a kill loses at most
// what the writer had not committed yet (a few milliseconds of changes). WaitUntilSaved tells
// a caller that must know (a purchase's grant) when everything set so far is in the file. A
// batch (PreferenceBatch) commits as one transaction, never in part. Syncing to the disk
// (checkpoints) follows each batch, every few hundred commits and the close, so against a
// power cut everything up to the last checkpoint is kept and the database is never torn.
//
// When another connection holds the write lock (or a write fails), the queue waits and the
// writer thread commits it, in order and whole, as soon as it can; one line says that progress
// is not being saved and one when it is again. A database that can be read but not written (a read-only
// folder or file) is opened read-only: the progress shows, changes live for the run, and one
// line says they cannot be saved.
class SqlitePreferenceStore : public IPreferenceStore {
public:
    // Opens or creates the database, making its directory if needed. A database that cannot be
    // opened logs one line and gives null. A damaged one is moved aside whole (prefs.db.damaged-N)
    // and the values that still read go on in a fresh file, said in one line.
    static std::unique_ptr<SqlitePreferenceStore> Open(const std::string& path);
    // Open, falling back to a memory store for the run.
    static std::unique_ptr<IPreferenceStore> OpenOrMemory(const std::string& path);
    // Waits (up to two seconds) for queued changes, syncs and closes.
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    int GetInt(std::string_view key, int fallback = 0) override;
    float GetFloat(std::string_view key, float fallback = 0) override;
    std::string GetString(std::string_view key, std::string_view fallback = {}) override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    void BeginBatch() override;
    void CommitBatch() override;
    bool CanSave() const override;
    bool Flush() override;

    const std::string& Path() const { return _path; }
    bool IsReadOnly() const { return _readOnly; }
    // Changes not yet in the file (queued or read-only).
    size_t UnsavedCount() const;
    // Waits until the queue reached the file, up to `timeout`; true when nothing is left.
    bool WaitUntilSaved(std::chrono::milliseconds timeout);
    // Reads that went to the file (selects stepped) by every store of the process so far: a
    // steady frame should make none.
    static uint64_t SelectsStepped();

    // A connection with its statements; one per thread that touches the file.
    struct Connection;

private:
    enum class Kind { Int = 0, Float = 1, Text = 2 };
    using Value = std::variant<int, float, std::string>;
    // A change not yet in the file; no value is a deletion.
    struct Change {
        std::optional<Value> value;
        uint64_t sequence = 0;
    };
    struct Changes {
        std::map<std::string, Change, std::less<>> byKey;
        // The last delete-all not yet in the file (0: none); keys not in byKey read as missing.
        uint64_t deleteAll = 0;
        bool Empty() const { return byKey.empty() && deleteAll == 0; }
    };

    SqlitePreferenceStore(std::unique_ptr<Connection> main, std::string path, bool readOnly);
    static std::unique_ptr<SqlitePreferenceStore> Recover(const std::string& path, const std::string& damage);
    // A change's value while it is not in the file: the change, or null to read the file.
    const Change* Unsaved(std::string_view key, bool& deletedByAll) const;
    // The unsaved value of the key as T (the fallback for another kind or a deletion), or none
    // to read the file.
    template <class T>
    std::optional<T> UnsavedAs(std::string_view key, const T& fallback) const;
    // Steps the main select onto the key's row; false when the file does not hold the key.
    bool SelectRow(std::string_view key);
    bool RowHasKind(Kind kind) const;
    void Write(std::string_view key, std::optional<Value> value);
    // Called with _mutex held: the writer thread commits what is queued (and syncs after it when
    // `sync`).
    void HandToWriter(bool sync);
    void Queue(std::string_view key, std::optional<Value> value);
    void WriterLoop();
    bool Drain(Connection& connection);
    void Checkpoint(Connection& connection, bool restartLog);
    // The writer thread's log lines, told on the game's thread (the log is not thread-safe).
    void TellWriterNotes();
    // One line per key whose stored value is not of the kind read.
    void ReportWrongKind(std::string_view key, const char* wanted, const std::string& found);

    std::unique_ptr<Connection> _main;
    std::string _path;
    bool _readOnly;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _savedSignal;
    Changes _unsaved;
    uint64_t _sequence = 0;
    int _batchDepth = 0;
    // The queue is open: changes wait in it until the writer thread empties it.
    bool _queued = false;
    // The queue holds changes on their usual way to the file, not a busy spell: unsaid.
    bool _quietQueue = false;
    bool _checkpointWanted = false;
    bool _syncAfterDrain = false;
    bool _stop = false;
    std::chrono::steady_clock::time_point _stopBy;
    int _commitsSinceCheckpoint = 0;
    std::vector<std::pair<bool, std::string>> _writerNotes;  // {is a warning, text}
    std::set<std::string, std::less<>> _reportedKeys;
    // Why the file last refused a commit, for the line that says what was lost.
    std::string _lastFailure;
    // Whether the file holds a key, once asked: screens ask every frame, and every change of the
    // key passes through this store, so the answer stays true without another select.
    std::map<std::string, bool, std::less<>> _presence;
    std::thread _writer;
};

}  // namespace tidewind::engine
