#pragma once
#include <utility>

namespace tidewind {

// A member that a cloned view starts with fresh instead of copying (motion
// groups, running state): clones of a template never share a rent's state.
template <class T>
struct FreshOnCopy {
    T value{};
    FreshOnCopy() = default;
    FreshOnCopy(const FreshOnCopy&) {}
    FreshOnCopy& operator=(const FreshOnCopy&) { return *this; }
    T* operator->() { return &value; }
    const T* operator->() const { return &value; }
    T& operator*() { return value; }
    const T& operator*() const { return value; }
};

}  // namespace tidewind
