/*
 * Turns a sheet colour into the one to show by moving it along the level's palette. The
 * constructor copies the palette and maps each colour to its index; GetColor adds the losses and
 * ColorMix to that index and wraps the sum.
 */
#include "gameplay/level/level.h"

#include <fmt/format.h>

#include "core/util/extensions.h"
#include "engine/log/log.h"

namespace tidewind {

Level::Level(int index, const LevelSheetLevel* level)
    : Index(index), LoseCount(fmt::format("level_{0}_lose_count", index)), _level(level) {
    if (!level) return;
    _colorMix = level->ColorMix;
    if (_colorMix < 0) {
        // A negative offset would wrap to no colour at all.
        engine::Log::Warning("[Level] Level {0} has ColorMix {1}; 0 is used", level->Id, _colorMix);
        _colorMix = 0;
    }
    if (level->Carriers) _colorTypes = level->Carriers->ColorTypes;
    // A colour listed twice keeps its last index.
    for (int i = 0; i < static_cast<int>(_colorTypes.size()); ++i) _idxByColorType[_colorTypes[i]] = i;
}

ColorType Level::GetColor(ColorType color) const {
    auto it = _idxByColorType.find(color);
    if (it == _idxByColorType.end()) return color;
    long long losses = std::max(0, LoseCount.Value());
    // In a palette of four, index 3 with one loss and ColorMix 1 gives 5, which wraps to index 1.
    // The long long operand keeps the sum from overflowing an int.
    return Util::Extensions::GetWrapped(_colorTypes, it->second + losses + _colorMix);
}

}  // namespace tidewind
