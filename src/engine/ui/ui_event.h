#pragma once
#include <functional>
#include <vector>

namespace tidewind::engine {

// A widget's event (click, value changed). Listeners are run-time only: a copied widget
// starts with none, so a template's listeners never reach its copies.
template <class... A>
class UiEvent {
public:
    using Listener = std::function<void(A...)>;
    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) { return *this; }

    void AddListener(Listener l) { _listeners.push_back(std::move(l)); }
    void RemoveAllListeners() { _listeners.clear(); }
    size_t listenerCount() const { return _listeners.size(); }
    void Invoke(A... args) const {
        // A listener may add listeners; run the ones present at the call.
        auto copy = _listeners;
        for (auto& l : copy) l(args...);
    }

private:
    std::vector<Listener> _listeners;
};

}  // namespace tidewind::engine
