#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "core/views/fresh_on_copy.h"
#include "data/remote/remote_configs.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/di/entry_points.h"
#include "screens/outcome/gold_counters.h"
#include "services/views/game_screens.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {
class AdsModule;
class AnalyticsModule;
class AudioModule;
class EconomyModule;
class GameMachine;
class RemoteConfigModule;
class SheetContainer;
class Shop;
namespace engine {
class IObjectResolver;
class SkeletonGraphic;
}  // namespace engine

// The screen after a won level; its variant does the work.
class WinMonitor : public MonitorBase {
public:
    using ResultArgs = WinResultArgs;

    // Keeps the results and drops from the given list itself, last to first, every reward
    // other than gold, battle-pass keys and collection-bar tokens.
    void SetResults(const ResultArgs& args);
    const ResultArgs& Results() const { return _results; }

private:
    ResultArgs _results;
};

// Where the win screen's Continue leads: home once the next level lies past the offset,
// else straight into the next level.
bool WinContinuesHome(int mainMenuOffset, int level);
// The rewarded multiplier is offered from the 10th won level on.
bool WinOffersMultiplier(int level);
// Doubles the first gold reward only; false when there is none.
bool DoubleFirstGold(std::vector<RewardInfo>& rewards);

// The standard win screen: word art, rewards, the gift box toward the next feature, the
// rewarded multiplier and Continue.
class WinStandartVariant : public MonitorVariantBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnActivated() override;

    // Counts the gold reward's text down to 0 in 0.25 s.
    void ApplyGoldMotion();
    // The activation's reveal has ended and Continue can be tapped.
    bool IsRevealed() const { return _revealed; }
    bool IsContinuing() const { return _continuing; }

private:
    engine::Task<> Activate(engine::CancellationToken token);
    engine::Task<> PlayWordArt(engine::CancellationToken token);
    void FillRewards();
    void OnRewarded();
    void OnContinue();
    engine::Task<> Continue();
    WinMonitor* Screen() const;

    std::shared_ptr<GameMachine> _machine;
    std::shared_ptr<AudioModule> _audioModule;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<SheetContainer> _sheets;
    std::shared_ptr<AdsModule> _adsModule;
    std::shared_ptr<Shop> _shop;
    std::shared_ptr<AnalyticsModule> _analyticsModule;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    engine::Handle<engine::SkeletonGraphic> _wordArt;
    engine::Handle<engine::SkeletonGraphic> _wellDone;
    FreshOnCopy<std::unique_ptr<engine::CancellationTokenSource>> _wordArtCancellation;
    FreshOnCopy<std::unique_ptr<engine::CancellationTokenSource>> _activation;
    StatefulComponent* _goldView = nullptr;
    int _goldAmount = 0;
    FreshOnCopy<GoldCounters> _gold;
    MainMenuOffsetConfig _mainMenuOffsetConfig;
    bool _revealed = false;
    bool _continuing = false;
};

// The short win screen: the level caption, three timed sounds and Next.
class WinFireworkVariant : public MonitorVariantBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;

private:
    engine::Task<> Play();

    std::shared_ptr<GameMachine> _machine;
    std::shared_ptr<AudioModule> _audioModule;
    WinMonitor* _screen = nullptr;
};

}  // namespace tidewind
