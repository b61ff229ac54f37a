#pragma once
#include <algorithm>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/async/cancellation.h"

namespace tidewind::engine {

enum class TaskStatus { Pending, Succeeded, Faulted, Canceled };

namespace detail {
// Logs the error of a forgotten task that failed (cancellation stays quiet).
void ReportUnobserved(const std::exception_ptr& error);

// Every coroutine frame that has not finished, so that shutdown can destroy those still suspended
// on something that will never come (DestroySuspendedTasks). An intrusive list: no allocation.
struct FrameLink {
    FrameLink* prev = nullptr;
    FrameLink* next = nullptr;
    std::coroutine_handle<> frame;

    FrameLink() = default;
    FrameLink(const FrameLink&) = delete;
    FrameLink& operator=(const FrameLink&) = delete;
    ~FrameLink() { Unlink(); }
    void Link(std::coroutine_handle<> h);
    void Unlink();
};

struct TaskStateBase {
    TaskStatus status = TaskStatus::Pending;
    std::exception_ptr error;
    bool forgotten = false;
    std::vector<std::coroutine_handle<>> continuations;

    bool Done() const { return status != TaskStatus::Pending; }
    void SetError(std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const OperationCanceledException&) {
            status = TaskStatus::Canceled;
        } catch (...) {
            status = TaskStatus::Faulted;
        }
        error = std::move(e);
        if (forgotten && status == TaskStatus::Faulted) ReportUnobserved(error);
    }
    // Hands back the one continuation to transfer to; resumes any others first.
    std::coroutine_handle<> TakeContinuation() {
        if (continuations.empty()) return std::noop_coroutine();
        auto list = std::move(continuations);
        continuations.clear();
        for (size_t i = 0; i + 1 < list.size(); ++i) list[i].resume();
        return list.back();
    }
    void ResumeAll() { TakeContinuation().resume(); }
    void ThrowIfFailed() const {
        if (error) std::rethrow_exception(error);
    }
};

template <class T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
    void SetValue(T v) {
        value.emplace(std::move(v));
        status = TaskStatus::Succeeded;
    }
    T Get() {
        ThrowIfFailed();
        return *value;
    }
};
template <>
struct TaskState<void> : TaskStateBase {
    void SetValue() { status = TaskStatus::Succeeded; }
    void Get() { ThrowIfFailed(); }
};

template <class T>
struct PromiseBase : FrameLink {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    // Eager: a task runs at once up to its first suspension.
    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        std::shared_ptr<TaskState<T>> state;
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> h) noexcept {
            auto s = state;  // the frame, and the promise's copy, die here
            h.destroy();
            return s->TakeContinuation();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {state}; }
    void unhandled_exception() { state->SetError(std::current_exception()); }
};
}  // namespace detail

template <class T = void>
class Task {
public:
    using State = detail::TaskState<T>;

    struct promise_type : detail::PromiseBase<T> {
        Task get_return_object() {
            this->Link(std::coroutine_handle<promise_type>::from_promise(*this));
            return Task(this->state);
        }
        template <class U>
        void return_value(U&& v) {
            this->state->SetValue(T(std::forward<U>(v)));
        }
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> s) : _state(std::move(s)) {}

    template <class U = T>
        requires(!std::is_void_v<U>)
    static Task FromResult(U v) {
        auto s = std::make_shared<State>();
        s->SetValue(std::move(v));
        return Task(s);
    }
    static Task FromException(std::exception_ptr e) {
        auto s = std::make_shared<State>();
        s->SetError(std::move(e));
        return Task(s);
    }
    static Task FromCanceled() { return FromException(std::make_exception_ptr(OperationCanceledException())); }

    bool Valid() const { return _state != nullptr; }
    TaskStatus Status() const { return _state ? _state->status : TaskStatus::Succeeded; }
    bool IsCompleted() const { return !_state || _state->Done(); }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
    std::exception_ptr Error() const { return _state ? _state->error : nullptr; }
    // The result of a finished task; rethrows its error.
    T Result() const {
        if constexpr (std::is_void_v<T>) {
            if (_state) _state->Get();
        } else {
            return _state->Get();
        }
    }

    // Fire and forget: a later failure is logged, a cancellation is not.
    void Forget() {
        if (!_state) return;
        _state->forgotten = true;
        if (_state->status == TaskStatus::Faulted) detail::ReportUnobserved(_state->error);
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> s;
            std::coroutine_handle<> waiting;
            // A frame destroyed while it waits must not be resumed by the task it waited on.
            ~Awaiter() {
                if (s && waiting) std::erase(s->continuations, waiting);
            }
            bool await_ready() const noexcept { return !s || s->Done(); }
            void await_suspend(std::coroutine_handle<> h) {
                waiting = h;
                s->continuations.push_back(h);
            }
            T await_resume() {
                if constexpr (std::is_void_v<T>) {
                    if (s) s->Get();
                } else {
                    return s->Get();
                }
            }
        };
        return Awaiter{_state, {}};
    }

private:
    std::shared_ptr<State> _state;
};

template <>
struct Task<void>::promise_type : detail::PromiseBase<void> {
    Task get_return_object() {
        this->Link(std::coroutine_handle<promise_type>::from_promise(*this));
        return Task(this->state);
    }
    void return_void() { this->state->SetValue(); }
};

inline Task<> CompletedTask() { return Task<>(); }

// Destroys every coroutine frame still suspended, for the end of a run (or of a test's engine):
// what it waited on will never come, and its frame would be lost. Their tasks stay pending.
void DestroySuspendedTasks();
// Coroutine frames not yet finished.
size_t SuspendedTaskCount();

// A task completed from outside; the first Set wins.
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : _state(std::make_shared<detail::TaskState<T>>()) {}
    Task<T> GetTask() const { return Task<T>(_state); }
    bool IsDone() const { return _state->Done(); }

    template <class... U>
    bool TrySetResult(U&&... v) {
        if (_state->Done()) return false;
        _state->SetValue(std::forward<U>(v)...);
        _state->ResumeAll();
        return true;
    }
    bool TrySetException(std::exception_ptr e) {
        if (_state->Done()) return false;
        _state->SetError(std::move(e));
        _state->ResumeAll();
        return true;
    }
    bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(OperationCanceledException())); }

private:
    std::shared_ptr<detail::TaskState<T>> _state;
};

}  // namespace tidewind::engine
