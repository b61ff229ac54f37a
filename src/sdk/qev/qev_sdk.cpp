/*
 * Carries calls from the static QevSdk facade through one platform bridge to the native plugin,
 * and hands the plugin's event texts to QevSdkCallbacks. Start-up runs from SetupSdk, which
 * installs the logger, to QevSdk::Initialize, which sends signals, consent and parameters, and
 * ends in the bridge's Initialize. That order matters: the native side is started last, when its
 * settings are already in place. The bridge's started flag makes later starts do nothing until
 * Reset builds a new bridge.
 */
#include "sdk/qev/qev_sdk.h"

#include "engine/prefs/player_prefs.h"
#include "platform/adnetwork/ad_network_plugin.h"
#include "sdk/qev/qev_callbacks.h"
#include "sdk/qev/qev_logger.h"
#include "sdk/qev/qev_signals.h"

namespace tidewind::qev {
namespace {
platform::AdNetworkPlugin& Native() {
    return platform::AdNetworkPlugin::Instance();
}
}  // namespace

// --- bridge ----------------------------------------------------------------------------------

void QevSdkBase::Initialize(QevSdkInitializationMode mode) {
    if (_started) return;
    // Raised before the work, so a start that fails below is logged and not tried again on this
    // bridge.
    _started = true;
    // The stored switches are applied before InitializeSdk, so the native side has them when it
    // starts. They also replace values set earlier through the facade.
    SetTestAdsEnabled(QevPreferences::IsTestAdsEnabled());
    SetDebugModeEnabled(QevPreferences::IsDebugModeEnabled());
    try {
        // In both modes: without the executor no main-thread event would ever run and its
        // queue would only grow.
        QevEventExecutor::InitializeIfNeeded();
        // In WithMediation mode the native SDK is not started from here.
        if (mode == QevSdkInitializationMode::Standalone) InitializeSdk();
    } catch (const std::exception& e) {
        QevLogger::LogError(std::string("QevSdkInitializer initialization failed: ") + e.what());
    }
}

void QevSdkBase::HandleEventBackgroundCallback(const std::string& json) {
    QevSdkCallbacks::ForwardEvent(json);
}

QevSdkAndroid::QevSdkAndroid() {
    // Registered on construction, ahead of any native start, so early events have a receiver. The
    // callback is a static function and holds no pointer to this bridge, so replacing the bridge
    // leaves nothing dangling.
    Native().SetEventCallback(&QevSdkBase::HandleEventBackgroundCallback);
}
void QevSdkAndroid::InitializeSdk() {
    Native().Initialize(static_cast<int>(QevSdkInitializationMode::Standalone));
}
bool QevSdkAndroid::IsInitialized() {
    return Native().IsInitialized();
}
void QevSdkAndroid::SetHasUserConsent(bool value) {
    Native().SetHasUserConsent(value);
}
void QevSdkAndroid::SetDoNotSell(bool value) {
    Native().SetDoNotSell(value);
}
void QevSdkAndroid::SetDebugModeEnabled(bool value) {
    Native().SetDebugModeEnabled(value);
}
void QevSdkAndroid::SetSdkParameter(const std::string& k, const std::string& v) {
    Native().SetSdkParameter(k, v);
}
void QevSdkAndroid::SetPublisherSignal(const std::string& k, const std::string& v) {
    Native().SetPublisherSignal(k, v);
}
void QevSdkAndroid::SetPublisherSignals(const std::string& json) {
    Native().SetPublisherSignals(json);
}
void QevSdkAndroid::SetTestAdsEnabled(bool value) {
    Native().SetTestAdsEnabled(value);
}
std::string QevSdkAndroid::LogSdkDebugInfo() {
    return Native().LogSdkDebugInfo();
}
void QevSdkAndroid::LoadInterstitial() {
    Native().LoadInterstitial();
}
bool QevSdkAndroid::IsInterstitialReady() {
    return Native().IsInterstitialReady();
}
void QevSdkAndroid::ShowInterstitial() {
    Native().ShowInterstitial();
}
void QevSdkAndroid::LoadRewardedAd() {
    Native().LoadRewardedAd();
}
bool QevSdkAndroid::IsRewardedAdReady() {
    return Native().IsRewardedAdReady();
}
void QevSdkAndroid::ShowRewardedAd() {
    Native().ShowRewardedAd();
}

// --- facade ----------------------------------------------------------------------------------

QevSdk::QevSdk() : platformSdk(std::make_unique<QevSdkAndroid>()) {}

// The first facade call of any kind builds the bridge and so registers the event callback.
QevSdk& QevSdk::Instance() {
    static QevSdk sdk;
    return sdk;
}

void QevSdk::Reset() {
    // The new bridge has not been started, so the next Initialize runs in full.
    Instance().platformSdk = std::make_unique<QevSdkAndroid>();
}

void QevSdk::Initialize(QevSdkInitializationMode mode, bool hasUserConsent, bool isCcpaApplicable,
                        const QevParameters* extraParameters) {
    // Builds the publisher signals and sends them through this same facade, so the plugin receives
    // them before it is started.
    QevPublisherSignals::Initialize(hasUserConsent, isCcpaApplicable);
    SetHasUserConsent(hasUserConsent);
    // True only where the rule applies and consent is missing: applicable without consent gives
    // true, while applicable with consent, or not applicable at all, gives false.
    SetDoNotSell(isCcpaApplicable && !hasUserConsent);
    SetSdkParameter("enable_self_attribution_tracking", "true");
    // Null means no extras. They are sent in the caller's order after the built-in parameter, so a
    // repeated key reaches the plugin again with the later value.
    if (extraParameters)
        for (const auto& [key, value] : *extraParameters) SetSdkParameter(key, value);
    Instance().platformSdk->Initialize(mode);
}

bool QevSdk::IsSdkInitialized() {
    return Instance().platformSdk->IsInitialized();
}
void QevSdk::SetHasUserConsent(bool value) {
    Instance().platformSdk->SetHasUserConsent(value);
}
void QevSdk::SetDoNotSell(bool value) {
    Instance().platformSdk->SetDoNotSell(value);
}
void QevSdk::SetTestAdsEnabled(bool value) {
    Instance().platformSdk->SetTestAdsEnabled(value);
}
void QevSdk::SetDebugModeEnabled(bool value) {
    Instance().platformSdk->SetDebugModeEnabled(value);
}
void QevSdk::SetPublisherSignal(const std::string& k, const std::string& v) {
    Instance().platformSdk->SetPublisherSignal(k, v);
}
void QevSdk::SetPublisherSignals(const std::string& json) {
    Instance().platformSdk->SetPublisherSignals(json);
}
void QevSdk::SetSdkParameter(const std::string& k, const std::string& v) {
    Instance().platformSdk->SetSdkParameter(k, v);
}
std::string QevSdk::LogSdkStateSnapshot() {
    return Instance().platformSdk->LogSdkDebugInfo();
}
void QevSdk::LoadInterstitial() {
    Instance().platformSdk->LoadInterstitial();
}
bool QevSdk::IsInterstitialReady() {
    return Instance().platformSdk->IsInterstitialReady();
}
void QevSdk::ShowInterstitial() {
    Instance().platformSdk->ShowInterstitial();
}
void QevSdk::LoadRewardedAd() {
    Instance().platformSdk->LoadRewardedAd();
}
bool QevSdk::IsRewardedAdReady() {
    return Instance().platformSdk->IsRewardedAdReady();
}
void QevSdk::ShowRewardedAd() {
    Instance().platformSdk->ShowRewardedAd();
}

void QevSdkInitializer::SetupSdk(QevSdkInitializationMode mode, bool hasUserConsent, bool isCcpaApplicable,
                                 const QevParameters* extraParameters) {
    // Set first, so that errors logged during the start already go to the publisher SDK's log.
    QevLogger::SetCustomLogger(std::make_shared<QevSdkCustomLogger>());
    QevSdk::Initialize(mode, hasUserConsent, isCcpaApplicable, extraParameters);
}

// --- preferences -----------------------------------------------------------------------------

bool QevPreferences::IsTestAdsEnabled() {
    return engine::PlayerPrefs::GetInt(TestAdsKey, 0) == 1;
}
// Writes the store only. The bridge reads it when it starts, so a running bridge keeps its value
// unless QevSdk::SetTestAdsEnabled is called too.
void QevPreferences::SetTestAdsEnabled(bool value) {
    engine::PlayerPrefs::SetInt(TestAdsKey, value ? 1 : 0);
}
bool QevPreferences::IsDebugModeEnabled() {
    return engine::PlayerPrefs::GetInt(DebugModeKey, 0) == 1;
}
void QevPreferences::SetDebugModeEnabled(bool value) {
    engine::PlayerPrefs::SetInt(DebugModeKey, value ? 1 : 0);
}

}  // namespace tidewind::qev
