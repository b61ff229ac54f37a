/*
 * Simulates a store on this machine: a JSON catalogue supplies the products, and Buy writes a
 * pending record to the preferences, waits out a delay and lets Finish settle the record with the
 * configured outcome. A completed record stays until Confirm removes it, while a failed or
 * cancelled one is dropped when it is settled. DeliverPending applies the same settling to records
 * found in the preferences at start. Both paths write the records back before they tell the
 * listener, which is free to call into the store again from its callback.
 */
#include "platform/store/store.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/async/loop_awaiters.h"
#include "engine/async/task.h"
#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/prefs/player_prefs.h"
#include "engine/resources/resources.h"
#include "platform/store/payment_sheet.h"

namespace tidewind::platform {
using engine::Log;

namespace {
constexpr const char* OwnedKey = "store_owned_products";
constexpr size_t MaxCatalogueBytes = 1u << 20;

// Meant for outcomes other than Completed, which would come out as a declined payment here.
const char* ReasonOf(StoreOutcome outcome) {
    return outcome == StoreOutcome::Cancelled ? "UserCancelled" : "PaymentDeclined";
}

std::vector<std::string> ReadTextList(const char* key) {
    std::vector<std::string> out;
    // With exceptions turned off, broken text parses to a discarded value; that is not an array,
    // so the list comes back empty.
    auto json = nlohmann::json::parse(engine::PlayerPrefs::GetString(key, "[]"), nullptr, false);
    if (!json.is_array()) return out;
    for (auto& v : json)
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

engine::Task<> AfterDelay(float seconds, std::function<void()> action) {
    co_await engine::Delay(seconds, engine::DelayType::UnscaledDeltaTime);
    action();
}
}  // namespace

Store& Store::Instance() {
    static Store store;
    return store;
}

bool Store::LoadCatalogue(const std::string& jsonText) {
    // Emptied before the checks, so a failed load leaves no products of the previous catalogue
    // behind. Pointers handed out by FindProduct do not survive a load.
    _products.clear();
    _available = false;
    if (jsonText.size() > MaxCatalogueBytes) {
        Log::Error("[Store] The catalogue is larger than {} bytes; the store has no products", MaxCatalogueBytes);
        return false;
    }
    auto json = nlohmann::json::parse(jsonText, nullptr, false);
    if (!json.is_object() || !json.contains("Products") || !json["Products"].is_array()) {
        Log::Error("[Store] The catalogue is not a product list; the store has no products");
        return false;
    }
    // The type is tested first because value() with a text default throws when the key holds
    // something else, such as a number. A missing or non-text currency becomes USD.
    _currency = json.value("Currency", nlohmann::json("USD")).is_string() ? json.value("Currency", "USD") : "USD";
    for (auto& p : json["Products"]) {
        if (!p.is_object() || !p.contains("Id") || !p["Id"].is_string()) {
            Log::Warning("[Store] A catalogue product without an id is skipped");
            continue;
        }
        StoreProduct product;
        product.Id = p["Id"].get<std::string>();
        if (p.contains("Type") && p["Type"].is_string()) product.Type = p["Type"].get<std::string>();
        // Covers both a missing type and an empty one. The type matters in Confirm, which records
        // ownership for NonConsumable products alone.
        if (product.Type.empty()) product.Type = "Consumable";
        if (p.contains("Title") && p["Title"].is_string()) product.Title = p["Title"].get<std::string>();
        if (p.contains("Price") && p["Price"].is_number()) product.Price = p["Price"].get<double>();
        // A price of -3 is replaced by 0 with a warning; a missing or non-numeric price keeps the
        // default 0 and passes silently.
        if (!std::isfinite(product.Price) || product.Price < 0) {
            Log::Warning("[Store] {} has no valid price; 0 used", product.Id);
            product.Price = 0;
        }
        if (p.contains("Payouts") && p["Payouts"].is_array())
            for (auto& payout : p["Payouts"]) {
                // An entry without an item name is skipped, but one without a numeric quantity is
                // kept with quantity 0.
                if (!payout.is_object() || !payout.contains("Item") || !payout["Item"].is_string()) continue;
                double quantity = payout.contains("Quantity") && payout["Quantity"].is_number()
                                      ? payout["Quantity"].get<double>()
                                      : 0;
                product.Payouts.emplace_back(payout["Item"].get<std::string>(), quantity);
            }
        _products.push_back(std::move(product));
    }
    _available = true;
    return true;
}

bool Store::LoadShippedCatalogue() {
    auto text = engine::Resources::LoadText(CatalogueResource);
    if (!text) {
        Log::Error("[Store] No catalogue at {}; the store has no products", CatalogueResource);
        _products.clear();
        _available = false;
        return false;
    }
    return LoadCatalogue(*text);
}

const StoreProduct* Store::FindProduct(const std::string& id) const {
    // When two catalogue entries share an id, the earlier one is found. The pointer refers into
    // _products and is valid until that list changes.
    for (auto& p : _products)
        if (p.Id == id) return &p;
    return nullptr;
}

// A price of 4.5 gives "$4.50" for USD, "4.50 €" for EUR and "4.50 GBP" for a currency without a
// form of its own.
std::string Store::FormatPrice(double price) const {
    if (_currency == "USD") return fmt::format("${:.2f}", price);
    if (_currency == "EUR") return fmt::format("{:.2f} \u20ac", price);
    return fmt::format("{:.2f} {}", price, _currency);
}

std::optional<StoreOutcome> Store::ParseOutcome(const std::string& text) {
    std::string t = text;
    // The character is taken as unsigned because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
    if (t == "completed" || t == "complete") return StoreOutcome::Completed;
    if (t == "failed" || t == "fail") return StoreOutcome::Failed;
    if (t == "cancelled" || t == "canceled" || t == "cancel") return StoreOutcome::Cancelled;
    return std::nullopt;
}

std::vector<Store::Record> Store::PendingRecords() const {
    std::vector<Record> records;
    auto json = nlohmann::json::parse(engine::PlayerPrefs::GetString(PendingKey, "[]"), nullptr, false);
    if (!json.is_array()) {
        Log::Warning("[Store] The pending purchases are unreadable; none kept");
        return records;
    }
    for (auto& r : json) {
        // Entries without both ids as text are skipped. Empty text still passes, which is why
        // DeliverPending looks for empty transaction ids itself.
        if (!r.is_object() || !r.contains("TransactionId") || !r["TransactionId"].is_string() ||
            !r.contains("ProductId") || !r["ProductId"].is_string())
            continue;
        Record record;
        record.Purchase.TransactionId = r["TransactionId"].get<std::string>();
        record.Purchase.ProductId = r["ProductId"].get<std::string>();
        if (r.contains("Payload") && r["Payload"].is_string()) record.Purchase.Payload = r["Payload"].get<std::string>();
        // A missing or non-boolean flag reads as not completed, so such a record is settled again
        // rather than granted outright.
        record.Completed = r.contains("Completed") && r["Completed"].is_boolean() && r["Completed"].get<bool>();
        records.push_back(std::move(record));
    }
    return records;
}

void Store::WriteRecords(const std::vector<Record>& records) const {
    // Starts as an array so that no records are written as "[]"; a default json value would be
    // written as "null", which PendingRecords reports as unreadable.
    auto json = nlohmann::json::array();
    for (auto& r : records)
        json.push_back({{"TransactionId", r.Purchase.TransactionId},
                        {"ProductId", r.Purchase.ProductId},
                        {"Payload", r.Purchase.Payload},
                        {"Completed", r.Completed}});
    engine::PlayerPrefs::SetString(PendingKey, json.dump());
}

// Refusals come first, then the record is stored, and the delay starts last. Each refusal also
// tells the listener before returning false.
bool Store::Buy(const std::string& productId, const std::string& payload) {
    // The transaction id stays empty until the counter is drawn, so the first two refusals reach
    // the listener without one.
    StorePurchase purchase{{}, productId, payload};
    if (_purchasing) {
        Log::Warning("[Store] {} asked for while another payment is under way", productId);
        // The sheet is left alone here because it belongs to the payment already under way.
        Tell(purchase, false, "ExistingPurchasePending");
        return false;
    }
    const StoreProduct* product = _available ? FindProduct(productId) : nullptr;
    if (!product) {
        Log::Warning("[Store] {} is not a product of the store", productId);
        PaymentSheet::ShowOutcome(StoreOutcome::Failed);
        Tell(purchase, false, _available ? "ProductUnavailable" : "PurchasingUnavailable");
        return false;
    }
    int counter = engine::PlayerPrefs::GetInt(TransactionCounterKey, 0) + 1;
    engine::PlayerPrefs::SetInt(TransactionCounterKey, counter);
    // A stored counter of 41 becomes 42 and gives "T000042". The counter is saved before the
    // payment starts and is not turned back on a refusal, so an abandoned number is not used
    // again.
    purchase.TransactionId = fmt::format("T{:06}", counter);
    // Kept before the payment starts: closing the game now must not lose it.
    auto records = PendingRecords();
    auto kept = records;
    records.push_back({purchase, false});
    WriteRecords(records);
    if (!engine::PlayerPrefs::Store().CanSave()) {
        // a record that cannot be kept could not be handed over after a restart
        WriteRecords(kept);
        Log::Warning("[Store] {} cannot be kept on this device now; no payment taken", productId);
        Tell(purchase, false, "PurchasingUnavailable");
        return false;
    }
    _purchasing = true;
    Log::Info("[Store] Payment for {} started ({})", productId, purchase.TransactionId);
    PaymentSheet::Show(product->Title, FormatPrice(product->Price));
    int generation = _generation;
    // The purchase is captured by value, since the caller's texts and the product pointer may be
    // gone when the delay ends. The delay length is fixed now, but the outcome is read in Finish,
    // so changing it meanwhile affects this payment.
    AfterDelay(_settings.DelaySeconds, [this, purchase, generation] { Finish(purchase, generation); }).Forget();
    return true;
}

void Store::Finish(const StorePurchase& purchase, int generation) {
    // Reset raised the number while the delay ran, so this payment belongs to a state that has
    // been discarded.
    if (generation != _generation) return;
    // Cleared before the listener is told, so a callback can start the next purchase.
    _purchasing = false;
    auto records = PendingRecords();
    auto it = std::find_if(records.begin(), records.end(),
                           [&](const Record& r) { return r.Purchase.TransactionId == purchase.TransactionId; });
    // The record can be gone already, for example when Confirm removed it during the delay. The
    // sheet then ends as failed and the listener is not called.
    if (it == records.end()) {
        PaymentSheet::ShowOutcome(StoreOutcome::Failed);
        return;
    }
    std::vector<StorePurchase> failed;
    Settle(records, *it, failed, _settings.Outcome);
    // Has to come before Tell: a listener that confirms at once removes the record from the
    // preferences, and writing this local list afterwards would bring it back.
    WriteRecords(records);
    // Settle adds to the list only when the outcome is not Completed, so an empty list means the
    // payment went through.
    bool completed = failed.empty();
    PaymentSheet::ShowOutcome(completed ? StoreOutcome::Completed : _settings.Outcome);
    Log::Info("[Store] Payment for {} ({}) {}", purchase.ProductId, purchase.TransactionId,
              completed ? "completed" : _settings.Outcome == StoreOutcome::Cancelled ? "cancelled" : "failed");
    Tell(purchase, completed, completed ? std::string{} : ReasonOf(_settings.Outcome));
}

// A completed payment stays (until confirmed); a failed one is dropped.
void Store::Settle(std::vector<Record>& records, Record& record, std::vector<StorePurchase>& failed,
                   StoreOutcome outcome) const {
    if (outcome == StoreOutcome::Completed) {
        record.Completed = true;
        return;
    }
    failed.push_back(record.Purchase);
    // Copied because the record lies inside the vector being erased from, and erasing moves other
    // elements over it.
    std::string id = record.Purchase.TransactionId;
    std::erase_if(records, [&](const Record& r) { return r.Purchase.TransactionId == id; });
}

// Needs the listener and the chosen outcome set beforehand. Completed purchases stay stored after
// being handed over, so those not confirmed come again at the next call.
void Store::DeliverPending() {
    auto records = PendingRecords();
    // Every purchase of ours has an id; one without could never be confirmed and would be
    // handed over at every start.
    std::erase_if(records, [](const Record& r) {
        if (!r.Purchase.TransactionId.empty()) return false;
        Log::Warning("[Store] A pending purchase of {} has no transaction id; refused and removed",
                     engine::LogExcerpt(r.Purchase.ProductId));
        return true;
    });
    std::vector<StorePurchase> failed;
    // Settle may remove the current record, in which case the next one slides into its place and
    // the index must stay. With one completed and two open records and a failing outcome, index 1
    // is settled twice, the size goes from 3 to 1 and the loop ends. With a completing outcome the
    // size holds and the index advances.
    for (size_t i = 0; i < records.size();) {
        if (records[i].Completed) {
            ++i;
            continue;
        }
        size_t before = records.size();
        Settle(records, records[i], failed, _settings.Outcome);
        if (records.size() == before) ++i;
    }
    WriteRecords(records);
    for (auto& purchase : failed) Tell(purchase, false, ReasonOf(_settings.Outcome));
    // Walks the local copy, so a listener calling Confirm changes the preferences without
    // disturbing this loop.
    for (auto& record : records) {
        Log::Info("[Store] {} ({}) completed before this run; handed over", record.Purchase.ProductId,
                  record.Purchase.TransactionId);
        Tell(record.Purchase, true, {});
    }
}

// An unknown or already confirmed id changes nothing, so a repeated call is harmless. The product
// type comes from the loaded catalogue, which therefore has to be in place before a one-time
// product is confirmed.
void Store::Confirm(const std::string& transactionId) {
    auto records = PendingRecords();
    auto it = std::find_if(records.begin(), records.end(),
                           [&](const Record& r) { return r.Purchase.TransactionId == transactionId; });
    if (it == records.end()) return;
    if (auto* product = FindProduct(it->Purchase.ProductId); product && product->Type == "NonConsumable") {
        auto owned = ReadTextList(OwnedKey);
        // Buying the same one-time product again must not list it twice.
        if (std::find(owned.begin(), owned.end(), product->Id) == owned.end()) owned.push_back(product->Id);
        engine::PlayerPrefs::SetString(OwnedKey, nlohmann::json(owned).dump());
    }
    // Removed after ownership is noted, so the purchase is on record in at least one of the two
    // lists throughout.
    records.erase(it);
    WriteRecords(records);
}

// Answers from the preferences alone, so it works before a catalogue is loaded.
bool Store::IsOwned(const std::string& productId) const {
    auto owned = ReadTextList(OwnedKey);
    return std::find(owned.begin(), owned.end(), productId) != owned.end();
}

// A callback that is not set is skipped. A completed purchase is not lost by that, as its record
// waits for Confirm.
void Store::Tell(const StorePurchase& purchase, bool completed, const std::string& reason) {
    if (completed) {
        if (_listener.Completed) _listener.Completed(purchase);
    } else if (_listener.Failed) {
        _listener.Failed(purchase, reason);
    }
}

void Store::Reset() {
    // Raised rather than set to zero, so delays started before the reset can't match the new
    // number. Stored records, owned products and the transaction counter stay in the preferences.
    ++_generation;
    _products.clear();
    _currency = "USD";
    _available = false;
    _settings = {};
    _listener = {};
    _purchasing = false;
}

}  // namespace tidewind::platform
