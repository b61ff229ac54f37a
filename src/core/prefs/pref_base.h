#pragma once
#include <string>
#include <utility>

#include "core/prefs/pref_cache.h"
#include "engine/prefs/player_prefs.h"

namespace tidewind {

// What every preference wrapper shares: a key and a default, a value read from the store once
// per run into the cache of its kind, and writes that go to the store at once. Wrappers are
// plain values; all copies see the same cached value.
// Derived supplies ReadStore() and WriteStore(value); CacheKind names the cache it shares.
template <class Derived, class T, class CacheKind = Derived>
class PrefBase {
public:
    using ValueType = T;

    PrefBase(std::string key, T defaultValue) : _key(std::move(key)), _default(std::move(defaultValue)) {}

    const std::string& Key() const { return _key; }
    const T& Default() const { return _default; }

    T Value() const {
        auto& cache = Cache();
        if (auto it = cache.find(_key); it != cache.end()) return it->second;
        T value = static_cast<const Derived&>(*this).ReadStore();
        cache.insert_or_assign(_key, value);
        return value;
    }
    void Value(const T& value) const { Set(value); }
    void Set(const T& value) const {
        const auto& self = static_cast<const Derived&>(*this);
        T held = self.Held(value);
        Cache().insert_or_assign(_key, held);
        self.WriteStore(held);
    }
    // The value as the wrapper keeps it; a wrapper with a valid range holds it there.
    T Held(const T& value) const { return value; }
    // Asks the store every time, never the cache.
    bool HasValue() const { return engine::PlayerPrefs::HasKey(_key); }
    void DeleteValue() const {
        engine::PlayerPrefs::DeleteKey(_key);
        auto& cache = Cache();
        if (auto it = cache.find(_key); it != cache.end()) cache.erase(it);
    }
    operator T() const { return Value(); }

protected:
    static auto& Cache() { return PrefCaches::Of<CacheKind, T>(); }

private:
    std::string _key;
    T _default;
};

}  // namespace tidewind
