#pragma once
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/colors/color_type.h"
#include "core/prefs/pref.h"
#include "data/sheets/level_sheets.h"

namespace tidewind {

// The level being played: its 0-based index, its loss counter and its palette rotation.
// A value: copies read and write the same loss key.
class Level {
public:
    Level() : LoseCount("level_0_lose_count") {}
    Level(int index, const LevelSheetLevel* level);

    int Index = 0;
    PrefInt LoseCount;

    // A palette colour moved along the palette by the losses and the row's ColorMix; a colour
    // outside the palette stays as it is.
    ColorType GetColor(ColorType color) const;
    ColorType GetColor(std::string_view text) const { return GetColor(ColorType(text)); }
    const std::vector<ColorType>& Palette() const { return _colorTypes; }

private:
    const LevelSheetLevel* _level = nullptr;
    int _colorMix = 0;
    std::vector<ColorType> _colorTypes;
    std::unordered_map<ColorType, int> _idxByColorType;
};

// Whether the level is entered from, or left through, the camera transition.
struct LevelTransitionData {
    bool Enter = false;
    bool Exit = false;
};

}  // namespace tidewind
