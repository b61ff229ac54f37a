/*
 * Gives each theme a fixed number and a text name; the numbers jump from 2 to 10, so they cannot
 * serve as consecutive indexes.
 */
#pragma once
#include "core/vocabulary/enum_names.h"

namespace tidewind {

enum class ThemeType : int { Default = 0, Hard = 1, SuperHard = 2, Blue = 10, Brown = 11, Pink = 12 };

TIDEWIND_ENUM_NAMES(ThemeType, {ThemeType::Default, "Default"}, {ThemeType::Hard, "Hard"},
                    {ThemeType::SuperHard, "SuperHard"}, {ThemeType::Blue, "Blue"},
                    {ThemeType::Brown, "Brown"}, {ThemeType::Pink, "Pink"})

}  // namespace tidewind
