/*
 * Runs a purchase from the request to the store's confirmation. StartPurchase remembers the
 * request and calls the provider; the delivery comes back as a bus message to OnFulfillPurchase,
 * which lets product listeners or the handler grant it and counts the spending. ConfirmOnceSaved
 * tells the store only after the preferences are flushed, and Tick retries the ids still waiting
 * in _unconfirmed. A completion message ends the request held in _request. Initialize has to run
 * first, since it finds the provider and handler and makes the subscriptions.
 */
#include "services/purchasing/purchasing_module.h"

#include <cmath>

#include "core/prefs/prefs.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/prefs/player_prefs.h"
#include "services/analytics/analytics_module.h"
#include "services/localization/localization.h"
#include "services/purchasing/fulfill_purchase_handler.h"

namespace tidewind {

PurchasingModule::PurchasingModule(engine::IObjectResolver& resolver)
    : _resolver(&resolver),
      _purchaseCompletePub(resolver.Resolve<engine::MessageBus>()->GetPublisher<PurchaseCompleteMessage>()),
      _purchaseRevealPub(resolver.Resolve<engine::MessageBus>()->GetPublisher<PurchaseRevealMessage>()) {}

void PurchasingModule::Initialize() {
    // Provider and handler are optional, so their later uses check for null.
    _provider = _resolver->TryResolve<IPurchasingProvider>();
    _handler = _resolver->TryResolve<FulfillPurchaseHandler>();
    auto bus = _resolver->Resolve<engine::MessageBus>();
    // Subscribed before the pending purchases are asked for below, so a delivery published during
    // that call is heard.
    _fulfillPurchaseSub = bus->Subscribe<FulfillPurchaseMessage>(
        [this](const FulfillPurchaseMessage& message) { OnFulfillPurchase(message.Args); });
    _purchaseCompleteSub = bus->Subscribe<PurchaseCompleteMessage>(
        [this](const PurchaseCompleteMessage& message) { OnPurchaseComplete(message); });
    // What the last run paid for and never granted is granted now, before any screen shows.
    if (_provider) _provider->DeliverPendingPurchases();
}

PurchasingModule::ListenerId PurchasingModule::AddPurchaseListener(const std::string& productId,
                                                                  PurchaseListener callback) {
    // Ids count up across all products and are not reused, so an old id cannot remove a newer
    // listener.
    ListenerId id = _nextListenerId++;
    _productPurchaseListeners[productId].emplace_back(id, std::move(callback));
    return id;
}

void PurchasingModule::RemovePurchaseListener(const std::string& productId, ListenerId id) {
    auto it = _productPurchaseListeners.find(productId);
    if (it == _productPurchaseListeners.end()) return;
    std::erase_if(it->second, [id](const auto& entry) { return entry.first == id; });
}

ProductMetadata PurchasingModule::GetProductMetadata(const std::string& productId) const {
    if (!_provider) return {};
    auto metadata = _provider->GetProductMetadata(productId);
    // every price the screens show says why a tap buys nothing now
    if (!CanBuy()) metadata.LocalizedPriceString = Localization::Get(CannotSaveKey);
    // Only the price text is replaced; currency and numeric prices stay as the store gave them,
    // for the reports.
    return metadata;
}

bool PurchasingModule::CanBuy() {
    return engine::PlayerPrefs::Store().CanSave();
}

void PurchasingModule::Tick() {
    // A failed flush keeps the whole list for the next tick. With nothing waiting, no flush is
    // tried.
    if (_unconfirmed.empty() || !engine::PlayerPrefs::Store().Flush()) return;
    // The list is taken out first, so an id added while the loop confirms goes into the member and
    // not into the vector being walked.
    auto saved = std::move(_unconfirmed);
    _unconfirmed.clear();
    for (auto& tx : saved) {
        engine::Log::Info("[PurchasingModule] {} is saved now; confirmed to the store", tx);
        if (_provider) _provider->ConfirmPurchase(tx);
    }
}

void PurchasingModule::ConfirmOnceSaved(const std::string& transactionId) {
    if (!_provider || transactionId.empty()) return;
    // Confirming before the save could lose a purchase: the store would stop delivering it while
    // the grant was not yet on file.
    if (engine::PlayerPrefs::Store().Flush()) {
        _provider->ConfirmPurchase(transactionId);
        return;
    }
    // on its way to the file (the writer thread commits within milliseconds) is no warning; a file
    // that refuses the commit is
    auto level = engine::PlayerPrefs::Store().CanSave() ? engine::LogLevel::Info : engine::LogLevel::Warning;
    engine::Log::Write(level, fmt::format("[PurchasingModule] {} is granted but not saved yet; the store keeps it "
                                          "until it is",
                                          transactionId));
    _unconfirmed.push_back(transactionId);
}

bool PurchasingModule::IsPurchaseInProgress() const {
    return _request.has_value() || (_provider && _provider->IsPurchaseInProgress());
}

AnalyticsPurchaseEvent PurchasingModule::Report(const std::string& productId, const std::string& type,
                                                const std::string& placement) const {
    auto metadata = GetProductMetadata(productId);
    PurchaseRequest request{productId, type, placement, metadata.Currency, metadata.UsdPrice,
                            metadata.LocalizedPrice};
    return AnalyticsPurchaseEvent::CreateFrom(request);
}

void PurchasingModule::StartPurchase(const std::string& productId, const std::string& productType,
                                     const std::string& placement) {
    // This refusal publishes nothing. A Failed message would reach OnPurchaseComplete, which would
    // report the running purchase as failed and clear its request.
    if (IsPurchaseInProgress()) {
        engine::Log::Warning("[PurchasingModule] {} asked for while another purchase is in progress; ignored",
                             productId);
        return;
    }
    if (!_provider) {
        engine::Log::Warning("[PurchasingModule] No store: {} cannot be bought", productId);
        // No request is set yet, so this failure reaches the listeners without a failed-purchase
        // report to analytics.
        _purchaseCompletePub.Publish({PurchaseResult::Failed, "PurchasingUnavailable"});
        return;
    }
    if (!CanBuy()) {
        // a payment now would be granted for this run only
        engine::Log::Warning("[PurchasingModule] Progress cannot be saved: {} is not bought now", productId);
        _purchaseCompletePub.Publish({PurchaseResult::Failed, "ProgressNotSaved"});
        return;
    }
    auto metadata = GetProductMetadata(productId);
    // Set before the provider is called, so an answer that arrives within the call already finds
    // the request.
    _request = PurchaseRequest{productId, productType, placement, metadata.Currency, metadata.UsdPrice,
                               metadata.LocalizedPrice};
    if (auto analytics = _resolver->TryResolve<AnalyticsModule>())
        analytics->StartPurchase(AnalyticsPurchaseEvent::CreateFrom(*_request));
    _provider->StartPurchase(productId, productType, placement);
}

void PurchasingModule::OnFulfillPurchase(const FulfillPurchaseArgs& args) {
    const auto& tx = args.TransactionId;
    // A repeated delivery skips listeners, grant and spending, and only tries the confirmation
    // again.
    if (_handler && !tx.empty() && _handler->IsFulfilled(tx)) {
        // The store asks again until it hears the purchase was granted; the grant was counted
        // in the same commit.
        engine::Log::Info("[PurchasingModule] {} ({}) delivered again; granted before", args.ProductId, tx);
        ConfirmOnceSaved(tx);
        return;
    }
    {
        // The grant, its ledger entry and the spending reach the file together: a kill leaves
        // all of them or none, and none is delivered again.
        engine::PreferenceBatch batch;
        bool listened = false;
        if (auto it = _productPurchaseListeners.find(args.ProductId); it != _productPurchaseListeners.end()) {
            // A listener may remove itself (its screen closes) while the chain runs.
            auto chain = it->second;
            for (auto& [id, callback] : chain) {
                listened = true;
                if (callback) callback(args);
            }
        }
        // With a transaction id the ledger decides, so a listener that ran without recording a
        // grant leaves the work to the handler. Without an id there is no ledger entry to ask, and
        // having a listener counts as granted: an empty id with one listener skips the handler.
        bool granted = tx.empty() ? listened : _handler && _handler->IsFulfilled(tx);
        if (!granted && _handler) {
            engine::Log::Info("[PurchasingModule] {} granted by the purchase layer at {}", args.ProductId,
                              args.Placement.empty() ? "store" : args.Placement);
            _purchaseRevealPub.Publish({args});
            _handler->HandlePurchase(args, args.Placement.empty() ? "store" : args.Placement);
        }
        CountSpending(args);
    }
    // Stands outside the block so that the batch has ended before the flush that must save it.
    ConfirmOnceSaved(tx);
}

void PurchasingModule::CountSpending(const FulfillPurchaseArgs& args) {
    auto metadata = GetProductMetadata(args.ProductId);
    // A NaN, infinite or negative price adds 0 to the total, yet the purchase still raises the
    // count by one.
    float usd = std::isfinite(metadata.UsdPrice) && metadata.UsdPrice > 0 ? metadata.UsdPrice : 0.0f;
    Prefs::TotalPurchaseSpending.Set(Prefs::TotalPurchaseSpending.Value() + usd);
    Prefs::TotalPurchaseCount.Set(Prefs::TotalPurchaseCount.Plus(1));
    if (auto analytics = _resolver->TryResolve<AnalyticsModule>()) {
        // The type is known only while the matching request is open. A purchase left over from an
        // earlier run reports an empty type, as does one whose completion message came before its
        // delivery.
        std::string type = _request && _request->ProductId == args.ProductId ? _request->Type : std::string{};
        analytics->CompletePurchase(Report(args.ProductId, type, args.Placement));
    }
}

void PurchasingModule::OnPurchaseComplete(const PurchaseCompleteMessage& message) {
    // Only a request that reached the provider is reported as failed; other results skip the
    // report.
    if (message.Result == PurchaseResult::Failed && _request) {
        if (auto analytics = _resolver->TryResolve<AnalyticsModule>()) {
            auto report = AnalyticsPurchaseEvent::CreateFrom(*_request);
            report.Reason = message.Reason;
            analytics->FailPurchase(report);
        }
    }
    // Each result ends the request, otherwise IsPurchaseInProgress would block the next purchase.
    _request.reset();
}

}  // namespace tidewind
