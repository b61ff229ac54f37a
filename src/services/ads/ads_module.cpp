/*
 * Decides whether an interstitial may show, runs it from pre-show message to closing callback, and
 * keeps the no-ads state in the prefs and the provider in step. A request passes the config and
 * prefs checks, then the awaited pre-show, then the provider, whose answer moves the watched count
 * and may open the no-ads offer. Rewarded videos skip those checks and go straight to the
 * provider. Initialize has to run first, since it fetches the config and subscribes to purchases.
 * Without a provider the callbacks still run, with false.
 */
#include "services/ads/ads_module.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/data_containers/data.h"
#include "core/prefs/pref.h"
#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "data/remote/remote_config_module.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "services/economy/placements.h"

namespace tidewind {
namespace {
// Money compared in whole cents: 7.99 as a float is not 7.99.
long long Cents(double amount) {
    // NaN or an infinity would have no meaningful integer, so it counts as no money.
    if (!std::isfinite(amount)) return 0;
    // The clamp keeps the product within long long. As a float 7.99 is about 7.9899998, which
    // gives 798.99998 and rounds to 799, the same as the double 7.99.
    return std::llround(std::clamp(amount, -1e15, 1e15) * 100.0);
}

// The config module comes first, the raw provider second, and a default-built config last, so the
// caller gets a usable config even in a bare container.
InterstitialAdsConfig FetchConfig(engine::IObjectResolver& resolver) {
    if (auto module = resolver.TryResolve<RemoteConfigModule>())
        return module->GetDataClassNew<InterstitialAdsConfig>();
    if (auto provider = resolver.TryResolve<IRemoteConfigProvider>())
        return provider->GetDataClassNew<InterstitialAdsConfig>();
    return {};
}
}  // namespace

// The provider and the flags may be null and are tested at each use; the message bus is required,
// because both publishers are taken from it here.
AdsModule::AdsModule(engine::IObjectResolver& resolver)
    : _resolver(&resolver),
      _provider(resolver.TryResolve<IAdsProvider>()),
      _dataFlags(resolver.TryResolve<DataFlags>()),
      _interstitialPreShowPub(
          resolver.Resolve<engine::MessageBus>()->GetAsyncPublisher<InterstitialPreShowMessage>()),
      _rewardedVideoPostShowPub(
          resolver.Resolve<engine::MessageBus>()->GetPublisher<RewardedVideoPostShowMessage>()),
      _clock([] { return TimeProvider::UtcNow(); }) {}

void AdsModule::Initialize() {
    _interstitialAdsConfig = FetchConfig(*_resolver);
    _purchaseCompleteSub = _resolver->Resolve<engine::MessageBus>()->Subscribe<PurchaseCompleteMessage>(
        [this](const PurchaseCompleteMessage&) { CheckSpending(); });
    // The provider forgets between runs; a bought no-ads must hold after a restart.
    if (Prefs::NoAds.Value() && _provider) _provider->EnableNoAds();
    // Catches spending stored before this run. When no-ads was already on, the check inside stops
    // a second call to the provider.
    CheckSpending();
}

void AdsModule::CheckSpending() {
    if (_dataFlags && _dataFlags->Contains(ShopFlag)) return;
    // With 7.98 spent, 798 is below 799 and nothing happens; 7.99 grants no-ads. The NoAds test
    // keeps later purchases from granting it again.
    if (Cents(Prefs::TotalPurchaseSpending.Value()) >= Cents(RequiredNoAdsSpending) && !Prefs::NoAds.Value())
        EnableNoAds();
}

void AdsModule::EnableNoAds() {
    Prefs::NoAds.Set(true);
    if (_provider) _provider->EnableNoAds();
}

void AdsModule::DisableNoAds() {
    Prefs::NoAds.Set(false);
    if (_provider) _provider->DisableNoAds();
}

void AdsModule::WatchRewardedVideo(const std::string& placement, Watched watched) {
    if (!_provider) {
        // Nobody would ever answer: the caller must not be left waiting.
        engine::Log::Warning("[AdsModule] No ads provider for rewarded video at {}", placement);
        if (watched) watched(false);
        return;
    }
    // A copy of the publisher goes into the callback, which therefore does not need this module
    // when the answer arrives.
    auto pub = _rewardedVideoPostShowPub;
    // A provider that answers twice (a late close after the reward) must not pay twice.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared by pointer because std::function may copy the lambda, and the copies must
    // agree on whether an answer has come.
    _provider->WatchRewardedVideo(placement, [placement, pub, answered, watched = std::move(watched)](bool result) {
        if (*answered) {
            engine::Log::Warning("[AdsModule] A second answer for the rewarded video at {} is ignored", placement);
            return;
        }
        *answered = true;
        // The caller hears first, then the bus. The message goes out for false results too, but
        // not when the provider is absent.
        if (watched) watched(result);
        pub.Publish({placement, result});
    });
}

bool AdsModule::CanShowInterstitial() {
    return _provider && _provider->CanShowInterstitial();
}

void AdsModule::OnRewardedButtonShown(const std::string& placement) {
    if (_provider) _provider->OnRewardedButtonShown(placement);
}

// NoAds is not read here; that state reaches the provider through EnableNoAds. The tests run from
// the general ones to the placement's own switch.
bool AdsModule::AreInterstitialConditionsMet(const std::string& placement) const {
    const auto& config = _interstitialAdsConfig;
    if (Prefs::PayerUser.Value() && !config.ShowForPayerUser) return false;
    // Levels are stored from zero: with a start level of 10, a stored 9 is the first to pass.
    // Widening before the addition keeps INT_MAX from overflowing.
    if (static_cast<long long>(Prefs::Level.Value()) + 1 < config.StartLevelToShowAds) return false;
    auto sinceInstall = _clock() - Prefs::InstallTimestamp.Value();
    if (sinceInstall.TotalSeconds() < config.AdStartDelaySinceInstall) return false;
    if (placement == Placements::LevelWinContinue) return config.ShowOnLevelWinContinue;
    if (placement == Placements::LevelLoseContinue) {
        // The current level's loss count, the key the level record keeps it under.
        PrefInt loseCount(fmt::format("level_{}_lose_count", Prefs::Level.Value()), 0);
        // A stored count of 0 or 1 still allows the ad; from 2 on, a player stuck on the level is
        // spared it.
        return config.ShowOnLevelLoseContinue && loseCount.Value() <= 1;
    }
    if (placement == Placements::LevelExit) return config.ShowOnLevelExit;
    // A placement without a switch of its own needs just the general tests above.
    return true;
}

bool AdsModule::AreNoAdsOfferConditionsMet() const {
    const auto& counts = _interstitialAdsConfig.NoAdsOfferAfterInterstitialCounts;
    // An exact match, not a threshold: with counts 3 and 10, the offer is due at 3 and at 10 but
    // not at 4. An empty list turns it off.
    return std::find(counts.begin(), counts.end(), Prefs::WatchedInterstitialCount.Value()) != counts.end();
}

void AdsModule::WatchInterstitial(const std::string& placement, Watched watched, Completed completed) {
    if (AreInterstitialConditionsMet(placement) && CanShowInterstitial()) {
        ShowInterstitial(placement, std::move(watched), std::move(completed)).Forget();
        return;
    }
    // A refused request answers before this call returns, so callers must be ready for both
    // callbacks to run synchronously.
    if (watched) watched(false);
    if (completed) completed();
}

// The strings and callbacks are taken by value because they must live in the coroutine's frame
// past the first suspension.
engine::Task<> AdsModule::ShowInterstitial(std::string placement, Watched watched, Completed completed) {
    bool preShown = true;
    // Named, not a temporary inside co_await: g++ 12 destroys such temporaries twice.
    InterstitialPreShowMessage message{placement};
    auto preShow = _interstitialPreShowPub.PublishAsync(message);
    try {
        co_await preShow;
    } catch (const std::exception& e) {
        // A failed pre-show cancels the ad but not the caller's flow: both callbacks still run
        // below.
        engine::Log::Warning("[AdsModule] Interstitial pre-show at {} failed: {}", placement, e.what());
        preShown = false;
    }
    if (!preShown || !_provider) {
        if (watched) watched(false);
        if (completed) completed();
        co_return;
    }
    // The callback uses this module, so the module must live until the provider answers. The
    // lambda is mutable so that completed can be moved out of it.
    _provider->WatchInterstitial(placement, [this, watched = std::move(watched),
                                             completed = std::move(completed)](bool result) mutable {
        if (watched) watched(result);
        CompleteInterstitial(result, std::move(completed)).Forget();
    });
}

engine::Task<> AdsModule::CompleteInterstitial(bool watched, Completed completed) {
    if (watched) {
        int count = Prefs::WatchedInterstitialCount.Value();
        // The count stops at INT_MAX instead of overflowing. It is stored before the offer check,
        // so with 3 in the list the third watched ad itself brings the offer.
        Prefs::WatchedInterstitialCount.Set(count < INT_MAX ? count + 1 : count);
        if (AreNoAdsOfferConditionsMet()) {
            // Looked up at the moment of use, so a presenter registered after this module was
            // built is found; with none, the flow just finishes.
            if (auto presenter = _resolver->TryResolve<ILiveOpsPresenter>()) {
                // the offer's view is not awaited; the host closing is
                presenter->Show(LiveOps::NoAdsOffer, LiveOpsImpressionTrigger::Automatic).Forget();
                auto hostClosed = engine::WaitUntil([presenter] { return !presenter->IsHostActive(); });
                // Holds back completed until the host screen is down, so that the caller does not
                // carry on beneath the offer.
                co_await hostClosed;
            }
        }
    }
    if (completed) completed();
}

}  // namespace tidewind
