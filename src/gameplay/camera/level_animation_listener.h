#pragma once

namespace tidewind {

// A carrier add-on that wants to know when its carrier's drive of the level's entry or exit
// starts and ends.
class ILevelAnimationListener {
public:
    virtual ~ILevelAnimationListener() = default;
    virtual void OnLevelAnimationStart() = 0;
    virtual void OnLevelAnimationComplete() = 0;
};

}  // namespace tidewind
