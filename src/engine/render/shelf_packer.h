#pragma once
#include <vector>

namespace tidewind::engine {

// Places rectangles in a square page row by row ("shelves"): a rectangle goes on the lowest shelf
// that is tall enough without wasting much of its height, else on a new shelf above the others.
// Nothing placed ever moves, so what was uploaded stays where it is.
class ShelfPacker {
public:
    explicit ShelfPacker(int size) : _size(size) {}
    int size() const { return _size; }

    // The lower-left corner of a free `width` x `height` place; false when the page has none.
    bool Place(int width, int height, int& x, int& y) {
        if (width <= 0 || height <= 0 || width > _size || height > _size) return false;
        Shelf* best = nullptr;
        for (Shelf& s : _shelves) {
            if (s.height < height || _size - s.used < width) continue;
            // a shelf much taller than the rectangle only takes it when no new one fits
            if (s.height > height + height / 2 && _top + height <= _size) continue;
            if (!best || s.height < best->height) best = &s;
        }
        if (!best) {
            if (_top + height > _size) return false;
            _shelves.push_back({_top, height, 0});
            _top += height;
            best = &_shelves.back();
        }
        x = best->used;
        y = best->y;
        best->used += width;
        return true;
    }

private:
    struct Shelf {
        int y = 0, height = 0, used = 0;
    };
    int _size;
    int _top = 0;
    std::vector<Shelf> _shelves;
};

}  // namespace tidewind::engine
