#include "engine/prefs/sqlite_preference_store.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/prefs/memory_preference_store.h"

namespace tidewind::engine {
namespace {
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
// Written by the writer thread alone, right after a checkpoint (see Checkpoint). Only worth
// having: a file another connection holds at start opens without it.
constexpr const char* kRestartSchema =
    "CREATE TABLE IF NOT EXISTS log_restarts (id INTEGER PRIMARY KEY, count INTEGER NOT NULL)";
// A batch of single sets between two syncs to the disk, at most.
constexpr int kCommitsPerCheckpoint = 256;
// How long the writer thread waits on another connection's lock per attempt; only it waits.
constexpr int kWriterBusyMs = 250;
constexpr auto kLongestRetryPause = std::chrono::seconds(2);
constexpr auto kCloseWait = std::chrono::seconds(2);

std::atomic<uint64_t> selectsStepped{0};

// Resets the statement when the reading or writing is done, whatever path leaves.
struct StatementScope {
    sqlite3_stmt* statement;
    ~StatementScope() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

bool BindKey(sqlite3_stmt* statement, std::string_view key) {
    return sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

// One text row from a pragma, or empty.
std::string PragmaText(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        if (auto* text = sqlite3_column_text(statement, 0)) result = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(statement);
    return result;
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A file name as an SQLite URI path: the characters a URI gives meaning to are escaped.
std::string UriPath(const std::string& path) {
    std::string out = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#')
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            out += c;
    }
    return out;
}

// The stored value of column 1, as a log line names it.
std::string Describe(sqlite3_stmt* statement) {
    if (sqlite3_column_type(statement, 0) != SQLITE_INTEGER || sqlite3_column_int64(statement, 0) < 0 ||
        sqlite3_column_int64(statement, 0) > 2)
        return "marked with an unknown kind";
    switch (sqlite3_column_type(statement, 1)) {
        case SQLITE_INTEGER:
            return fmt::format("the number {}", sqlite3_column_int64(statement, 1));
        case SQLITE_FLOAT:
            return fmt::format("the number {}", sqlite3_column_double(statement, 1));
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "a blob";
        default:
            return "NULL";
    }
}
}  // namespace

struct SqlitePreferenceStore::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;

    ~Connection() {
        for (auto* statement : {select, upsert, erase, eraseAll}) sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }

    const char* Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    bool Prepare(bool readOnly) {
        auto prepare = [&](const char* sql, sqlite3_stmt*& out) {
            return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr) == SQLITE_OK;
        };
        if (!prepare("SELECT kind, value FROM prefs WHERE key = ?1", select)) return false;
        if (readOnly) return true;
        return prepare(
                   "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                   upsert) &&
               prepare("DELETE FROM prefs WHERE key = ?1", erase) && prepare("DELETE FROM prefs", eraseAll);
    }

    // One set or deletion as its own statement (its own commit outside a transaction).
    bool WriteOne(std::string_view key, const std::optional<Value>& value) {
        if (!value) {
            StatementScope scope{erase};
            return BindKey(erase, key) && sqlite3_step(erase) == SQLITE_DONE;
        }
        StatementScope scope{upsert};
        if (!BindKey(upsert, key)) return false;
        int rc = std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, int>) {
                    sqlite3_bind_int(upsert, 2, static_cast<int>(Kind::Int));
                    return sqlite3_bind_int(upsert, 3, v);
                } else if constexpr (std::is_same_v<T, float>) {
                    sqlite3_bind_int(upsert, 2, static_cast<int>(Kind::Float));
                    return sqlite3_bind_double(upsert, 3, v);
                } else {
                    sqlite3_bind_int(upsert, 2, static_cast<int>(Kind::Text));
                    return sqlite3_bind_text(upsert, 3, v.data(), static_cast<int>(v.size()),
                                             SQLITE_TRANSIENT);
                }
            },
            *value);
        return rc == SQLITE_OK && sqlite3_step(upsert) == SQLITE_DONE;
    }

    // Every change as one transaction; on failure the file is left as it was.
    bool Apply(const Changes& changes) {
        if (!Exec(db, "BEGIN IMMEDIATE")) {
            lastError = Error();
            return false;
        }
        bool ok = true;
        if (changes.deleteAll) {
            StatementScope scope{eraseAll};
            ok = sqlite3_step(eraseAll) == SQLITE_DONE;
        }
        for (auto it = changes.byKey.begin(); ok && it != changes.byKey.end(); ++it)
            ok = WriteOne(it->first, it->second.value);
        if (ok && Exec(db, "COMMIT")) return true;
        // keep the reason for the log line, not the rollback's
        lastError = Error();
        Exec(db, "ROLLBACK");
        return false;
    }

    // Why the last Apply failed.
    std::string lastError;
};

namespace {
using Connection = SqlitePreferenceStore::Connection;

std::unique_ptr<Connection> OpenConnection(const std::string& name, int flags, std::string& why) {
    auto connection = std::make_unique<Connection>();
    int rc = sqlite3_open_v2(name.c_str(), &connection->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        why = connection->db ? sqlite3_errmsg(connection->db) : sqlite3_errstr(rc);
        return nullptr;
    }
    return connection;
}

// A database that reads whole: ours, not corrupt.
bool Readable(Connection& connection, std::string& why) {
    std::string check = PragmaText(connection.db, "PRAGMA quick_check");
    if (check != "ok") {
        why = check.empty() ? connection.Error() : check;
        return false;
    }
    return true;
}

bool IsDamage(int code) {
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// The database to write: WAL, commits without a sync, checkpoints left to the writer thread.
// `damaged`: the file is there but is no sound database of ours.
std::unique_ptr<Connection> OpenWritable(const std::string& path, std::string& why, bool& tryReadOnly,
                                         bool& damaged) {
    auto connection = OpenConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why);
    if (!connection) {
        tryReadOnly = true;
        return nullptr;
    }
    sqlite3* db = connection->db;
    // Another instance of the game may hold the lock for a moment; start-up may wait for it.
    sqlite3_busy_timeout(db, 2000);
    if (PragmaText(db, "PRAGMA journal_mode=WAL") != "wal" || sqlite3_db_readonly(db, "main") == 1) {
        why = sqlite3_errcode(db) == SQLITE_OK ? "the log file cannot be made" : connection->Error();
        // a file that is not a database stays unusable read-only too
        damaged = IsDamage(sqlite3_extended_errcode(db) & 0xff);
        tryReadOnly = !damaged;
        return nullptr;
    }
    if (!Exec(db, "PRAGMA synchronous=NORMAL") || !Exec(db, "PRAGMA wal_autocheckpoint=0")) {
        why = connection->Error();
        return nullptr;
    }
    std::string check = PragmaText(db, "PRAGMA quick_check");
    if (check != "ok") {
        // a check that ran and found faults, or could not run for them; not a lock held elsewhere
        damaged = !check.empty() || IsDamage(sqlite3_errcode(db) & 0xff);
        why = check.empty() ? connection->Error() : check;
        return nullptr;
    }
    if (!Exec(db, kSchema) || !connection->Prepare(false)) {
        why = connection->Error();
        damaged = IsDamage(sqlite3_errcode(db) & 0xff);
        return nullptr;
    }
    // From here on the frame never waits for a lock: a busy file queues the change.
    sqlite3_busy_timeout(db, 0);
    Exec(db, kRestartSchema);
    return connection;
}

// The database to read only: as it stands, or as an unchanging file when the folder does not
// even allow the shared-memory file.
std::unique_ptr<Connection> OpenReadOnly(const std::string& path, std::string& why) {
    for (const char* query : {"?mode=ro", "?immutable=1"}) {
        auto connection = OpenConnection(UriPath(path) + query, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, why);
        if (!connection) continue;
        if (Readable(*connection, why) && connection->Prepare(true)) return connection;
        if (why.empty()) why = connection->Error();
    }
    return nullptr;
}
// A row that still reads from a damaged file.
struct SalvagedRow {
    int kind;
    std::optional<std::variant<int, float, std::string>> value;
};

// Every row of the damaged file that still reads: scanned from the front and from the back, so
// the rows on both sides of a bad page are kept.
std::map<std::string, SalvagedRow> Salvage(const std::string& path) {
    std::map<std::string, SalvagedRow> rows;
    std::string why;
    auto connection = OpenConnection(UriPath(path) + "?mode=ro", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, why);
    if (!connection) return rows;
    for (const char* sql : {"SELECT key, kind, value FROM prefs ORDER BY rowid",
                            "SELECT key, kind, value FROM prefs ORDER BY rowid DESC"}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection->db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            continue;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto* key = sqlite3_column_text(statement, 0);
            if (!key || sqlite3_column_type(statement, 1) != SQLITE_INTEGER) continue;
            int kind = sqlite3_column_int(statement, 1);
            int type = sqlite3_column_type(statement, 2);
            SalvagedRow row{kind, std::nullopt};
            if (kind == 0 && type == SQLITE_INTEGER)
                row.value = static_cast<int>(sqlite3_column_int(statement, 2));
            else if (kind == 1 && (type == SQLITE_FLOAT || type == SQLITE_INTEGER))
                row.value = static_cast<float>(sqlite3_column_double(statement, 2));
            else if (kind == 2 && type == SQLITE_TEXT)
                row.value = std::string(static_cast<const char*>(sqlite3_column_blob(statement, 2)),
                                        static_cast<size_t>(sqlite3_column_bytes(statement, 2)));
            if (row.value) rows.emplace(reinterpret_cast<const char*>(key), std::move(row));
        }
        sqlite3_finalize(statement);
    }
    return rows;
}

// The first free name beside `path` for its damaged copy.
std::string AsideName(const std::string& path) {
    for (int n = 1;; ++n) {
        std::string name = fmt::format("{}.damaged-{}", path, n);
        std::error_code ec;
        if (!std::filesystem::exists(name, ec) && !ec) return name;
        if (n > 1000) return name;
    }
}
}  // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::Open(const std::string& path) {
    auto fail = [&](std::string_view why) {
        Log::Error(
            "[Prefs] Cannot use the preference database {}: {}; preferences stay in memory for this run.",
            path, why);
        return nullptr;
    };
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    bool exists = std::filesystem::exists(path);
    if (ec && !exists) return fail(ec.message());

    std::string why;
    bool tryReadOnly = false;
    bool damaged = false;
    if (auto connection = OpenWritable(path, why, tryReadOnly, damaged))
        return std::unique_ptr<SqlitePreferenceStore>(
            new SqlitePreferenceStore(std::move(connection), path, false));
    // the check's report runs over several lines
    if (damaged && exists) return Recover(path, LogExcerpt(why));
    if (!tryReadOnly || !exists) return fail(why);
    std::string readWhy;
    auto connection = OpenReadOnly(path, readWhy);
    if (!connection) return fail(why);
    Log::Warning(
        "[Prefs] The preference database {} cannot be written ({}): the progress is read, but changes "
        "cannot be saved this run.",
        path, why);
    return std::unique_ptr<SqlitePreferenceStore>(
        new SqlitePreferenceStore(std::move(connection), path, true));
}

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::Recover(const std::string& path,
                                                                      const std::string& damage) {
    auto rows = Salvage(path);
    // The damaged file (with its log) is kept whole under a new name, for whoever can do more
    // with it; the game goes on saving in a fresh file.
    std::string aside = AsideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        Log::Error(
            "[Prefs] Cannot use the preference database {}: {}; it cannot be moved aside ({}), so "
            "preferences stay in memory for this run.",
            path, damage, ec.message());
        return nullptr;
    }
    std::error_code ignored;
    if (std::filesystem::exists(path + "-wal", ignored))
        std::filesystem::rename(path + "-wal", aside + "-wal", ignored);
    std::filesystem::remove(path + "-shm", ignored);
    std::string why;
    bool tryReadOnly = false, damaged = false;
    auto connection = OpenWritable(path, why, tryReadOnly, damaged);
    if (!connection) {
        Log::Error(
            "[Prefs] The preference database {} was damaged ({}) and a fresh one cannot be made: {}; "
            "preferences stay in memory for this run.",
            path, damage, why);
        return nullptr;
    }
    Changes changes;
    for (auto& [key, row] : rows) changes.byKey.emplace(key, Change{std::move(row.value), 0});
    if (!connection->Apply(changes)) {
        Log::Error(
            "[Prefs] The preference database {} was damaged ({}); the values that still read cannot "
            "be written to a fresh one: {}; preferences stay in memory for this run.",
            path, damage, connection->lastError);
        return nullptr;
    }
    Log::Warning(
        "[Prefs] The preference database {} was damaged ({}): it is kept as {}, and the {} values "
        "that still read go on in a fresh one.",
        path, damage, aside, rows.size());
    return std::unique_ptr<SqlitePreferenceStore>(
        new SqlitePreferenceStore(std::move(connection), path, false));
}

std::unique_ptr<IPreferenceStore> SqlitePreferenceStore::OpenOrMemory(const std::string& path) {
    if (auto store = Open(path)) return store;
    return std::make_unique<MemoryPreferenceStore>(true);
}

SqlitePreferenceStore::SqlitePreferenceStore(std::unique_ptr<Connection> main, std::string path,
                                             bool readOnly)
    : _main(std::move(main)), _path(std::move(path)), _readOnly(readOnly) {
    if (!_readOnly) _writer = std::thread([this] { WriterLoop(); });
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    {
        std::lock_guard lock(_mutex);
        // a batch left open still goes to the file
        _batchDepth = 0;
        if (!_readOnly && !_unsaved.Empty()) HandToWriter(false);
        _stop = true;
        _stopBy = std::chrono::steady_clock::now() + kCloseWait;
        _checkpointWanted = true;
    }
    _wake.notify_all();
    if (_writer.joinable()) _writer.join();
    TellWriterNotes();
    size_t lost = _readOnly ? 0 : _unsaved.byKey.size() + (_unsaved.deleteAll ? 1 : 0);
    if (lost)
        Log::Error(
            "[Prefs] {} changes could not be saved: the preference database {} could not be written ({}).",
            lost, _path, _lastFailure.empty() ? "it stayed busy" : _lastFailure);
}

const SqlitePreferenceStore::Change* SqlitePreferenceStore::Unsaved(std::string_view key,
                                                                    bool& deletedByAll) const {
    if (auto it = _unsaved.byKey.find(key); it != _unsaved.byKey.end()) return &it->second;
    deletedByAll = _unsaved.deleteAll != 0;
    return nullptr;
}

void SqlitePreferenceStore::ReportWrongKind(std::string_view key, const char* wanted,
                                            const std::string& found) {
    if (!_reportedKeys.emplace(key).second) return;
    Log::Warning("[Prefs] Stored {} is {}, not {}; its default is used.", key, found, wanted);
}

template <class T>
std::optional<T> SqlitePreferenceStore::UnsavedAs(std::string_view key, const T& fallback) const {
    std::lock_guard lock(_mutex);
    bool deletedByAll = false;
    if (const Change* change = Unsaved(key, deletedByAll)) {
        if (change->value)
            if (const T* v = std::get_if<T>(&*change->value)) return *v;
        return fallback;
    }
    if (deletedByAll) return fallback;
    return std::nullopt;
}

bool SqlitePreferenceStore::SelectRow(std::string_view key) {
    sqlite3_stmt* s = _main->select;
    if (!BindKey(s, key)) return false;
    selectsStepped.fetch_add(1, std::memory_order_relaxed);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Log::Error("[Prefs] Could not read {}: {}", key, _main->Error());
    return false;
}

uint64_t SqlitePreferenceStore::SelectsStepped() {
    return selectsStepped.load(std::memory_order_relaxed);
}

bool SqlitePreferenceStore::RowHasKind(Kind kind) const {
    return sqlite3_column_type(_main->select, 0) == SQLITE_INTEGER &&
           sqlite3_column_int64(_main->select, 0) == static_cast<int>(kind);
}

int SqlitePreferenceStore::GetInt(std::string_view key, int fallback) {
    if (auto unsaved = UnsavedAs(key, fallback)) return *unsaved;
    sqlite3_stmt* s = _main->select;
    StatementScope scope{s};
    if (!SelectRow(key)) return fallback;
    if (RowHasKind(Kind::Int) && sqlite3_column_type(s, 1) == SQLITE_INTEGER) {
        sqlite3_int64 value = sqlite3_column_int64(s, 1);
        if (value >= INT_MIN && value <= INT_MAX) return static_cast<int>(value);
    }
    ReportWrongKind(key, "an integer", Describe(s));
    return fallback;
}

float SqlitePreferenceStore::GetFloat(std::string_view key, float fallback) {
    if (auto unsaved = UnsavedAs(key, fallback)) return *unsaved;
    sqlite3_stmt* s = _main->select;
    StatementScope scope{s};
    if (!SelectRow(key)) return fallback;
    if (RowHasKind(Kind::Float)) {
        switch (sqlite3_column_type(s, 1)) {
            // SQLite keeps NaN as NULL.
            case SQLITE_NULL:
                return std::numeric_limits<float>::quiet_NaN();
            case SQLITE_FLOAT:
            case SQLITE_INTEGER:
                return static_cast<float>(sqlite3_column_double(s, 1));
            default:
                break;
        }
    }
    ReportWrongKind(key, "a number", Describe(s));
    return fallback;
}

std::string SqlitePreferenceStore::GetString(std::string_view key, std::string_view fallback) {
    if (auto unsaved = UnsavedAs(key, std::string(fallback))) return *unsaved;
    sqlite3_stmt* s = _main->select;
    StatementScope scope{s};
    if (!SelectRow(key)) return std::string(fallback);
    if (RowHasKind(Kind::Text) && sqlite3_column_type(s, 1) == SQLITE_TEXT) {
        const auto* text = static_cast<const char*>(sqlite3_column_blob(s, 1));
        int size = sqlite3_column_bytes(s, 1);
        return text ? std::string(text, static_cast<size_t>(size)) : std::string();
    }
    ReportWrongKind(key, "text", Describe(s));
    return std::string(fallback);
}

bool SqlitePreferenceStore::HasKey(std::string_view key) {
    {
        std::lock_guard lock(_mutex);
        bool gone = false;
        if (const Change* change = Unsaved(key, gone)) return change->value.has_value();
        if (gone) return false;
    }
    std::lock_guard lock(_mutex);
    if (auto it = _presence.find(key); it != _presence.end()) return it->second;
    StatementScope scope{_main->select};
    const bool found = SelectRow(key);
    _presence.emplace(std::string(key), found);
    return found;
}

void SqlitePreferenceStore::SetInt(std::string_view key, int value) {
    Write(key, Value(value));
}
void SqlitePreferenceStore::SetFloat(std::string_view key, float value) {
    Write(key, Value(value));
}
void SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
    Write(key, Value(std::string(value)));
}
void SqlitePreferenceStore::DeleteKey(std::string_view key) {
    Write(key, std::nullopt);
}

void SqlitePreferenceStore::Queue(std::string_view key, std::optional<Value> value) {
    _unsaved.byKey.insert_or_assign(std::string(key), Change{std::move(value), ++_sequence});
}

void SqlitePreferenceStore::HandToWriter(bool sync) {
    // called with _mutex held
    if (!_queued) {
        _queued = true;
        _quietQueue = true;
    }
    _syncAfterDrain = _syncAfterDrain || sync;
    _wake.notify_one();
}

void SqlitePreferenceStore::Write(std::string_view key, std::optional<Value> value) {
    TellWriterNotes();
    std::lock_guard lock(_mutex);
    if (auto it = _presence.find(key); it != _presence.end()) it->second = value.has_value();
    Queue(key, std::move(value));
    if (_readOnly || _batchDepth > 0) return;
    // The writer thread commits it: a commit costs the frame far more than the queue does.
    HandToWriter(++_commitsSinceCheckpoint >= kCommitsPerCheckpoint);
}

void SqlitePreferenceStore::DeleteAll() {
    TellWriterNotes();
    std::lock_guard lock(_mutex);
    _unsaved.byKey.clear();
    _unsaved.deleteAll = ++_sequence;
    for (auto& [key, present] : _presence) present = false;
    if (_readOnly || _batchDepth > 0) return;
    HandToWriter(false);
}

void SqlitePreferenceStore::BeginBatch() {
    std::lock_guard lock(_mutex);
    ++_batchDepth;
}

void SqlitePreferenceStore::CommitBatch() {
    TellWriterNotes();
    std::lock_guard lock(_mutex);
    if (_batchDepth == 0 || --_batchDepth > 0 || _readOnly) return;
    if (_unsaved.Empty() && !_queued) return;
    // the writer thread takes the batch whole, with what waits before it; a state change is
    // worth a sync to the disk after it
    HandToWriter(true);
}

bool SqlitePreferenceStore::CanSave() const {
    std::lock_guard lock(_mutex);
    // changes on their way to the writer thread are not a file that cannot be written
    return !_readOnly && !(_queued && !_quietQueue);
}

bool SqlitePreferenceStore::Flush() {
    TellWriterNotes();
    std::lock_guard lock(_mutex);
    // nothing handed to the writer thread and not yet committed, nor held in an open batch: all
    // is in the file. It never waits: a caller asks again on a later frame.
    return !_readOnly && !_queued && _batchDepth == 0 && _unsaved.Empty();
}

size_t SqlitePreferenceStore::UnsavedCount() const {
    std::lock_guard lock(_mutex);
    return _unsaved.byKey.size() + (_unsaved.deleteAll ? 1 : 0);
}

bool SqlitePreferenceStore::WaitUntilSaved(std::chrono::milliseconds timeout) {
    bool saved;
    {
        std::unique_lock lock(_mutex);
        saved = _readOnly
                    ? _unsaved.Empty()
                    : _savedSignal.wait_for(lock, timeout, [&] { return !_queued && _batchDepth == 0; });
    }
    TellWriterNotes();
    return saved;
}

bool SqlitePreferenceStore::Drain(Connection& connection) {
    // called with _mutex held; the file is written without it
    Changes snapshot = _unsaved;
    uint64_t upTo = _sequence;
    _mutex.unlock();
    bool ok = connection.Apply(snapshot);
    _mutex.lock();
    if (!ok) {
        _lastFailure = connection.lastError;
        return false;
    }
    for (auto it = _unsaved.byKey.begin(); it != _unsaved.byKey.end();)
        it = it->second.sequence <= upTo ? _unsaved.byKey.erase(it) : std::next(it);
    if (_unsaved.deleteAll <= upTo) _unsaved.deleteAll = 0;
    return true;
}

void SqlitePreferenceStore::Checkpoint(Connection& connection, bool restartLog) {
    // PASSIVE never waits for, nor blocks, the game's commits.
    int logFrames = 0, copiedFrames = 0;
    int rc = sqlite3_wal_checkpoint_v2(connection.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                       &copiedFrames);
    // The first commit after a complete checkpoint starts the log over and syncs its header: a
    // commit made now takes that sync, so the next change's commit only appends. A failure here
    // only leaves the sync to that commit.
    if (rc == SQLITE_OK && restartLog && logFrames > 0 && copiedFrames == logFrames)
        sqlite3_exec(
            connection.db,
            "INSERT INTO log_restarts VALUES (1, 1) ON CONFLICT (id) DO UPDATE SET count = count + 1",
            nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK || rc == SQLITE_BUSY) return;
    std::lock_guard lock(_mutex);
    _writerNotes.emplace_back(
        true, fmt::format("[Prefs] Could not sync the preference database: {}", connection.Error()));
}

void SqlitePreferenceStore::TellWriterNotes() {
    std::vector<std::pair<bool, std::string>> notes;
    {
        std::lock_guard lock(_mutex);
        notes.swap(_writerNotes);
    }
    for (auto& [warning, text] : notes) warning ? Log::Warning(text) : Log::Info(text);
}

void SqlitePreferenceStore::WriterLoop() {
    std::unique_ptr<Connection> own;
    auto pause = std::chrono::milliseconds(50);
    std::unique_lock lock(_mutex);
    for (;;) {
        bool drain = _queued && _batchDepth == 0;
        if (!drain && !_checkpointWanted) {
            if (_stop) break;
            _wake.wait(lock);
            continue;
        }
        if (!own) {
            lock.unlock();
            std::string why;
            own = OpenConnection(_path, SQLITE_OPEN_READWRITE, why);
            if (own && (!Exec(own->db, "PRAGMA synchronous=NORMAL") || !own->Prepare(false))) own.reset();
            if (own) sqlite3_busy_timeout(own->db, kWriterBusyMs);
            lock.lock();
        }
        if (own && drain && Drain(*own)) {
            pause = std::chrono::milliseconds(50);
            if (_unsaved.Empty()) {
                _queued = false;
                // after a busy spell, a state change or enough commits: a sync to the disk
                if (!_quietQueue || _syncAfterDrain) _checkpointWanted = true;
                _syncAfterDrain = false;
                if (!_quietQueue) _writerNotes.emplace_back(false, "[Prefs] Progress is saved again.");
                _quietQueue = false;
                _savedSignal.notify_all();
            }
            continue;
        }
        if (drain && _quietQueue) {
            // the changes' usual way to the file is blocked: a busy spell begins, said once
            _quietQueue = false;
            _writerNotes.emplace_back(
                true,
                fmt::format("[Prefs] Progress cannot be saved for now ({}): changes are kept and saved as "
                            "soon as the preference database can be written.",
                            own ? own->lastError : std::string("the database could not be opened")));
        }
        if (own && _checkpointWanted && !drain) {
            _checkpointWanted = false;
            _commitsSinceCheckpoint = 0;
            bool closing = _stop;
            lock.unlock();
            Checkpoint(*own, !closing);
            lock.lock();
            continue;
        }
        // the file is still busy (or cannot be opened): try again later, longer each time
        if (_stop && std::chrono::steady_clock::now() >= _stopBy) break;
        _wake.wait_for(lock, pause);
        pause = std::min<std::chrono::milliseconds>(pause * 2, kLongestRetryPause);
        if (_stop) pause = std::chrono::milliseconds(10);
    }
    lock.unlock();
    own.reset();
}

}  // namespace tidewind::engine
