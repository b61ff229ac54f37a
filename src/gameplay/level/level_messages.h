#pragma once
// Messages of the level's build, framing and entry.
#include <memory>
#include <vector>

#include "core/colors/theme_type.h"
#include "engine/math/math.h"
#include "services/economy/economy_types.h"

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
// A win: the level's theme, the win streak after it and the rewards. The list is
// shared: subscribers may append their own, and the win screen shows it afterwards.
struct LevelWinMessage {
    ThemeType Theme = ThemeType::Default;
    int WinStreak = 0;
    std::shared_ptr<std::vector<RewardInfo>> Rewards;
};
// Once per lost level, after the life is spent.
struct LevelLoseMessage {};

}  // namespace tidewind
