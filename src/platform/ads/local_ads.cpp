/*
 * Plays pretend ads: a show waits for the configured time and then reports the configured result
 * to its callback. One show runs at a time, and a request during it is answered with false at
 * once. The state is one shared object without a lock, so calls belong on one thread.
 */
#include "platform/ads/local_ads.h"

#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"

namespace tidewind::platform {
namespace {
struct State {
    LocalAds::Settings settings;
    bool showing = false;
    bool noAds = false;
    std::vector<std::string> buttons;
    int generation = 0;  // a Reset orphans the shows in flight
};
State& S() {
    static State s;
    return s;
}

engine::Task<> Play(std::string kind, std::string placement, bool result, LocalAds::Watched watched) {
    int generation = S().generation;
    S().showing = true;
    engine::Log::Info("[LocalAds] {} at {} started", kind, placement);
    co_await engine::Delay(S().settings.DurationSeconds, engine::DelayType::UnscaledDeltaTime);
    // A reset during the wait drops the callback and leaves showing alone, since by then it may
    // belong to a newer show.
    if (generation != S().generation) co_return;
    // Cleared before the callback so that the callback can start the next ad.
    S().showing = false;
    engine::Log::Info("[LocalAds] {} at {} ended: {}", kind, placement, result ? "watched" : "not watched");
    if (watched) watched(result);
}
}  // namespace

LocalAds::Settings& LocalAds::Config() {
    return S().settings;
}

void LocalAds::ShowRewardedVideo(const std::string& placement, Watched watched) {
    if (S().showing) {
        if (watched) watched(false);
        return;
    }
    Play("Rewarded video", placement, S().settings.RewardedResult, std::move(watched)).Forget();
}

void LocalAds::ShowInterstitial(const std::string& placement, Watched watched) {
    // The no-ads setting stops interstitials only; rewarded videos still play.
    if (S().showing || !InterstitialCanBeShown()) {
        if (watched) watched(false);
        return;
    }
    Play("Interstitial", placement, S().settings.InterstitialResult, std::move(watched)).Forget();
}

bool LocalAds::InterstitialCanBeShown() {
    return S().settings.InterstitialReady && !S().noAds && !S().showing;
}
bool LocalAds::IsShowing() {
    return S().showing;
}
void LocalAds::SetNoAds(bool noAds) {
    S().noAds = noAds;
}
bool LocalAds::IsNoAds() {
    return S().noAds;
}
void LocalAds::OnRewardedVideoButtonShown(const std::string& placement) {
    S().buttons.push_back(placement);
}
const std::vector<std::string>& LocalAds::ShownButtons() {
    return S().buttons;
}

void LocalAds::Reset() {
    // A fresh State would start at generation 0 again, so the raised number is carried over.
    int generation = S().generation + 1;
    S() = State{};
    S().generation = generation;
}

}  // namespace tidewind::platform
