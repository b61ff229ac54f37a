#pragma once
// Messages of the level's build, framing and entry.
#include "core/colors/theme_type.h"
#include "engine/math/math.h"

namespace tidewind {

// The spline, the block grid and the carriers exist.
struct LevelBuildCompleteMessage {};
// Frame the board again.
struct CameraUpdateBoundsMessage {};
struct CameraUpdateCompleteMessage {
    engine::Vector3 Center, Top, Bottom, Left, Right;
};
struct LevelTransitionCompleteMessage {};
struct LevelAnimationEnterStartMessage {};
struct LevelAnimationCarrierCompleteMessage {};
struct LevelAnimationEnterCompleteMessage {};
struct LevelEnvironmentUpdateMessage {
    bool IsGreenLevel = false;
};
// A win: the level's theme and the win streak.
struct LevelWinMessage {
    ThemeType Theme = ThemeType::Default;
    int WinStreak = 0;
};

}  // namespace tidewind
