#pragma once
#include <map>
#include <string>
#include <variant>

#include "engine/prefs/preference_store.h"

namespace tidewind::engine {

// Keeps everything in memory for the process; for tests and as the fallback when the
// database cannot be used.
class MemoryPreferenceStore : public IPreferenceStore {
public:
    MemoryPreferenceStore() = default;
    // `forTheRunOnly`: standing in for a database that could not be used, so nothing is saved.
    explicit MemoryPreferenceStore(bool forTheRunOnly) : _forTheRunOnly(forTheRunOnly) {}

    int GetInt(std::string_view key, int fallback = 0) override;
    float GetFloat(std::string_view key, float fallback = 0) override;
    std::string GetString(std::string_view key, std::string_view fallback = {}) override;
    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override { _values.clear(); }
    bool CanSave() const override { return !_forTheRunOnly; }

    using Value = std::variant<int, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;
    // Everything held, for a copy of the store to be compared with later.
    const Values& All() const { return _values; }

private:
    template <class T>
    const T* Find(std::string_view key) const;
    Values _values;
    bool _forTheRunOnly = false;
};

}  // namespace tidewind::engine
