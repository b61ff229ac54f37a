#pragma once
#include <memory>

#include "engine/prefs/preference_store.h"

namespace tidewind::engine {

// The process's current preference store. A memory store until the application opens the
// database (UseDatabase); tests swap in their own.
class PlayerPrefs {
public:
    static IPreferenceStore& Store();
    // Null puts a fresh memory store in place.
    static void SetStore(std::unique_ptr<IPreferenceStore> store);
    // The database at DataPaths::PreferencesFile(), or memory when it cannot be used.
    static void UseDatabase();

    static int GetInt(std::string_view key, int fallback = 0) { return Store().GetInt(key, fallback); }
    static float GetFloat(std::string_view key, float fallback = 0) {
        return Store().GetFloat(key, fallback);
    }
    static std::string GetString(std::string_view key, std::string_view fallback = {}) {
        return Store().GetString(key, fallback);
    }
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
};

}  // namespace tidewind::engine
