/*
 * Joins the publisher SDK and the ad network in both directions. Load and show requests from the
 * SDK go out through QevSdk, and the network's typed events come back as OnNetworkAd calls whose
 * first argument is false for interstitials and true for rewarded ads. Install only registers a
 * start-up callback; when the SDK runs it, the event handlers are attached first and the network
 * is started after.
 */
#include "sdk/qev/qev_mediation.h"

#include <fmt/format.h>

#include "engine/log/log.h"
#include "platform/adnetwork/ad_network_plugin.h"
#include "sdk/qev/qev_callbacks.h"
#include "sdk/qev/qev_logger.h"
#include "sdk/qev/qev_sdk.h"
#include "sdk/qev/qev_signals.h"

namespace tidewind::qev {
namespace {
platform::PublisherSdk& Sdk() {
    return platform::PublisherSdk::Instance();
}

// The second field is the fixed text "qev" for each ad, so the SDK can tell which network an event
// came from.
platform::NetworkAdInfo ToNetwork(const QevAdInfo& info) {
    return {info.Id, "qev", info.CreativeId, info.Revenue};
}

// Where an event was handled, for the log line that shows it crossing threads.
const char* ThreadName() {
    // The plugin is asked first; the SDK's main-thread check decides only between the other two
    // answers.
    if (platform::AdNetworkPlugin::Instance().IsNativeThread()) return "plugin thread";
    return Sdk().IsMainThread() ? "main thread" : "other thread";
}

void Trace(const char* what, const QevAdInfo& info) {
    engine::Log::Info(fmt::format("[QevMediation] {} {} on the {}", what, info.Id, ThreadName()));
}

QevMediationAdapter& Adapter() {
    static QevMediationAdapter adapter;
    return adapter;
}
// Shared by Attach and Reset. It must fall together with the subscriber lists: lowered alone, the
// next Attach would add each handler twice; left raised after the lists are cleared, no handler
// would be added again.
bool& Attached() {
    static bool attached = false;
    return attached;
}
}  // namespace

void QevMediationAdapter::Load(bool rewarded) {
    if (rewarded)
        QevSdk::LoadRewardedAd();
    else
        QevSdk::LoadInterstitial();
}

void QevMediationAdapter::Show(bool rewarded) {
    if (rewarded)
        QevSdk::ShowRewardedAd();
    else
        QevSdk::ShowInterstitial();
}

void QevMediationAdapter::WaitIdle(int timeoutMs) {
    // Goes straight to the plugin, because the IQevSdk bridge has no wait of its own.
    platform::AdNetworkPlugin::Instance().WaitIdle(timeoutMs);
}

void QevMediationAdapter::Attach() {
    if (!Attached()) {
        Attached() = true;
        using C = QevSdkCallbacks;
        // The ids that Add returns are dropped, so these handlers stay until
        // QevSdkCallbacks::Reset clears the lists.
        C::Interstitial::OnAdLoaded.Add(
            [](const QevAdInfo& i) { Sdk().OnNetworkAdLoaded(false, ToNetwork(i)); }, "OnInterstitialLoaded");
        C::Rewarded::OnAdLoaded.Add(
            [](const QevAdInfo& i) {
                Trace("Rewarded ad loaded", i);
                Sdk().OnNetworkAdLoaded(true, ToNetwork(i));
            },
            "OnRewardedLoaded");
        C::Interstitial::OnAdLoadFailed.Add(
            [](const QevErrorInfo& e) { Sdk().OnNetworkAdLoadFailed(false, e.Code, e.Message); },
            "OnInterstitialFailed");
        C::Rewarded::OnAdLoadFailed.Add(
            [](const QevErrorInfo& e) { Sdk().OnNetworkAdLoadFailed(true, e.Code, e.Message); },
            "OnRewardedFailed");
        C::Interstitial::OnAdDisplayed.Add(
            [](const QevAdInfo& i) { Sdk().OnNetworkAdDisplayed(false, ToNetwork(i)); },
            "OnInterstitialDisplayed");
        C::Rewarded::OnAdDisplayed.Add(
            [](const QevAdInfo& i) { Sdk().OnNetworkAdDisplayed(true, ToNetwork(i)); },
            "OnRewardedDisplayed");
        C::Interstitial::OnAdClicked.Add(
            [](const QevAdInfo& i) { Sdk().OnNetworkAdClicked(false, ToNetwork(i)); },
            "OnInterstitialClicked");
        C::Rewarded::OnAdClicked.Add([](const QevAdInfo& i) { Sdk().OnNetworkAdClicked(true, ToNetwork(i)); },
                                     "OnRewardedClicked");
        // Impressions stay on the plugin's thread: the SDK's hub and the collectors are safe there.
        C::Interstitial::OnAdImpression.Add(
            [](const QevAdInfo& i) { Sdk().OnNetworkAdImpression(false, ToNetwork(i)); },
            "OnInterstitialImpression");
        C::Rewarded::OnAdImpression.Add(
            [](const QevAdInfo& i) {
                Trace("Rewarded ad impression", i);
                Sdk().OnNetworkAdImpression(true, ToNetwork(i));
            },
            "OnRewardedImpression");
        // The interstitial event carries no reward flag, so true is passed in its place; the
        // rewarded handler below passes on the flag it receives.
        C::Interstitial::OnAdHidden.Add(
            [](const QevAdInfo& i) { Sdk().OnNetworkAdHidden(false, true, ToNetwork(i)); },
            "OnInterstitialHidden");
        C::Rewarded::OnAdHidden.Add(
            [](bool rewardUser, const QevAdInfo& i) {
                Trace(rewardUser ? "Rewarded ad hidden with reward" : "Rewarded ad hidden without reward", i);
                Sdk().OnNetworkAdHidden(true, rewardUser, ToNetwork(i));
            },
            "OnRewardedHidden");
    }
    // Runs on repeated calls too. The adapter is a function-local static, so the pointer given to
    // the SDK stays valid until the process ends.
    Sdk().AttachAdNetwork(&Adapter());
}

void AdNetworkStartup::Install() {
    Sdk().SetAdStartup([](bool hasUserConsent, bool isCcpaApplicable) {
        // Must come before SetupSdk, or events raised during the network's start could find no
        // subscriber.
        QevMediationAdapter::Attach();
        QevSdkInitializer::SetupSdk(QevSdkInitializationMode::Standalone, hasUserConsent, isCcpaApplicable,
                                    nullptr);
    });
}

void AdNetworkStartup::Reset() {
    platform::AdNetworkPlugin::Instance().Reset();
    QevSdkCallbacks::Reset();
    QevEventExecutor::Reset();
    QevPublisherSignals::Reset();
    // Follows the plugin's reset, because building the new bridge registers the event callback on
    // the plugin again.
    QevSdk::Reset();
    QevLogger::SetCustomLogger(nullptr);
    QevLogger::SetCurrentLogLevel(LogLevel::Debug);
    Attached() = false;
}

}  // namespace tidewind::qev
