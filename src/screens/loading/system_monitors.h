#pragma once
#include <functional>
#include <memory>

#include "core/util/uni_timer.h"
#include "core/views/fresh_on_copy.h"
#include "data/remote/remote_configs.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"
#include "engine/bus/subscription.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

class RemoteConfigModule;

// The loading overlay, on top while addressable assets load.
class AssetLoadingMonitor : public MonitorBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;

private:
    std::shared_ptr<engine::MessageBus> _bus;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
};

// A short break shown before an interstitial when remote configuration asks for it.
class AdBreakMonitor : public MonitorBase {
public:
    static constexpr float BreakSeconds = 2;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    const InterstitialAdsConfig& Config() const { return _config; }

private:
    engine::Task<> OnInterstitialPreShow(engine::CancellationToken token);

    std::shared_ptr<engine::MessageBus> _bus;
    std::shared_ptr<RemoteConfigModule> _remoteConfig;
    InterstitialAdsConfig _config;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
};

// A substitute rewarded video for when no advertisement service is present: a
// countdown with a close button. It switches its own object.
class FakeAdMonitor : public MonitorBase {
public:
    void Show(float time, std::function<void(bool)> watch);
    void Tick() override;

protected:
    void Awake() override;

private:
    void Finish(bool watched);

    Util::UniTimer _timer;
    std::function<void(bool)> _watch;
};

}  // namespace tidewind
