#pragma once
#include <cstddef>
#include <vector>

namespace tidewind::engine::detail {

// Every live instance of T, for walking them each frame without a scene search.
// Each instance keeps its own place so removal is O(1); order is not kept.
template <class T>
class InstanceList {
public:
    static const std::vector<T*>& All() { return List(); }
    static void Add(T* item, size_t& index) {
        index = List().size();
        List().push_back(item);
    }
    // `field` is where T keeps its place.
    static void Remove(size_t index, size_t T::*field) {
        auto& list = List();
        T* moved = list.back();
        list[index] = moved;
        moved->*field = index;
        list.pop_back();
    }

private:
    static std::vector<T*>& List() {
        static std::vector<T*> list;
        return list;
    }
};

}  // namespace tidewind::engine::detail
