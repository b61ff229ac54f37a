#pragma once
// A carrier's block grid: serpentine rows in each layer, layers from the bottom up.
#include "engine/math/math.h"

namespace tidewind {

struct BlockSize {
    int X = 0, Y = 0, Z = 0;
    constexpr bool operator==(const BlockSize&) const = default;
    int Count() const { return X * Y * Z; }
};

namespace CarrierGrid {

// x runs the other way on odd rows. A grid without cells maps everything to 0.
inline int CoordinateToIndex(BlockSize size, engine::Vector3Int c) {
    if (size.X <= 0 || size.Y <= 0) return 0;
    int x = c.y % 2 == 0 ? c.x : size.X - 1 - c.x;
    return x + size.X * (c.y + size.Y * c.z);
}

inline engine::Vector3Int IndexToCoordinate(BlockSize size, int index) {
    int layer = size.X * size.Y;
    if (layer <= 0 || index < 0) return {};
    int z = index / layer, r = index % layer;
    int y = r / size.X, b = r % size.X;
    return {y % 2 == 0 ? b : size.X - 1 - b, y, z};
}

inline bool Contains(BlockSize size, engine::Vector3Int c) {
    return c.x >= 0 && c.y >= 0 && c.z >= 0 && c.x < size.X && c.y < size.Y && c.z < size.Z;
}

// Offset plus size times the coordinate's share of its axis; a one-cell axis gives the offset.
inline engine::Vector3 CoordinateToLocalPosition(BlockSize size, engine::Vector3Int c,
                                                 engine::Vector3 containerSize,
                                                 engine::Vector3 containerOffset) {
    auto axis = [](int v, int count, float extent, float offset) {
        if (count <= 1) return offset;
        return offset +
               extent * engine::Mathf::Clamp01(static_cast<float>(v) / static_cast<float>(count - 1));
    };
    return {axis(c.x, size.X, containerSize.x, containerOffset.x),
            axis(c.y, size.Y, containerSize.y, containerOffset.y),
            axis(c.z, size.Z, containerSize.z, containerOffset.z)};
}

// How many blocks leave at the next tap: from the top down while the colour
// matches the top and no block is locked, at most `capacity`.
template <class ColorAt, class LockedAt>
int TopRunLength(int count, int capacity, ColorAt colorAt, LockedAt lockedAt) {
    if (count <= 0 || capacity <= 0) return 0;
    auto top = colorAt(count - 1);
    int n = 0;
    for (int i = count - 1; i >= 0 && n < capacity; --i) {
        if (lockedAt(i) || !(colorAt(i) == top)) break;
        ++n;
    }
    return n;
}

}  // namespace CarrierGrid
}  // namespace tidewind
