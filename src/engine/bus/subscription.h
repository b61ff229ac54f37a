/*
 * Ties a registered handler's lifetime to an object. A Subscription keeps an id and a weak pointer
 * to its target, and disposing it passes the id back to the target if that still exists;
 * DisposableBag groups such objects so that one call or its destructor ends them together. An id
 * of 0 marks a subscription that is empty, moved from or already disposed.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace tidewind::engine {

namespace detail {
class SubscriptionTarget {
public:
    virtual ~SubscriptionTarget() = default;
    virtual void Unsubscribe(uint64_t id) = 0;
};
}  // namespace detail

// Ends one subscription when disposed or destroyed; movable, not copyable.
// Outliving the bus is fine.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::SubscriptionTarget> target, uint64_t id)
        : _target(std::move(target)), _id(id) {}
    Subscription(Subscription&& o) noexcept : _target(std::move(o._target)), _id(o._id) { o._id = 0; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Dispose();
            _target = std::move(o._target);
            _id = o._id;
            o._id = 0;
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Dispose(); }

    void Dispose() {
        // The id is cleared before the target is called, so a second or re-entrant Dispose returns
        // here. The locked pointer keeps the target alive for the length of the call.
        if (!_id) return;
        auto id = _id;
        _id = 0;
        if (auto target = _target.lock()) target->Unsubscribe(id);
        _target.reset();
    }
    bool IsActive() const { return _id != 0 && !_target.expired(); }

private:
    std::weak_ptr<detail::SubscriptionTarget> _target;
    uint64_t _id = 0;
};

// Holds many subscriptions as one disposable; ends them in adding order.
class DisposableBag {
public:
    DisposableBag() = default;
    DisposableBag(DisposableBag&&) noexcept = default;
    DisposableBag& operator=(DisposableBag&& o) noexcept {
        if (this != &o) {
            // Ends the held subscriptions in adding order before the new ones replace them.
            Dispose();
            _items = std::move(o._items);
        }
        return *this;
    }
    ~DisposableBag() { Dispose(); }

    void Add(Subscription subscription) { _items.push_back(std::move(subscription)); }
    DisposableBag& operator+=(Subscription subscription) {
        Add(std::move(subscription));
        return *this;
    }
    void Dispose() {
        // The list is moved out first, so a subscription added to the bag while the old ones are
        // ending stays in it and is not disposed by this loop.
        auto items = std::move(_items);
        _items.clear();
        for (auto& s : items) s.Dispose();
    }
    size_t Count() const { return _items.size(); }
    bool Empty() const { return _items.empty(); }

private:
    std::vector<Subscription> _items;
};

}  // namespace tidewind::engine
