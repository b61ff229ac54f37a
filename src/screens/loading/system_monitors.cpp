#include "screens/loading/system_monitors.h"

#include <cmath>

#include "data/remote/remote_config_module.h"
#include "engine/async/loop_awaiters.h"
#include "engine/bus/message_bus.h"
#include "engine/di/object_resolver.h"
#include "engine/object/game_object.h"
#include "services/ads/ads_provider.h"
#include "services/assets/asset_module.h"

namespace tidewind {

void AssetLoadingMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _bus = resolver.TryResolve<engine::MessageBus>();
}

void AssetLoadingMonitor::Setup() {
    MonitorBase::Setup();
    if (!_bus) return;
    *_subscriptions += _bus->Subscribe<AssetLoadStartMessage>([this](const AssetLoadStartMessage&) {
        if (_monitors) _monitors->Additive<AssetLoadingMonitor>(&NoTransition::Instance);
    });
    *_subscriptions += _bus->Subscribe<AssetLoadCompleteMessage>([this](const AssetLoadCompleteMessage& m) {
        // A completion message that does not report all assets as loaded leaves the overlay up.
        if (m.AllAssetsLoaded && _monitors) _monitors->Deactivate(this);
    });
}

void AdBreakMonitor::Inject(engine::IObjectResolver& resolver) {
    MonitorBase::Inject(resolver);
    _bus = resolver.TryResolve<engine::MessageBus>();
    _remoteConfig = resolver.TryResolve<RemoteConfigModule>();
}

void AdBreakMonitor::Setup() {
    MonitorBase::Setup();
    // Read once: a value that arrives later counts from the next start.
    if (_remoteConfig) _config = _remoteConfig->GetDataClassNew<InterstitialAdsConfig>();
    if (!_bus) return;
    *_subscriptions += _bus->SubscribeAsync<InterstitialPreShowMessage>(
        [this](const InterstitialPreShowMessage&, engine::CancellationToken token) {
            return OnInterstitialPreShow(token);
        });
}

// The returned task lasts as long as the break, so a publisher that awaits its subscribers is held
// back until the overlay has been told to close.
engine::Task<> AdBreakMonitor::OnInterstitialPreShow(engine::CancellationToken token) {
    if (!_config.ShowAdBreak || !_monitors) co_return;
    engine::Handle<AdBreakMonitor> self(this);
    _monitors->Additive<AdBreakMonitor>(&NoTransition::Instance, false);
    try {
        // Unscaled time keeps the break at its two seconds even when the game's time scale is
        // zero.
        co_await engine::Delay(BreakSeconds, engine::DelayType::UnscaledDeltaTime,
                               engine::PlayerLoopTiming::Update, token);
    } catch (const engine::OperationCanceledException&) {
        // A cancelled break still takes its overlay down: a stuck overlay would
        // cover the game for good.
        if (auto* s = self.Get(); s && s->_monitors) s->_monitors->Deactivate(s);
        // Passed on after the cleanup, so whoever awaits the handler still learns of the
        // cancellation.
        throw;
    }
    if (auto* s = self.Get(); s && s->_monitors) s->_monitors->Deactivate(s);
}

void FakeAdMonitor::Awake() {
    gameObject()->SetActive(false);
    SetButtonListener(ButtonRole::Close, [this] { Finish(false); });
}

void FakeAdMonitor::Show(float time, std::function<void(bool)> watch) {
    gameObject()->SetActive(true);
    _timer = Util::UniTimer(time).SetUnscaled();
    _watch = std::move(watch);
}

void FakeAdMonitor::Tick() {
    MonitorBase::Tick();
    // Without a pending callback there is no countdown to run, which is also the state after
    // Finish.
    if (!gameObject()->activeInHierarchy() || !_watch) return;
    float remaining = std::max(0.0f, _timer.RemainingTime());
    // Rounded up, so 0.4 seconds left still reads 1, and 0 appears only when the time is over.
    SetText(TextRole::Time, std::to_string(static_cast<int>(std::ceil(remaining))));
    // The bar drains as time passes: at a progress of 0.25 the fill is 0.75.
    if (auto* fill = GetImage(ImageRole::Fill)) fill->SetFillAmount(1 - _timer.Progress());
    if (_timer.IsExpired()) Finish(true);
}

void FakeAdMonitor::Finish(bool watched) {
    gameObject()->SetActive(false);
    // The callback leaves the member before it runs. A second Finish then finds nothing to call,
    // and a callback that starts another Show does not have its new callback erased.
    auto watch = std::move(_watch);
    _watch = nullptr;
    if (watch) watch(watched);
}

}  // namespace tidewind
