/*
 * Runs and removes the callbacks behind tokens, and links sources by registering a cancelling
 * callback with each parent token.
 */
#include "engine/async/cancellation.h"

namespace tidewind::engine {

void detail::CancelState::Cancel() {
    if (canceled) return;
    // Set before the callbacks run, so one that cancels again returns at once and one that
    // registers runs immediately.
    canceled = true;
    // Callbacks may register or cancel others: run from a detached copy.
    auto pending = std::move(callbacks);
    callbacks.clear();
    for (auto& [id, cb] : pending) cb();
}

void CancellationRegistration::Dispose() {
    if (auto s = _state.lock(); s && _id) s->callbacks.erase(_id);
    _state.reset();
    _id = 0;
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!_state) return {};
    if (_state->canceled) {
        callback();
        return {};
    }
    int id = _state->nextId++;
    _state->callbacks.emplace(id, std::move(callback));
    return CancellationRegistration(_state, id);
}

std::unique_ptr<CancellationTokenSource> CancellationTokenSource::CreateLinked(
    const std::vector<CancellationToken>& tokens) {
    auto source = std::make_unique<CancellationTokenSource>();
    // Weak, so a callback held by a parent does not keep the linked state alive.
    std::weak_ptr<detail::CancelState> weak = source->_state;
    // A token that is already cancelled cancels the new source during this loop.
    for (auto& t : tokens) {
        source->_links.push_back(t.Register([weak] {
            if (auto s = weak.lock()) s->Cancel();
        }));
    }
    return source;
}

}  // namespace tidewind::engine
