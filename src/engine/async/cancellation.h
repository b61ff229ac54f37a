/*
 * Lets one side ask running work to stop. A source and its tokens share one CancelState: Cancel on
 * the source sets the flag and runs the registered callbacks, while a token can look at the flag,
 * throw on it or register a callback. A registration points to the state weakly and has to be kept
 * for as long as its callback is wanted. Nothing is locked, so use from several threads needs
 * outside synchronisation.
 */
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tidewind::engine {

// Thrown into an awaiting flow when its token is cancelled; told apart from errors
// so that fire-and-forget flows end quietly on it.
struct OperationCanceledException : std::runtime_error {
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

class CancellationTokenSource;

namespace detail {
struct CancelState {
    bool canceled = false;
    // Starts at 1 because 0 marks a registration that holds nothing.
    int nextId = 1;
    // Ids grow, so going through the map runs callbacks in order of registration.
    std::map<int, std::function<void()>> callbacks;
    void Cancel();
};
}  // namespace detail

// Unregisters its callback when destroyed.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancelState> state, int id) : _state(std::move(state)), _id(id) {}
    // The default member values are in place before the assignment, so its Dispose finds nothing
    // to remove.
    CancellationRegistration(CancellationRegistration&& o) noexcept { *this = std::move(o); }
    CancellationRegistration& operator=(CancellationRegistration&& o) noexcept {
        if (this != &o) {
            // The callback held so far has to go first, or its id would be lost and it would stay
            // registered.
            Dispose();
            _state = std::move(o._state);
            _id = o._id;
            o._id = 0;
        }
        return *this;
    }
    ~CancellationRegistration() { Dispose(); }
    void Dispose();

private:
    std::weak_ptr<detail::CancelState> _state;
    int _id = 0;
};

// A token that never cancels when default-constructed.
class CancellationToken {
public:
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const { return _state && _state->canceled; }
    bool CanBeCanceled() const { return _state != nullptr; }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) throw OperationCanceledException();
    }
    // Runs the callback at once when already cancelled.
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;
    bool operator==(const CancellationToken& o) const { return _state == o._state; }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancelState> s) : _state(std::move(s)) {}
    std::shared_ptr<detail::CancelState> _state;
};

class CancellationTokenSource {
public:
    CancellationTokenSource() : _state(std::make_shared<detail::CancelState>()) {}
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;
    // A moved-from source has no state left, so it may only be destroyed or assigned to.
    CancellationTokenSource(CancellationTokenSource&&) = default;
    CancellationTokenSource& operator=(CancellationTokenSource&&) = default;

    // Cancelled when any of the given tokens is.
    static std::unique_ptr<CancellationTokenSource> CreateLinked(const std::vector<CancellationToken>& tokens);

    CancellationToken Token() const { return CancellationToken(_state); }
    bool IsCancellationRequested() const { return _state->canceled; }
    void Cancel() { _state->Cancel(); }

private:
    std::shared_ptr<detail::CancelState> _state;
    // Destroying the source destroys these too, which unregisters it from the parent tokens.
    std::vector<CancellationRegistration> _links;
};

}  // namespace tidewind::engine
