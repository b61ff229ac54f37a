#pragma once
#include <functional>
#include <string>
#include <vector>

namespace tidewind::platform {

// Stand-in for the publisher SDK's advertisements on this machine. An ad "plays" for a short
// time of unscaled game time and ends with the configured result, so every path of the game's
// ads policy can be reached.
class LocalAds {
public:
    using Watched = std::function<void(bool)>;

    struct Settings {
        float DurationSeconds = 1.0f;
        bool RewardedResult = true;      // what a finished rewarded video reports
        bool InterstitialResult = true;  // what a finished interstitial reports
        bool InterstitialReady = true;
    };
    static Settings& Config();

    // The callback runs once, on the main thread, after the simulated show; at once with false
    // while another ad is showing (or, for interstitials, while no-ads is on).
    static void ShowRewardedVideo(const std::string& placement, Watched watched);
    static void ShowInterstitial(const std::string& placement, Watched watched);
    static bool InterstitialCanBeShown();
    static bool IsShowing();

    static void SetNoAds(bool noAds);
    static bool IsNoAds();
    static void OnRewardedVideoButtonShown(const std::string& placement);
    static const std::vector<std::string>& ShownButtons();

    // Back to a fresh run; for tests.
    static void Reset();
};

}  // namespace tidewind::platform
