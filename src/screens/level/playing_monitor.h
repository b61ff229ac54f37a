#pragma once
// The level HUD: level number, gold, booster bar, pause, the hard-level banner, the
// hold-to-speed hint and the continue-or-give-up panel after a full conveyor.
#include <memory>
#include <optional>
#include <string>

#include "core/views/fresh_on_copy.h"
#include "data/remote/remote_configs.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"
#include "engine/tween/tween.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

class AdsModule;
class AnalyticsModule;
class BoosterContainer;
class ConveyorSpeedSystem;
class EconomyModule;
class GameMachine;
class HapticModule;
class RemoteConfigModule;
class SceneModule;
class SheetContainer;
enum class ThemeType : int;
namespace engine {
class CanvasGroup;
}

class PlayingMonitor : public MonitorBase {
public:
    static constexpr float HintFadeSeconds = 0.25f;
    static constexpr float VignetteAlpha = 0.5f;
    static constexpr float VignettePulseAlpha = 0.2f;
    static constexpr float VignettePulseSeconds = 0.5f;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnActivated() override;
    void OnDeactivated() override;

    // True: the caller goes on to the revive or lose screen; false: the player continued.
    engine::Task<bool> StartGiveUpFlow();
    // The booster bar, for the reward fly-in and the tests.
    BoosterContainer* Boosters() const { return _boosterContainer; }
    StatefulComponent* GiveUpPanel() const { return _giveUpPanel; }
    bool IsHoldHintShown() const { return _isHoldTutorialActive; }
    bool IsHolding() const { return _isHolding; }

    // Whether the hold hint should show for `level` (0-based) given the level of the last hold.
    static bool HoldHintWanted(int level, int lastHoldLevel, bool held, bool lastCarrier);
    // The banner a level theme plays: HardLevel, SuperHardLevel, or none.
    static std::optional<InnerComponentRole> BannerFor(ThemeType theme);
    // The 0-based level a debug input names, within the levels that exist; none for other text.
    static std::optional<int> DebugLevelIndex(const std::string& text, int levelCount);
    // The time scale after `current` on the debug panel's button.
    static float NextTimeScale(float current);

private:
    engine::Task<> PlayThemeBanner();
    engine::Task<> PlayBanner(StatefulComponent* banner);
    void UpdateHold();
    void FadeHint(bool show);
    void StartVignettePulse(float from, float to);
    void ResetHold();
    void RefreshGiveUpPanel();
    void GiveUp();
    void ContinueAfterFullConveyor();
    void WatchGiveUpRewarded();
    void EndGiveUp(bool result);
    void ShowGoldBalance();
    void BindDebugPanel();
    void RefreshDebugTexts();
    template <class T>
    std::shared_ptr<T> FromScene() const;

    std::shared_ptr<GameMachine> _machine;
    std::shared_ptr<SheetContainer> _sheets;
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfig;
    std::shared_ptr<HapticModule> _hapticModule;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<AdsModule> _adsModule;
    std::shared_ptr<engine::MessageBus> _bus;

    CapacityConfig _capacityConfig;
    CoinConfig _coinConfig;
    RewardedAdsConfig _rewardedAdsConfig;
    PaceConfig _paceConfig;
    EGPConfig _egpConfig;

    BoosterContainer* _boosterContainer = nullptr;
    StatefulComponent* _giveUpPanel = nullptr;
    StatefulComponent* _debugPanel = nullptr;
    engine::Handle<engine::CanvasGroup> _holdHint;
    engine::Handle<engine::Graphic> _vignette;

    const void* _sceneContainer = nullptr;
    const void* _bannerScene = nullptr;
    std::shared_ptr<ConveyorSpeedSystem> _conveyorSpeedSystem;

    bool _isHolding = false;
    bool _isHoldTutorialActive = false;
    int _lastHoldLevel = 0;
    FreshOnCopy<engine::MotionGroup> _vignetteMotions;
    FreshOnCopy<engine::MotionGroup> _hintMotions;

    std::shared_ptr<engine::TaskCompletionSource<bool>> _giveUp;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
};

}  // namespace tidewind
