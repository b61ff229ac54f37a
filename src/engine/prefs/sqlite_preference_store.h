#pragma once
#include <memory>

#include "engine/prefs/preference_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tidewind::engine {

// Preferences in an SQLite database (WAL journal, full sync): every set is one committed
// statement, so a crash after it returns loses nothing.
class SqlitePreferenceStore : public IPreferenceStore {
public:
    // Opens or creates the database, making its directory if needed. A database that cannot be
    // opened, is not ours or is corrupt logs one line and gives null; the file is left as it is.
    static std::unique_ptr<SqlitePreferenceStore> Open(const std::string& path);
    // Open, falling back to a memory store for the run.
    static std::unique_ptr<IPreferenceStore> OpenOrMemory(const std::string& path);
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

    const std::string& Path() const { return _path; }

private:
    enum class Kind { Int = 0, Float = 1, Text = 2 };
    SqlitePreferenceStore(sqlite3* db, std::string path) : _db(db), _path(std::move(path)) {}
    bool Prepare();
    // Binds the key to the select statement; true with the row's kind when the key is there.
    bool Select(std::string_view key, Kind& kind);
    template <class Bind>
    void Upsert(std::string_view key, Kind kind, Bind bindValue);
    void ReportWriteFailure(const char* what, std::string_view key);

    sqlite3* _db;
    std::string _path;
    sqlite3_stmt* _select = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
};

}  // namespace tidewind::engine
