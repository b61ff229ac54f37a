/*
 * Delivers each message to the handlers registered for its type. MessageBus maps a type to one
 * shared Channel, which holds synchronous and asynchronous handlers in separate lists; the
 * publisher and subscriber structs share that channel, so they reach the same handlers and keep it
 * alive after the bus. Adding a handler returns a Subscription holding a weak link and an id,
 * through which the handler is later removed. Nothing here locks, so calls on one channel must not
 * overlap across threads.
 */
#pragma once
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/async/loop_awaiters.h"
#include "engine/async/task.h"
#include "engine/bus/subscription.h"

namespace tidewind::engine {

namespace detail {
// The handlers of one message type, each list in subscription order.
template <class T>
class Channel final : public SubscriptionTarget, public std::enable_shared_from_this<Channel<T>> {
public:
    using Handler = std::function<void(const T&)>;
    using AsyncHandler = std::function<Task<>(const T&, CancellationToken)>;

    // Both lists draw ids from one counter, so an id names one handler in the whole channel.
    // Appending keeps each list sorted by id, which Unsubscribe relies on.
    Subscription Add(Handler handler) {
        auto id = _nextId++;
        _handlers.push_back(std::make_unique<Entry>(Entry{id, std::move(handler)}));
        return Subscription(this->weak_from_this(), id);
    }
    Subscription AddAsync(AsyncHandler handler) {
        auto id = _nextId++;
        _asyncHandlers.push_back(std::make_shared<AsyncEntry>(AsyncEntry{id, std::move(handler)}));
        return Subscription(this->weak_from_this(), id);
    }

    // A handler added meanwhile waits for the next publish; one removed
    // meanwhile is not called again, since its owner may be gone.
    void Publish(const T& message) {
        // The count is fixed before the loop and no entry is erased while _publishing is above 0,
        // so index i stays valid when a handler subscribes, unsubscribes or publishes the same
        // type again.
        size_t count = _handlers.size();
        ++_publishing;
        // Lowers the depth even when a handler throws. With one nested publish the depth goes 1,
        // 2, 1, 0, and only the step to 0 compacts, because an outer loop may still be indexing
        // the list.
        struct Done {
            Channel* c;
            ~Done() {
                if (--c->_publishing == 0 && c->_dirty) c->Compact();
            }
        } done{this};
        for (size_t i = 0; i < count; ++i) {
            Entry* e = _handlers[i].get();
            if (!e->removed) e->handler(message);
        }
    }

    // Starts every async handler in subscription order, then awaits them all;
    // the first error (by subscription order) surfaces once all have finished.
    static Task<> PublishAsync(std::shared_ptr<Channel> self, T message, CancellationToken token) {
        // The coroutine frame owns self and message, both taken by value, so the channel and the
        // reference given to handlers stay valid across suspensions.
        token.ThrowIfCancellationRequested();
        auto running = self->_asyncHandlers;  // keeps each handler alive while it runs
        std::vector<Task<>> tasks;
        tasks.reserve(running.size());
        for (auto& entry : running) {
            // A handler started earlier in this loop may have unsubscribed this one; the copied
            // list still holds it, so the flag decides.
            if (entry->removed) continue;
            // A handler can throw before it returns a task. Turning that into a failed task keeps
            // its place in the order and lets later handlers start.
            try {
                tasks.push_back(entry->handler(message, token));
            } catch (...) {
                tasks.push_back(Task<>::FromException(std::current_exception()));
            }
        }
        auto all = WhenAll(std::move(tasks));
        co_await all;
    }

    // With synchronous ids 1 and 3 and asynchronous id 2, Unsubscribe(2) lands on 3 in the first
    // list, sees another id and goes on to the second. An id found in neither list changes
    // nothing.
    void Unsubscribe(uint64_t id) override {
        auto byId = [](auto& e, uint64_t v) { return e->id < v; };
        auto it = std::lower_bound(_handlers.begin(), _handlers.end(), id, byId);
        if (it != _handlers.end() && (*it)->id == id) {
            // Erasing now would shift entries under the running loop and could destroy the handler
            // that is executing, so the entry waits for Compact.
            if (_publishing) {
                (*it)->removed = true;
                _dirty = true;
            } else {
                _handlers.erase(it);
            }
            return;
        }
        auto at = std::lower_bound(_asyncHandlers.begin(), _asyncHandlers.end(), id, byId);
        if (at != _asyncHandlers.end() && (*at)->id == id) {
            (*at)->removed = true;
            // Can be erased at once, because a running PublishAsync works on its own copy of the
            // list.
            _asyncHandlers.erase(at);
        }
    }

    size_t Count() const {
        return std::count_if(_handlers.begin(), _handlers.end(), [](auto& e) { return !e->removed; });
    }
    size_t AsyncCount() const { return _asyncHandlers.size(); }

private:
    struct Entry {
        uint64_t id;
        Handler handler;
        bool removed = false;
    };
    struct AsyncEntry {
        uint64_t id;
        AsyncHandler handler;
        bool removed = false;
    };
    void Compact() {
        _dirty = false;
        std::erase_if(_handlers, [](auto& e) { return e->removed; });
    }

    // Entries by pointer: a handler may subscribe (and grow the list) while it runs.
    std::vector<std::unique_ptr<Entry>> _handlers;
    std::vector<std::shared_ptr<AsyncEntry>> _asyncHandlers;
    // Starts at 1 because Subscription reads id 0 as no subscription.
    uint64_t _nextId = 1;
    int _publishing = 0;
    bool _dirty = false;
};
}  // namespace detail

namespace detail {
// A typed view of one channel; copies share it, and skip the bus's type lookup.
template <class T>
class ChannelRef {
public:
    explicit ChannelRef(std::shared_ptr<Channel<T>> channel) : _channel(std::move(channel)) {}

protected:
    std::shared_ptr<Channel<T>> _channel;
};
}  // namespace detail

template <class T>
struct Publisher : detail::ChannelRef<T> {
    using detail::ChannelRef<T>::ChannelRef;
    void Publish(const T& message) const { this->_channel->Publish(message); }
};

template <class T>
struct Subscriber : detail::ChannelRef<T> {
    using detail::ChannelRef<T>::ChannelRef;
    [[nodiscard]] Subscription Subscribe(typename detail::Channel<T>::Handler handler) const {
        return this->_channel->Add(std::move(handler));
    }
};

template <class T>
struct AsyncPublisher : detail::ChannelRef<T> {
    using detail::ChannelRef<T>::ChannelRef;
    Task<> PublishAsync(const T& message, CancellationToken token = {}) const {
        return detail::Channel<T>::PublishAsync(this->_channel, message, token);
    }
};

template <class T>
struct AsyncSubscriber : detail::ChannelRef<T> {
    using detail::ChannelRef<T>::ChannelRef;
    [[nodiscard]] Subscription Subscribe(typename detail::Channel<T>::AsyncHandler handler) const {
        return this->_channel->AddAsync(std::move(handler));
    }
};

// Typed publish/subscribe for any message type. Synchronous delivery runs in
// subscription order and allocates nothing once a type has subscribers; an
// error of a synchronous handler reaches the publisher and skips the rest.
class MessageBus {
public:
    template <class T>
    [[nodiscard]] Subscription Subscribe(typename detail::Channel<T>::Handler handler) {
        return Channel<T>()->Add(std::move(handler));
    }
    template <class T>
    void Publish(const T& message) {
        // Find creates nothing, so publishing a type without a channel ends after one lookup.
        if (auto* channel = Find<T>()) channel->Publish(message);
    }

    template <class T>
    [[nodiscard]] Subscription SubscribeAsync(typename detail::Channel<T>::AsyncHandler handler) {
        return Channel<T>()->AddAsync(std::move(handler));
    }
    template <class T>
    Task<> PublishAsync(const T& message, CancellationToken token = {}) {
        // Creates the channel if there is none, since the coroutine needs shared ownership of one.
        return detail::Channel<T>::PublishAsync(Channel<T>(), message, token);
    }

    template <class T>
    Publisher<T> GetPublisher() {
        return Publisher<T>(Channel<T>());
    }
    template <class T>
    Subscriber<T> GetSubscriber() {
        return Subscriber<T>(Channel<T>());
    }
    template <class T>
    AsyncPublisher<T> GetAsyncPublisher() {
        return AsyncPublisher<T>(Channel<T>());
    }
    template <class T>
    AsyncSubscriber<T> GetAsyncSubscriber() {
        return AsyncSubscriber<T>(Channel<T>());
    }

    template <class T>
    size_t SubscriberCount() {
        auto* channel = Find<T>();
        return channel ? channel->Count() + channel->AsyncCount() : 0;
    }

private:
    template <class T>
    detail::Channel<T>* Find() {
        auto it = _channels.find(typeid(T));
        // The cast holds because slots are filled only by Channel<T>(), under the key typeid(T).
        return it == _channels.end() ? nullptr : static_cast<detail::Channel<T>*>(it->second.get());
    }
    template <class T>
    std::shared_ptr<detail::Channel<T>> Channel() {
        auto& slot = _channels[typeid(T)];
        if (!slot) slot = std::make_shared<detail::Channel<T>>();
        return std::static_pointer_cast<detail::Channel<T>>(slot);
    }

    std::unordered_map<std::type_index, std::shared_ptr<detail::SubscriptionTarget>> _channels;
};

}  // namespace tidewind::engine
