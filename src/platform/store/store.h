#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidewind::platform {

// One product as the store defines it; payouts name their item in the store's own text.
struct StoreProduct {
    std::string Id;
    std::string Type;  // Consumable, NonConsumable
    std::string Title;
    double Price = 0;  // in the catalogue's currency
    std::vector<std::pair<std::string, double>> Payouts;
};

// A purchase the store has taken on. `Payload` is the buyer's own text, handed back with it.
struct StorePurchase {
    std::string TransactionId;
    std::string ProductId;
    std::string Payload;
};

enum class StoreOutcome { Completed, Failed, Cancelled };

// The phone's store as it behaves on this machine: products and prices from a catalogue file,
// purchases that end after a simulated time with the chosen outcome. A purchase is kept in the
// device's preference store from the request until the game confirms it was granted, so one that
// was under way or completed when the game closed is handed over at the next start. Main thread.
class Store {
public:
    struct Settings {
        StoreOutcome Outcome = StoreOutcome::Completed;
        float DelaySeconds = 1.5f;  // unscaled game time the store's payment sheet is up
    };
    struct Listener {
        std::function<void(const StorePurchase&)> Completed;
        std::function<void(const StorePurchase&, const std::string& reason)> Failed;
    };
    // The catalogue shipped with the game.
    static constexpr const char* CatalogueResource = "Store/Catalogue";
    static constexpr const char* PendingKey = "store_pending_purchases";
    static constexpr const char* TransactionCounterKey = "store_transaction_counter";

    static Store& Instance();

    // {"Currency": "USD", "Products": [{"Id", "Type", "Title", "Price", "Payouts": [{"Item", "Quantity"}]}]}.
    // A broken catalogue logs one line and leaves the store without products.
    bool LoadCatalogue(const std::string& jsonText);
    bool LoadShippedCatalogue();
    bool IsAvailable() const { return _available; }
    const std::vector<StoreProduct>& Products() const { return _products; }
    const StoreProduct* FindProduct(const std::string& id) const;
    const std::string& Currency() const { return _currency; }
    std::string FormatPrice(double price) const;

    Settings& Purchases() { return _settings; }
    // "completed", "failed" or "cancelled" (any case).
    static std::optional<StoreOutcome> ParseOutcome(const std::string& text);

    void SetListener(Listener listener) { _listener = std::move(listener); }
    // Starts the payment; false (and the failure told) when another one is under way or the product
    // is unknown.
    bool Buy(const std::string& productId, const std::string& payload);
    bool IsPurchasing() const { return _purchasing; }
    // Settles what the last run left: a payment still under way ends with the chosen outcome; then
    // every completed purchase not confirmed yet goes to the listener, oldest first.
    void DeliverPending();
    void Confirm(const std::string& transactionId);
    // Bought and confirmed before: a one-time product's owned state.
    bool IsOwned(const std::string& productId) const;

    struct Record {
        StorePurchase Purchase;
        bool Completed = false;
    };
    std::vector<Record> PendingRecords() const;

    // Back to a fresh process; for tests.
    void Reset();

private:
    Store() = default;
    void WriteRecords(const std::vector<Record>& records) const;
    void Finish(const StorePurchase& purchase, int generation);
    void Settle(std::vector<Record>& records, Record& record, std::vector<StorePurchase>& failed,
                StoreOutcome outcome) const;
    void Tell(const StorePurchase& purchase, bool completed, const std::string& reason);

    std::vector<StoreProduct> _products;
    std::string _currency = "USD";
    bool _available = false;
    Settings _settings;
    Listener _listener;
    bool _purchasing = false;
    int _generation = 0;
};

}  // namespace tidewind::platform
