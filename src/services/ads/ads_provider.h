#pragma once
#include <functional>
#include <string>

#include "core/vocabulary/game_enums.h"
#include "engine/async/task.h"
#include "services/analytics/analytics_types.h"
#include "services/purchasing/purchasing_types.h"

namespace tidewind {

class StatefulComponent;

// The advertisement side of the publisher's SDK. Callbacks come back on the main thread.
class IAdsProvider {
public:
    using Watched = std::function<void(bool)>;
    virtual ~IAdsProvider() = default;
    virtual void EnableNoAds() = 0;
    virtual void DisableNoAds() = 0;
    virtual void WatchRewardedVideo(const std::string& placement, Watched watched) = 0;
    virtual void WatchInterstitial(const std::string& placement, Watched watched) = 0;
    virtual bool CanShowInterstitial() = 0;
    virtual void OnRewardedButtonShown(const std::string& placement) = 0;
};

// Published, and awaited, before an interstitial shows.
struct InterstitialPreShowMessage {
    std::string Placement;
};
// After every rewarded video the provider reported back.
struct RewardedVideoPostShowMessage {
    std::string Placement;
    bool Watched = false;
};

// The live-ops side the ads policy opens its offer through; the live-ops scheduler supplies it.
class ILiveOpsPresenter {
public:
    virtual ~ILiveOpsPresenter() = default;
    // Opens the event's screen in the live-op host; the view once loaded.
    virtual engine::Task<StatefulComponent*> Show(LiveOps liveOps, LiveOpsImpressionTrigger trigger) = 0;
    // The live-ops host screen is up.
    virtual bool IsHostActive() const = 0;
};

}  // namespace tidewind
