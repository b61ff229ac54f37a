#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/remote/remote_configs.h"
#include "sdk/facade/pivora_records.h"

// The publisher's SDK as the game sees it: the static facade `Pivora` and the few internal classes
// that the SDK integration calls. Nothing else of the SDK is used.
namespace tidewind::pivora {

class Pivora {
public:
    // Targets of a custom event.
    enum class AnalyticsProvider : int {
        OmbrixAnalytics = 0,
        GameAnalytics = 1,
        FirebaseAnalytics = 2,
        Adjust = 3
    };
    using InitCallback = std::function<void(const PivoraInitCallbackResult&)>;
    using Watched = std::function<void(bool)>;

    // The callback runs once the SDK has finished initialising (at once when it already has).
    // The id unsubscribes it.
    static int SubscribeOnInitFinishedEvent(InitCallback callback);
    static void UnSubscribeOnInitFinishedEvent(int id);

    static std::vector<std::string> GetPlayerCohortNames();
    // The remote item of class T, or a newly constructed T when the SDK holds none.
    template <class T>
    static T GetItemOrDefault();

    static void OnGameStarted(const GameStartedParameters& parameters);
    static void OnGameFinished(const GameFinishedParameters& parameters);
    static void OnGamePauseButtonClicked(bool paused);
    static void OnItemTransaction(const ItemTransactionParameters& parameters);
    // A null target list names no explicit targets.
    static void TrackCustomEventWithContext(const std::string& eventName, const Properties& context,
                                            const std::string* type,
                                            const std::vector<AnalyticsProvider>* providers);

    static void ShowInterstitial(Watched callback, bool ignoreConditions,
                                 const std::string& interstitialType);
    static bool InterstitialCanBeShown();
    static void ShowRewardedVideo(Watched callback, const std::string& rewardedType);
    static void OnRewardedVideoButtonShown(const std::string& rewardedType);
    static void ShowGDPRSettings(std::function<void()> closed = {});
    static void OnGameInteractable();
    // Advertisements off for this player (no-ads) and back on.
    static void DisableAds();
    static void EnableAds();

    // Where the crash reporter marks the level in play: "started:N" or "finished:N".
    static const std::string& CrashReporterLevelState();
};

// The remote-configuration client.
class DialoraManager {
public:
    static const platform::PublisherSdk::RemoteItems& GetItemsJson();
    static std::optional<std::string> FindItem(const std::string& name);
    static bool GetDebuggerAuthorization();
};

template <class T>
T Pivora::GetItemOrDefault() {
    T record;
    if (auto text = DialoraManager::FindItem(RemoteConfigName<T>::Value)) FromRemoteJson(*text, record);
    return record;
}

// The analytics hub; its events are raised on the thread the SDK raises them on.
class AnalyticsManager {
public:
    using Event = platform::SdkEvent;
    using EventArgs = platform::SdkEventArgs;
    using Handler = std::function<void(const EventArgs&)>;
    static int Subscribe(Event event, Handler handler);
    static void Unsubscribe(int id);
    static platform::SdkAttribution GetAttributionData();
};

// Persisted analytics facts (created on first use).
class AnalyticsStorageHelper {
public:
    static AnalyticsStorageHelper& Instance();
    // Round-trip text of the first launch, empty when unknown.
    std::string FirstLaunchDate() const;
    int AppLaunchCount() const;
    int GameCount() const;
    int InterstitialShowCount() const;
    int RewardedVideoShowCount() const;
};

class AnalyticsSessionManager {
public:
    static AnalyticsSessionManager& Instance();
    platform::SdkSession& SessionInfo();
};

class AnalyticsUserIdHelper {
public:
    static std::string GetUserId();
};

struct AnalyticsSettingsData {
    std::string StoreId;
};
class AnalyticsSettings {
public:
    // Cached; when the asset is missing, logs "Please refresh the Pivora Settings." and gives none.
    static const AnalyticsSettingsData* Load();
    static void SetAsset(std::optional<AnalyticsSettingsData> asset);
};

struct OmbrixConfig {
    static constexpr const char* Version = "7.14.2";
};

class OmbrixLog {
public:
    static void LogDebug(const std::string& module, const std::string& tag, const std::string& message);
};

// Work an SDK event must do on the main thread.
class MainThreadExecutor {
public:
    static void Execute(std::function<void()> action);
};

struct PlatformUtils {
    static bool IsIos() { return false; }
};

// Partners listed by the SDK's privacy screen.
enum class PrivacyPartnerKind : int {
    AdNetworkMaxAds = 0,
    Analytics = 1,
    AdNetworkIronSource = 2,
    AdNetwork = 3
};
struct VerveMaxAdsPrivacy {
    static constexpr const char* Name = "Verve";
    static constexpr const char* PolicyUrl = "https://privacy.example.invalid/verve";
    static constexpr PrivacyPartnerKind Kind = PrivacyPartnerKind::AdNetworkMaxAds;
};

struct AdjustOdmUtilities {
    // No on-device-measurement framework on this build.
    static const char* GetOdmFrameworkVersion() { return nullptr; }
};

// Back to a fresh process; for tests.
void ResetFacade();

}  // namespace tidewind::pivora
