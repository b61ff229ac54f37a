#include "engine/prefs/sqlite_preference_store.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"

namespace tidewind::engine {
namespace {
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";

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
    if (ec) return fail(ec.message());

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(db, path));
    if (rc != SQLITE_OK) return fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // Another instance of the game may hold the lock for a moment.
    sqlite3_busy_timeout(db, 2000);
    if (PragmaText(db, "PRAGMA journal_mode=WAL") != "wal") return fail(sqlite3_errmsg(db));
    // FULL syncs the log on every commit: a write that returned survives a power cut too.
    if (sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(db));
    if (std::string check = PragmaText(db, "PRAGMA quick_check"); check != "ok")
        return fail(check.empty() ? sqlite3_errmsg(db) : check);
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return fail(sqlite3_errmsg(db));
    if (!store->Prepare()) return fail(sqlite3_errmsg(db));
    return store;
}

std::unique_ptr<IPreferenceStore> SqlitePreferenceStore::OpenOrMemory(const std::string& path) {
    if (auto store = Open(path)) return store;
    return std::make_unique<MemoryPreferenceStore>();
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    for (auto* statement : {_select, _upsert, _delete, _deleteAll}) sqlite3_finalize(statement);
    sqlite3_close_v2(_db);
}

bool SqlitePreferenceStore::Prepare() {
    auto prepare = [&](const char* sql, sqlite3_stmt*& out) {
        return sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &out, nullptr) == SQLITE_OK;
    };
    return prepare("SELECT kind, value FROM prefs WHERE key = ?1", _select) &&
           prepare(
               "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
               _upsert) &&
           prepare("DELETE FROM prefs WHERE key = ?1", _delete) && prepare("DELETE FROM prefs", _deleteAll);
}

bool SqlitePreferenceStore::Select(std::string_view key, Kind& kind) {
    if (!BindKey(_select, key)) return false;
    int rc = sqlite3_step(_select);
    if (rc == SQLITE_ROW) {
        kind = static_cast<Kind>(sqlite3_column_int(_select, 0));
        return true;
    }
    if (rc != SQLITE_DONE) Log::Error("[Prefs] Could not read {}: {}", key, sqlite3_errmsg(_db));
    return false;
}

int SqlitePreferenceStore::GetInt(std::string_view key, int fallback) {
    StatementScope scope{_select};
    Kind kind;
    if (!Select(key, kind) || kind != Kind::Int) return fallback;
    return sqlite3_column_int(_select, 1);
}

float SqlitePreferenceStore::GetFloat(std::string_view key, float fallback) {
    StatementScope scope{_select};
    Kind kind;
    if (!Select(key, kind) || kind != Kind::Float) return fallback;
    // SQLite keeps NaN as NULL.
    if (sqlite3_column_type(_select, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sqlite3_column_double(_select, 1));
}

std::string SqlitePreferenceStore::GetString(std::string_view key, std::string_view fallback) {
    StatementScope scope{_select};
    Kind kind;
    if (!Select(key, kind) || kind != Kind::Text) return std::string(fallback);
    const auto* text = static_cast<const char*>(sqlite3_column_blob(_select, 1));
    int size = sqlite3_column_bytes(_select, 1);
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

template <class Bind>
void SqlitePreferenceStore::Upsert(std::string_view key, Kind kind, Bind bindValue) {
    StatementScope scope{_upsert};
    if (!BindKey(_upsert, key) || sqlite3_bind_int(_upsert, 2, static_cast<int>(kind)) != SQLITE_OK ||
        bindValue(_upsert) != SQLITE_OK || sqlite3_step(_upsert) != SQLITE_DONE)
        ReportWriteFailure("save", key);
}

void SqlitePreferenceStore::SetInt(std::string_view key, int value) {
    Upsert(key, Kind::Int, [&](sqlite3_stmt* s) { return sqlite3_bind_int(s, 3, value); });
}

void SqlitePreferenceStore::SetFloat(std::string_view key, float value) {
    Upsert(key, Kind::Float, [&](sqlite3_stmt* s) { return sqlite3_bind_double(s, 3, value); });
}

void SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
    Upsert(key, Kind::Text, [&](sqlite3_stmt* s) {
        return sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

bool SqlitePreferenceStore::HasKey(std::string_view key) {
    StatementScope scope{_select};
    Kind kind;
    return Select(key, kind);
}

void SqlitePreferenceStore::DeleteKey(std::string_view key) {
    StatementScope scope{_delete};
    if (!BindKey(_delete, key) || sqlite3_step(_delete) != SQLITE_DONE) ReportWriteFailure("delete", key);
}

void SqlitePreferenceStore::DeleteAll() {
    StatementScope scope{_deleteAll};
    if (sqlite3_step(_deleteAll) != SQLITE_DONE) ReportWriteFailure("delete", "every key");
}

void SqlitePreferenceStore::ReportWriteFailure(const char* what, std::string_view key) {
    Log::Error("[Prefs] Could not {} {}: {}", what, key, sqlite3_errmsg(_db));
}

}  // namespace tidewind::engine
