#pragma once
// The text of one cell of a spline row's grid, as the level build reads it: nothing, conveyor
// path points, or a carrier with its turn and offset.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/sheets/level_sheets.h"

namespace tidewind {

struct PathPointEntry {
    int Number = 0;  // 1-based point of the conveyor spline
    float Height = 0;
};

struct PathCell {
    enum class Kind { None, Points, Carrier };
    Kind kind = Kind::None;
    std::vector<PathPointEntry> Points;
    CarrierType Carrier = CarrierType::None;
    float Angle = 0;
    bool HasOffset = false;
    float Offset[3] = {0, 0, 0};
};

// A float in invariant form: sign, decimals, exponent; blanks around it allowed.
std::optional<float> ParseInvariantFloat(std::string_view text);

// Throws SheetError naming the text when it does not parse: an unknown carrier name, a path line
// whose number is no integer above 0, or a height, angle or offset that is no float.
PathCell ParsePathCell(std::string_view text);

// What one spline row may lay out. The level build puts a mesh ring every quarter unit of path
// and blocks by path length, so the path's size bounds its time and memory.
struct PathLimits {
    static constexpr int MaxCoordinate = 1000;  // |X| and |Y| of a cell
    static constexpr int MaxPoints = 512;       // path point numbers
    static constexpr float MaxLength = 1000;    // world units, before subdivision
    static constexpr float MaxOffset = 1000;    // heights and carrier offsets
};

// Parses every cell of a layout and checks that the path points are numbered 1..n without gaps;
// throws SheetError naming the first bad cell, and SheetLimitError when a cell or the path laid
// out `spacing` apart passes PathLimits.
void ValidatePathCells(const SplineSheetGrid& grid, float spacing = 1, bool closed = false);

}  // namespace tidewind
