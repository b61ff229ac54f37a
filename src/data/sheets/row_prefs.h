#pragma once
// Persisted values that sheet rows create when they load (claims, unlock flags, timestamps).
// They go through a small store interface so that the game's preference store can back them;
// until one is set, an in-memory store serves.
#include <chrono>
#include <optional>
#include <string>

namespace tidewind {

class IRowPrefStore {
public:
    virtual ~IRowPrefStore() = default;
    virtual std::optional<int> GetInt(const std::string& key) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual std::optional<std::string> GetString(const std::string& key) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
};

IRowPrefStore& RowPrefs();
// Pass nullptr to go back to the in-memory store (which is then emptied).
void SetRowPrefStore(IRowPrefStore* store);

class RowPrefInt {
public:
    RowPrefInt() = default;
    RowPrefInt(std::string key, int def) : _key(std::move(key)), _default(def) {}
    int Value() const { return RowPrefs().GetInt(_key).value_or(_default); }
    void Set(int v) const { RowPrefs().SetInt(_key, v); }
    bool HasValue() const { return RowPrefs().GetInt(_key).has_value(); }
    operator int() const { return Value(); }
    const std::string& Key() const { return _key; }
    int Default() const { return _default; }

private:
    std::string _key;
    int _default = 0;
};

// Stored as 1 or 0; only 1 reads as true.
class RowPrefBool {
public:
    RowPrefBool() = default;
    RowPrefBool(std::string key, bool def) : _key(std::move(key)), _default(def) {}
    bool Value() const {
        auto v = RowPrefs().GetInt(_key);
        return v ? *v == 1 : _default;
    }
    void Set(bool v) const { RowPrefs().SetInt(_key, v ? 1 : 0); }
    operator bool() const { return Value(); }
    const std::string& Key() const { return _key; }
    bool Default() const { return _default; }

private:
    std::string _key;
    bool _default = false;
};

// UTC timestamps, stored as ISO 8601 round-trip text (seven fractional digits, offset +00:00).
using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;
// Year 1, January 1, 00:00: a time never set.
UtcTime MinUtcTime();
std::string FormatUtcTime(UtcTime t);
std::optional<UtcTime> ParseUtcTime(const std::string& text);

class RowPrefTime {
public:
    RowPrefTime() = default;
    RowPrefTime(std::string key, UtcTime def) : _key(std::move(key)), _default(def) {}
    UtcTime Value() const;
    void Set(UtcTime v) const { RowPrefs().SetString(_key, FormatUtcTime(v)); }
    const std::string& Key() const { return _key; }

private:
    std::string _key;
    UtcTime _default{};
};

}  // namespace tidewind

namespace tidewind {
// The persisted "Level": levels won, the 0-based index of the level to play.
inline int SavedLevel() {
    return RowPrefs().GetInt("Level").value_or(0);
}
}  // namespace tidewind
