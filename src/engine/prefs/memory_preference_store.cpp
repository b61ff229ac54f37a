/*
 * Keeps preferences in one map from key to a variant, where the getters share one typed lookup and
 * turn its null into the caller's fallback.
 */
#include "engine/prefs/memory_preference_store.h"

namespace tidewind::engine {

// Null means a missing key or a value of another kind. The pointer reaches into the map, so it
// must be read before that key is set or erased.
template <class T>
const T* MemoryPreferenceStore::Find(std::string_view key) const {
    auto it = _values.find(key);
    return it == _values.end() ? nullptr : std::get_if<T>(&it->second);
}

int MemoryPreferenceStore::GetInt(std::string_view key, int fallback) {
    const int* v = Find<int>(key);
    return v ? *v : fallback;
}

float MemoryPreferenceStore::GetFloat(std::string_view key, float fallback) {
    const float* v = Find<float>(key);
    return v ? *v : fallback;
}

std::string MemoryPreferenceStore::GetString(std::string_view key, std::string_view fallback) {
    const std::string* v = Find<std::string>(key);
    return v ? *v : std::string(fallback);
}

void MemoryPreferenceStore::SetInt(std::string_view key, int value) {
    // Replaces the old value together with its kind: after SetFloat("a", 2.5f) and SetInt("a", 3),
    // GetFloat("a") gives its fallback, not 3.
    _values.insert_or_assign(std::string(key), value);
}
void MemoryPreferenceStore::SetFloat(std::string_view key, float value) {
    _values.insert_or_assign(std::string(key), value);
}
void MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) {
    _values.insert_or_assign(std::string(key), std::string(value));
}

bool MemoryPreferenceStore::HasKey(std::string_view key) {
    return _values.find(key) != _values.end();
}

void MemoryPreferenceStore::DeleteKey(std::string_view key) {
    if (auto it = _values.find(key); it != _values.end()) _values.erase(it);
}

}  // namespace tidewind::engine
