/*
 * Connects the platform store to the message bus and to the purchase layer. Initialize installs a
 * listener that turns each successful purchase into a fulfil message followed by a completion
 * message, and each failed one into a completion message with the reason. Metadata queries combine
 * the screens' payouts with the store's catalogue entry. The remaining calls pass straight to the
 * store, which holds the purchase state; this class keeps only its resolver and two publishers.
 */
#include "sdk/providers/store_purchase_provider.h"

#include "core/items/item.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "platform/store/store.h"
#include "ui/assets/screen_data_assets.h"

namespace tidewind {
namespace {
// The store names items in its own text; any case of an item's name is that item.
std::vector<FulfillPayout> PayoutsOf(const platform::StoreProduct& product) {
    std::vector<FulfillPayout> payouts;
    for (auto& [name, quantity] : product.Payouts) {
        auto item = engine::EnumFromName<Item>(name, true);
        if (!item) {
            engine::Log::Warning("[StorePurchaseProvider] {} pays out \"{}\", which is no item; skipped",
                                 product.Id, name);
            // Only this entry is dropped; the product's other payouts are still delivered.
            continue;
        }
        payouts.push_back({*item, quantity});
    }
    return payouts;
}
}  // namespace

StorePurchaseProvider::StorePurchaseProvider(engine::IObjectResolver& resolver)
    : _resolver(&resolver),
      _fulfillPub(resolver.Resolve<engine::MessageBus>()->GetPublisher<FulfillPurchaseMessage>()),
      _completePub(resolver.Resolve<engine::MessageBus>()->GetPublisher<PurchaseCompleteMessage>()) {}

StorePurchaseProvider::~StorePurchaseProvider() {
    // The store is reached through a global instance, so the callbacks are taken back here instead
    // of staying installed after the provider is gone.
    platform::Store::Instance().SetListener({});
}

void StorePurchaseProvider::Initialize() {
    auto& store = platform::Store::Instance();
    // A store that is already available keeps the catalogue it has.
    if (!store.IsAvailable()) store.LoadShippedCatalogue();
    // The callbacks capture copies of the publishers rather than this object, so they do not
    // depend on its members.
    auto fulfill = _fulfillPub;
    auto complete = _completePub;
    store.SetListener({
        [fulfill, complete](const platform::StorePurchase& purchase) {
            FulfillPurchaseArgs args;
            args.ProductId = purchase.ProductId;
            args.TransactionId = purchase.TransactionId;
            args.Placement = purchase.Payload;
            // A purchase whose product is not in the catalogue is still published, with an empty
            // payout list.
            if (auto* product = platform::Store::Instance().FindProduct(purchase.ProductId))
                args.FulfillPayouts = PayoutsOf(*product);
            fulfill.Publish({args});
            complete.Publish({PurchaseResult::Completed, ""});
        },
        [complete](const platform::StorePurchase& purchase, const std::string& reason) {
            engine::Log::Info("[StorePurchaseProvider] Purchase of {} failed: {}", purchase.ProductId, reason);
            complete.Publish({PurchaseResult::Failed, reason});
        },
    });
}

ProductMetadata StorePurchaseProvider::GetProductMetadata(const std::string& productId) {
    ProductMetadata metadata;
    auto& store = platform::Store::Instance();
    const auto* product = store.FindProduct(productId);
    // This comes before the product check so that an id unknown to the store can still show its
    // payouts. When the screens' payouts are registered they win, and the catalogue's are not
    // consulted.
    if (auto payouts = _resolver->TryResolve<Payouts>())
        metadata.Payouts = payouts->Get(productId);
    else if (product)
        metadata.Payouts = PayoutsOf(*product);
    if (!product) return metadata;
    // No conversion takes place: a price of 4.99 in EUR gives a UsdPrice of 0 and a LocalizedPrice
    // of 4.99.
    metadata.UsdPrice = store.Currency() == "USD" ? static_cast<float>(product->Price) : 0.0f;
    metadata.LocalizedTitle = product->Title;
    metadata.Currency = store.Currency();
    metadata.LocalizedPrice = product->Price;
    metadata.LocalizedPriceString = store.FormatPrice(product->Price);
    metadata.Purchased = store.IsOwned(productId);
    return metadata;
}

void StorePurchaseProvider::StartPurchase(const std::string& productId, const std::string&,
                                          const std::string& placement) {
    // The product type is ignored. The success callback reads the placement back from the
    // purchase's payload.
    platform::Store::Instance().Buy(productId, placement);
}

bool StorePurchaseProvider::IsPurchaseInProgress() const {
    return platform::Store::Instance().IsPurchasing();
}

void StorePurchaseProvider::DeliverPendingPurchases() {
    platform::Store::Instance().DeliverPending();
}

void StorePurchaseProvider::ConfirmPurchase(const std::string& transactionId) {
    platform::Store::Instance().Confirm(transactionId);
}

void RegisterStorePurchaseProvider(engine::ContainerBuilder& builder) {
    builder.Register<StorePurchaseProvider>(engine::Lifetime::Singleton).AsSelf().AsImplementedInterfaces();
}

}  // namespace tidewind
