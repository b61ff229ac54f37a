#pragma once
#include <functional>
#include <map>
#include <string>

namespace tidewind {

// The run-long value caches of the preference wrappers, one per wrapper kind and value type.
class PrefCaches {
public:
    template <class Kind, class T>
    static std::map<std::string, T, std::less<>>& Of() {
        static std::map<std::string, T, std::less<>> cache;
        static const bool registered = (Register([] { cache.clear(); }), true);
        (void)registered;
        return cache;
    }

    // Test-only: forgets every cached value, as a new run would.
    static void ResetCaches();

private:
    static void Register(std::function<void()> clear);
};

}  // namespace tidewind
