#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tidewind::qev {

enum class QevSdkInitializationMode : int { WithMediation = 0, Standalone = 1 };

struct QevVersion {
    static constexpr const char* PluginVersion = "1.1.0";
    static constexpr const char* AndroidVersion = "4.25.2.1";
    static constexpr const char* iOSSdkVersion = "3.13.3";
    static constexpr const char* iOSMaxAdapterVersion = "3.13.3.1.0";
    static constexpr const char* iOSIronSourceAdapterVersion = "4.2.3.13.3";
};

// Extra start-up parameters, in the caller's order.
using QevParameters = std::vector<std::pair<std::string, std::string>>;

// The platform bridge toward the native plugin.
class IQevSdk {
public:
    virtual ~IQevSdk() = default;
    virtual void Initialize(QevSdkInitializationMode mode) = 0;
    virtual bool IsInitialized() = 0;
    virtual void SetHasUserConsent(bool value) = 0;
    virtual void SetDoNotSell(bool value) = 0;
    virtual void SetDebugModeEnabled(bool value) = 0;
    virtual void SetSdkParameter(const std::string& key, const std::string& value) = 0;
    virtual void SetPublisherSignal(const std::string& key, const std::string& value) = 0;
    virtual void SetPublisherSignals(const std::string& json) = 0;
    virtual void SetTestAdsEnabled(bool value) = 0;
    virtual std::string LogSdkDebugInfo() = 0;
    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void ShowInterstitial() = 0;
    virtual void LoadRewardedAd() = 0;
    virtual bool IsRewardedAdReady() = 0;
    virtual void ShowRewardedAd() = 0;
};

// The bridge's start-up; the platform class starts the native side.
class QevSdkBase : public IQevSdk {
public:
    // Once per process: applies the stored debugger switches, creates the main-thread executor and,
    // standalone, starts the native SDK.
    void Initialize(QevSdkInitializationMode mode) override;
    // The native plugin's background event callback.
    static void HandleEventBackgroundCallback(const std::string& json);

protected:
    virtual void InitializeSdk() = 0;
    bool _started = false;
};

// The bridge over this machine's native plugin.
class QevSdkAndroid : public QevSdkBase {
public:
    QevSdkAndroid();
    bool IsInitialized() override;
    void SetHasUserConsent(bool value) override;
    void SetDoNotSell(bool value) override;
    void SetDebugModeEnabled(bool value) override;
    void SetSdkParameter(const std::string& key, const std::string& value) override;
    void SetPublisherSignal(const std::string& key, const std::string& value) override;
    void SetPublisherSignals(const std::string& json) override;
    void SetTestAdsEnabled(bool value) override;
    std::string LogSdkDebugInfo() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override;
    void ShowInterstitial() override;
    void LoadRewardedAd() override;
    bool IsRewardedAdReady() override;
    void ShowRewardedAd() override;

protected:
    void InitializeSdk() override;
};

// The ad network's facade.
class QevSdk {
public:
    static constexpr const char* PluginVersion = QevVersion::PluginVersion;
    static QevSdk& Instance();
    std::unique_ptr<IQevSdk> platformSdk;

    static void Initialize(QevSdkInitializationMode mode, bool hasUserConsent, bool isCcpaApplicable,
                           const QevParameters* extraParameters);
    static bool IsSdkInitialized();
    static void SetHasUserConsent(bool value);
    static void SetDoNotSell(bool value);
    static void SetTestAdsEnabled(bool value);
    static void SetDebugModeEnabled(bool value);
    static void SetPublisherSignal(const std::string& key, const std::string& value);
    static void SetPublisherSignals(const std::string& json);
    static void SetSdkParameter(const std::string& key, const std::string& value);
    static std::string LogSdkStateSnapshot();
    static void LoadInterstitial();
    static bool IsInterstitialReady();
    static void ShowInterstitial();
    static void LoadRewardedAd();
    static bool IsRewardedAdReady();
    static void ShowRewardedAd();

    // A fresh bridge; for tests.
    static void Reset();

private:
    QevSdk();
};

// The one start of the ad network: its log into the publisher SDK's, then the facade's start-up.
class QevSdkInitializer {
public:
    static void SetupSdk(QevSdkInitializationMode mode, bool hasUserConsent, bool isCcpaApplicable,
                         const QevParameters* extraParameters);
};

// The debugger's two switches, in the preference store (1 is on; anything else, or none, off).
class QevPreferences {
public:
    static constexpr const char* TestAdsKey = "qev_test_ads_enabled";
    static constexpr const char* DebugModeKey = "qev_debug_mode_enabled";
    static bool IsTestAdsEnabled();
    static void SetTestAdsEnabled(bool value);
    static bool IsDebugModeEnabled();
    static void SetDebugModeEnabled(bool value);
};

}  // namespace tidewind::qev
