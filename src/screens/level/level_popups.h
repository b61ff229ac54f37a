#pragma once
// The popups a level shares: the pause screen, the level-exit confirmation, the lives refill
// and the row of hearts.
#include <functional>
#include <memory>
#include <vector>

#include "services/economy/economy_types.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

class AdsModule;
class AnalyticsModule;
class EconomyModule;
class GameMachine;
class HapticModule;
class LevelExitMonitor;
class LifeModule;
class RefillLivesMonitor;
class RemoteConfigModule;
class SceneModule;
class SettingsModule;
class SheetContainer;
class ToggleElement;

// Leaving a level is reported with what was left of it.
void ReportLevelExit(const std::shared_ptr<SceneModule>& sceneModule,
                     const std::shared_ptr<AnalyticsModule>& analyticsModule);

// The pause screen: sound, music, haptics and colour-blind switches, support, home, restart.
class SettingsPopupMonitor : public MonitorBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;

    void Home();
    void Restart();

private:
    // Leaves the level at once when lives are not at stake, else asks first, in the exit
    // popup's state `ask` (MainMenu for home, Playing for a restart).
    void Leave(StateRole ask, std::function<void()> direct, std::function<void()> confirmed);
    void RestartCheck();
    void Close();

    std::shared_ptr<SettingsModule> _settingsModule;
    std::shared_ptr<GameMachine> _machine;
    std::shared_ptr<LifeModule> _lifeModule;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    std::shared_ptr<SceneModule> _sceneModule;
    ToggleElement* _sound = nullptr;
    ToggleElement* _music = nullptr;
    ToggleElement* _haptic = nullptr;
    ToggleElement* _colorBlind = nullptr;
};

// Leaving costs a life: confirming spends it, resets the streak and may show an interstitial.
class LevelExitMonitor : public MonitorBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;

    void SetConfirmCallback(std::function<void()> onConfirm) { _onConfirm = std::move(onConfirm); }
    void UpdateContinueResultView();

private:
    void Confirm();

    std::shared_ptr<GameMachine> _machine;
    std::shared_ptr<LifeModule> _lifeModule;
    std::shared_ptr<AdsModule> _adsModule;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    std::shared_ptr<SceneModule> _sceneModule;
    std::function<void()> _onConfirm;
};

// Refills lives: free once when configured, for gold, or one life for a rewarded video.
class RefillLivesMonitor : public MonitorBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void Render() override;

    void SetRefillCallback(std::function<void()> callback) { _refillCallback = std::move(callback); }
    void SetCloseCallback(std::function<void()> callback) { _closeCallback = std::move(callback); }
    // Shows the popup on top with the opener's actions; false (logged) when the game has none.
    static bool Offer(Monitors* monitors, std::function<void()> refill, std::function<void()> close);
    // The offer shown: Free or Gold.
    static StateRole OfferState(bool firstRefillFree, bool lifeAvailable, bool freeRefillUsed);

private:
    void Free();
    void Gold();
    void WatchRewarded();
    void CloseClicked();
    void Refilled();

    std::shared_ptr<LifeModule> _lifeModule;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<HapticModule> _hapticModule;
    std::shared_ptr<AdsModule> _adsModule;
    std::shared_ptr<SheetContainer> _sheets;
    std::shared_ptr<RemoteConfigModule> _remoteConfig;
    std::function<void()> _refillCallback;
    std::function<void()> _closeCallback;
    bool _firstRefillFree = false;
    EconomyTransaction _refillTransaction;
};

// A row of hearts: lost ones dimmed, the ones about to be spent pulsing.
class HeartContainer : public ElementBase {
public:
    static constexpr float DimAlpha = 0.1f;
    static constexpr float PulseSpeed = 1.5f;

    void RefreshHeartDisplay(int current, int max, int spending);
    const std::vector<engine::Handle<engine::Image>>& Pulsing() const { return _pulsing; }
    // The pulse's blend toward the dimmed colour at unscaled time t: a triangle wave of 0..1.
    static float PulseBlend(float unscaledTime);

protected:
    void Update() override;

private:
    std::vector<engine::Handle<engine::Image>> _pulsing;
};

}  // namespace tidewind
