/*
 * Passes the game's analytics calls to the provider, if there is one, and turns economy and lives
 * messages into events. Initialize subscribes to the bus, after which gold and life shortages send
 * trigger events by themselves. Those are built by the event classes, which find the module
 * through the root scope and come back in through CustomEvent. StartGame sets the level number
 * that the later game calls reuse. Live-op calls pass a tracking filter first, and purchases also
 * mark the player as a payer.
 */
#include "services/analytics/analytics_module.h"

#include <climits>

#include "core/prefs/prefs.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "services/analytics/analytics_events.h"
#include "services/lives/life_module.h"

namespace tidewind {

// Both lookups may give null: without a provider the forwarding calls do nothing, and without
// sheets the gold threshold is 0.
AnalyticsModule::AnalyticsModule(engine::IObjectResolver& resolver)
    : _resolver(&resolver),
      _provider(resolver.TryResolve<IAnalyticsProvider>()),
      _sheetContainer(resolver.TryResolve<SheetContainer>()) {}

void AnalyticsModule::Initialize() {
    auto bus = _resolver->Resolve<engine::MessageBus>();
    _subscriptions += bus->Subscribe<EconomyAddMessage>([this](const EconomyAddMessage& m) { AddItem(m); });
    _subscriptions += bus->Subscribe<EconomyConsumeMessage>([this](const EconomyConsumeMessage& m) {
        // The spend is forwarded before any trigger, so the provider gets the cause ahead of its
        // effect. Other items stop after this step.
        ConsumeItem(m);
        if (m.Transaction.Item != Item::Gold) return;
        // An absent or unreadable constant leaves 0, so the trigger then needs a negative balance;
        // the spend itself has already been reported.
        int minimum = 0;
        try {
            if (_sheetContainer && _sheetContainer->Constants)
                minimum = _sheetContainer->Constants->GetInt(GameConstant::MinimumProductCost);
        } catch (const std::exception& e) {
            engine::Log::Warning("[AnalyticsModule] MinimumProductCost is unreadable: {}", e.what());
        }
        // Strictly below: with a minimum of 900, a balance of 900 stays quiet and 899 sends the
        // trigger. It repeats with each spend that ends below the minimum.
        if (m.NewAmount < minimum) SendTrigger("ooc_trigger");
    });
    _subscriptions += bus->Subscribe<EconomyConsumeFailMessage>([this](const EconomyConsumeFailMessage& m) {
        // A refused gold spend is a shortage in itself, so the balance is not compared.
        if (m.Transaction.Item == Item::Gold) SendTrigger("ooc_trigger");
    });
    _subscriptions +=
        bus->Subscribe<OutOfLivesMessage>([this](const OutOfLivesMessage&) { SendTrigger("ool_trigger"); });
}

void AnalyticsModule::SendTrigger(const std::string& eventName) {
    // SendEvent resolves the module from the root instead of using this object, so the trigger
    // reaches whichever module is registered there.
    AnalyticsCustomEvent(eventName).AddGameLevel().AddDaysSinceInstall().AddGameCoinBalance().SendEvent();
}

void AnalyticsModule::StartGame(int levelIndex, const AnalyticsData& customData) {
    // Level index 0 is reported as 1, and INT_MAX stays put instead of overflowing. Win, lose,
    // exit and item tracking send this stored number, so StartGame must come before them.
    _currentLevel = levelIndex < INT_MAX ? levelIndex + 1 : INT_MAX;
    if (_provider) _provider->StartGame(_currentLevel, customData);
}
void AnalyticsModule::WinGame(const AnalyticsData& customData) {
    if (_provider) _provider->WinGame(_currentLevel, customData);
}
void AnalyticsModule::LoseGame(const AnalyticsData& customData) {
    if (_provider) _provider->LoseGame(_currentLevel, customData);
}
void AnalyticsModule::ExitGame(const AnalyticsData& customData) {
    if (_provider) _provider->ExitGame(_currentLevel, customData);
}
void AnalyticsModule::CustomEvent(const std::string& eventName, const AnalyticsData& customData) {
    if (_provider) _provider->CustomEvent(eventName, customData);
}
void AnalyticsModule::AddItem(const EconomyAddMessage& message) {
    if (_provider) _provider->AddItem(message);
}
void AnalyticsModule::ConsumeItem(const EconomyConsumeMessage& message) {
    if (_provider) _provider->ConsumeItem(message);
}
void AnalyticsModule::TrackItems(const std::map<Item, PrefInt>& items) {
    if (_provider) _provider->TrackItems(_currentLevel, items);
}
void AnalyticsModule::StartPurchase(const AnalyticsPurchaseEvent& purchase) {
    if (_provider) _provider->StartPurchase(purchase);
}
void AnalyticsModule::CompletePurchase(const AnalyticsPurchaseEvent& purchase) {
    // Set even with no provider, because the interstitial rules read this pref too: payers see no
    // interstitials unless the config allows it.
    Prefs::PayerUser.Set(true);
    if (_provider) _provider->CompletePurchase(purchase);
}
void AnalyticsModule::FailPurchase(const AnalyticsPurchaseEvent& purchase) {
    if (_provider) _provider->FailPurchase(purchase);
}
void AnalyticsModule::UseBooster(BoosterType type) {
    if (_provider) _provider->UseBooster(type);
}
void AnalyticsModule::UseEgp(const AnalyticsEgpArgs& args) {
    if (_provider) _provider->UseEgp(args);
}
void AnalyticsModule::SetGameInteractable() {
    if (_provider) _provider->SetGameInteractable();
}
void AnalyticsModule::PauseGame() {
    if (_provider) _provider->PauseGame();
}
void AnalyticsModule::ResumeGame() {
    if (_provider) _provider->ResumeGame();
}
void AnalyticsModule::ShowPrivacy() {
    if (_provider) _provider->ShowPrivacy();
}
bool AnalyticsModule::GetDebuggerAuthorization() {
    // No provider means no authorization.
    return _provider && _provider->GetDebuggerAuthorization();
}

void AnalyticsModule::LiveOpsEventJoined(LiveOps liveOps) {
    // HasTracking decides per live-op whether anything is sent. The other live-op calls below make
    // the same test, so a new one needs it as well.
    if (_provider && Extensions::HasTracking(liveOps)) _provider->LiveOpsEventJoined(liveOps);
}
void AnalyticsModule::LiveOpsImpressions(LiveOps liveOps, LiveOpsImpressionTrigger trigger) {
    if (_provider && Extensions::HasTracking(liveOps)) _provider->LiveOpsImpressions(liveOps, trigger);
}
void AnalyticsModule::LiveOpsMilestoneCompleted(LiveOps liveOps, const LiveOpsMilestoneArgs& args) {
    if (_provider && Extensions::HasTracking(liveOps)) _provider->LiveOpsMilestoneCompleted(liveOps, args);
}
void AnalyticsModule::LiveOpsEventCompleted(LiveOps liveOps, const LiveOpsEventCompletedArgs& args) {
    if (_provider && Extensions::HasTracking(liveOps)) _provider->LiveOpsEventCompleted(liveOps, args);
}
void AnalyticsModule::LiveOpsPurchase(LiveOps liveOps, const std::string& placement) {
    if (_provider && Extensions::HasTracking(liveOps)) _provider->LiveOpsPurchase(liveOps, placement);
}
void AnalyticsModule::LiveOpsItemTransaction(LiveOps liveOps, const LiveOpsItemTransactionArgs& args) {
    if (_provider && Extensions::HasTracking(liveOps)) _provider->LiveOpsItemTransaction(liveOps, args);
}

// The result says whether the popup was opened, not what the player answered; that comes later
// through rated, which is not called when this returns false.
bool AnalyticsModule::TryToShowAppRater(std::function<void(bool)> rated) {
    if (Prefs::RateUsCompleted.Value()) return false;
    int level = Prefs::Level.Value();
    // Stored levels 15 and 25 pass, then multiples of 50 such as 50 and 100, while 75 does not.
    // Negatives are ruled out first because -50 % 50 is also 0.
    if (level < 0 || (level != 15 && level != 25 && level % 50 != 0)) return false;
    // The screens register the popup; before they exist there is nothing to open.
    auto popup = _resolver->TryResolve<IRateUsPopup>();
    if (!popup) {
        engine::Log::Warning("[AnalyticsModule] No rate-us popup to show");
        return false;
    }
    // The callback takes its own shared pointer, so the provider stays alive until the popup is
    // finished with it.
    auto provider = _provider;
    popup->Show(
        [rated = std::move(rated)](bool answer) {
            if (rated) rated(answer);
            // Just a positive answer ends the asking; after a refusal the popup can return at the
            // next matching level. The caller's callback runs before the pref changes.
            if (answer) Prefs::RateUsCompleted.Set(true);
        },
        [provider] {
            if (provider) provider->TryToShowAppRater();
        });
    return true;
}

}  // namespace tidewind
