/*
 * Owns the item balances and is where they are changed and announced. Add and TryConsume store the
 * new balance first, fill in missing transaction details, and then publish a specific message
 * followed by a general update. Set publishes only the update. Updates can be held back per item
 * by the interceptor, for example while a screen wants to show a gain later, but the add and
 * consume messages still go out at once. Initialize creates the balances and then pays any win
 * rewards left from an earlier run.
 */
#include "services/economy/economy_module.h"

#include <algorithm>
#include <climits>

#include "core/items/item.h"
#include "core/prefs/item_prefs.h"
#include "core/prefs/prefs.h"
#include "core/vocabulary/extensions.h"
#include "data/sheets/sheet_container.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "services/analytics/analytics_module.h"
#include "services/economy/placements.h"
#include "services/economy/win_rewards.h"

namespace tidewind {
namespace {
// Callers add in long long and clamp here, so 2147483647 + 1 stays at 2147483647 instead of
// overflowing.
int Saturate(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Falls back to 0 when the sheets, the constant or a readable number is missing, so bad data can't
// stop Initialize.
int InitialValue(const SheetContainer* sheets, Item item) {
    if (!sheets || !sheets->Constants) return 0;
    int value = 0;
    try {
        // Names only: "GoldInitialValue" and its like, any case.
        if (sheets->Constants->TryGetInt(EnumName(item) + "InitialValue", value)) return value;
    } catch (const std::exception& e) {
        engine::Log::Warning("[EconomyModule] {}InitialValue is unreadable, 0 used: {}", EnumName(item),
                             e.what());
    }
    return 0;
}
}  // namespace

EconomyModule::EconomyModule(engine::IObjectResolver& resolver)
    : _resolver(&resolver),
      _sheetContainer(resolver.TryResolve<SheetContainer>()),
      _addPub(resolver.Resolve<engine::MessageBus>()->GetPublisher<EconomyAddMessage>()),
      _consumePub(resolver.Resolve<engine::MessageBus>()->GetPublisher<EconomyConsumeMessage>()),
      _updatePub(resolver.Resolve<engine::MessageBus>()->GetPublisher<EconomyUpdateMessage>()),
      _consumeFailPub(resolver.Resolve<engine::MessageBus>()->GetPublisher<EconomyConsumeFailMessage>()),
      _level(Prefs::Level) {}

void EconomyModule::Initialize() {
    for (Item item : AllItems) {
        // Balance may already have created an entry, which is then kept.
        if (_items.contains(item)) continue;
        _items.emplace(item, Extensions::GetPrefs(item, InitialValue(_sheetContainer.get(), item)));
    }
    // a level was won in a run that ended before its win screen paid out
    if (int granted = PendingWinRewards::Grant(*this, Placements::LevelWin))
        engine::Log::Info("[EconomyModule] Granted {} rewards of the last won level, kept since the win.",
                          granted);
}

const PrefInt& EconomyModule::Balance(Item item) {
    auto it = _items.find(item);
    // A value outside the enumeration (a stored record, a sheet number) still gets its own key.
    if (it == _items.end()) it = _items.emplace(item, Extensions::GetPrefs(item, 0)).first;
    return it->second;
}

// Being const, it can't add a missing entry as Balance does, so it reads the stored preference
// with a default of 0.
int EconomyModule::GetAmount(Item item) const {
    auto it = _items.find(item);
    return it == _items.end() ? Extensions::GetPrefs(item, 0).Value() : it->second.Value();
}

// Applies the same two conditions as TryConsume, but changes and publishes nothing. Zero units is
// affordable.
bool EconomyModule::CanConsume(const Transaction& transaction) const {
    return transaction.Units >= 0 && GetAmount(transaction.Item) >= transaction.Units;
}

void EconomyModule::FillIn(Transaction& transaction) const {
    bool booster = Extensions::IsBooster(transaction.Item);
    // Details given by the caller are kept. The stored level is 0-based, so a stored 4 is reported
    // as 5.
    if (!transaction.LevelNumber)
        transaction.LevelNumber = Saturate(static_cast<long long>(_level.Value()) + 1);
    if (!transaction.UnitCost) transaction.UnitCost = booster ? 0 : 1;
    if (!transaction.ItemType) transaction.ItemType = booster ? ItemType::Consumable : ItemType::SoftCurrency;
}

void EconomyModule::Add(Transaction transaction) {
    const PrefInt& balance = Balance(transaction.Item);
    int previous = balance.Value();
    int next = Saturate(static_cast<long long>(previous) + transaction.Units);
    // Stored before any message goes out, so a listener that asks for the balance already sees the
    // new amount.
    balance.Set(next);
    FillIn(transaction);
    _addPub.Publish({transaction, previous, next});
    PublishUpdate({transaction, previous, next});
}

bool EconomyModule::TryConsume(Transaction transaction) {
    if (transaction.Units < 0) {
        // A negative spend would be a free gain that no add message reports.
        engine::Log::Warning("[EconomyModule] Refused to consume {} {} at {}", transaction.Units,
                             EnumName(transaction.Item), transaction.Placement);
        return false;
    }
    const PrefInt& balance = Balance(transaction.Item);
    int previous = balance.Value();
    if (previous < transaction.Units) {
        // Carries the transaction as the caller gave it, without FillIn, plus the balance that
        // fell short, such as 50 against a spend of 80.
        _consumeFailPub.Publish({transaction, previous});
        return false;
    }
    // Can't overflow or go below zero, because the units are known to lie between 0 and the
    // previous balance.
    int next = previous - transaction.Units;
    balance.Set(next);
    FillIn(transaction);
    _consumePub.Publish({transaction, previous, next});
    PublishUpdate({transaction, previous, next});
    return true;
}

// Here Units is the new balance itself, not a change: 30 over a balance of 100 leaves 30. No add
// or consume message is sent, so listeners to those don't see it as a gain or a spend.
void EconomyModule::Set(Transaction transaction) {
    const PrefInt& balance = Balance(transaction.Item);
    int previous = balance.Value();
    balance.Set(transaction.Units);
    PublishUpdate({transaction, previous, transaction.Units});
}

void EconomyModule::TrackItems() const {
    // Resolved at the time of the call, and skipped when there is no analytics module.
    if (auto analytics = _resolver->TryResolve<AnalyticsModule>()) analytics->TrackItems(_items);
}

void EconomyModule::EnableUpdateInterceptor(Item item) {
    _updateInterceptorActive = true;
    // Leaves an existing entry alone, so enabling twice doesn't lose an update already held.
    _updateCompletionByItem.try_emplace(item);
}

void EconomyModule::EnableUpdateInterceptor(const std::vector<Item>& items) {
    _updateInterceptorActive = true;
    for (Item item : items) _updateCompletionByItem.try_emplace(item);
}

// While the interceptor is active only the latest update per item is kept. Two gains of 10 from
// 100 leave just the message 110 to 120, so its previous amount is not the one from before the
// hold.
void EconomyModule::PublishUpdate(const EconomyUpdateMessage& message) {
    if (!_updateInterceptorActive) {
        _updatePub.Publish(message);
        return;
    }
    // Any item is held while the interceptor runs, registered before or not.
    _updateCompletionByItem.insert_or_assign(message.Transaction.Item, message);
}

void EconomyModule::ContinueUpdateFor(Item item) {
    auto it = _updateCompletionByItem.find(item);
    if (it == _updateCompletionByItem.end()) return;
    auto held = std::move(it->second);
    // Removed before publishing, so a listener that changes the same item again can't disturb this
    // entry. The interceptor stays on, and such a change is held anew.
    _updateCompletionByItem.erase(it);
    if (held) _updatePub.Publish(*held);
}

void EconomyModule::DisableUpdateInterceptor() {
    // Switched off and emptied before publishing: a balance change made by a listener then goes
    // straight out and can't alter the map being looped over.
    _updateInterceptorActive = false;
    auto held = std::move(_updateCompletionByItem);
    _updateCompletionByItem.clear();
    for (auto& [item, message] : held)
        if (message) _updatePub.Publish(*message);
}

bool EconomyModule::IsUpdateIntercepted(Item item) const {
    // True for a registered item even when no update is waiting for it.
    return _updateCompletionByItem.contains(item);
}

}  // namespace tidewind
