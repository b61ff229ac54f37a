/*
 * Declares the policy layer between game code and the ads provider: callers name a placement and
 * pass callbacks, and the module decides whether the provider is asked. For an interstitial,
 * watched tells whether the ad was seen and completed tells when the game may go on, which can be
 * later.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core/bootstrap/installer_base.h"
#include "data/remote/remote_configs.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/di/container_builder.h"
#include "services/ads/ads_provider.h"

namespace tidewind {

class DataFlags;

// When the game shows advertisements, and the no-ads state.
class AdsModule : public ModuleBase, public engine::IInitializable {
public:
    using Interfaces = engine::TypeList<engine::IInitializable>;
    using Watched = std::function<void(bool)>;
    using Completed = std::function<void()>;
    using Clock = std::function<engine::DateTimeOffset()>;

    // Compared in whole cents, so a total of exactly 7.99 qualifies.
    static constexpr float RequiredNoAdsSpending = 7.99f;
    // The data-containers flag that keeps spending from granting no-ads.
    static constexpr const char* ShopFlag = "ombrix_shop";

    explicit AdsModule(engine::IObjectResolver& resolver);

    void Initialize() override;

    void EnableNoAds();
    void DisableNoAds();
    // `watched` always runs once: false when there is no provider.
    void WatchRewardedVideo(const std::string& placement, Watched watched);
    // Either callback may be empty. On a refusal both run at once, watched first with false.
    void WatchInterstitial(const std::string& placement, Watched watched = {}, Completed completed = {});
    bool CanShowInterstitial();
    void OnRewardedButtonShown(const std::string& placement);
    bool AreInterstitialConditionsMet(const std::string& placement) const;
    bool AreNoAdsOfferConditionsMet() const;

    const InterstitialAdsConfig& Config() const { return _interstitialAdsConfig; }
    // Replaces the time source for the since-install check, the one place that reads it; an empty
    // function must not be passed.
    void SetClock(Clock clock) { _clock = std::move(clock); }

private:
    void CheckSpending();
    engine::Task<> ShowInterstitial(std::string placement, Watched watched, Completed completed);
    engine::Task<> CompleteInterstitial(bool watched, Completed completed);

    engine::IObjectResolver* _resolver;
    std::shared_ptr<IAdsProvider> _provider;
    // Absent outside a full start-up: no flags declared.
    std::shared_ptr<DataFlags> _dataFlags;
    engine::AsyncPublisher<InterstitialPreShowMessage> _interstitialPreShowPub;
    engine::Publisher<RewardedVideoPostShowMessage> _rewardedVideoPostShowPub;
    // Its handler captures this module, so the subscription belongs to it.
    engine::Subscription _purchaseCompleteSub;
    // Holds default values until Initialize fetches the real ones.
    InterstitialAdsConfig _interstitialAdsConfig;
    Clock _clock;
};

}  // namespace tidewind
