/*
 * Translates the game's analytics, economy, purchase, live-ops and ad calls into calls on the
 * static `Pivora` facade. Initialize has to run before the first level, since it fetches the
 * level-funnel record that both level events carry. StartGame sets the gold, revive and
 * sheet-booster counters to zero and keeps its parameters; UseBooster, UseEgp and ConsumeItem
 * raise the counters during play; FinishGame, shared by win, loss and exit, reads them back into
 * the end event. Level starts and completed purchases also go to the attribution class, which
 * remembers in the prefs which tokens it has sent.
 */
#include "sdk/providers/pivora_provider.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/prefs/prefs.h"
#include "core/vocabulary/extensions.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/log/log.h"
#include "platform/browser/url_opener.h"
#include "sdk/facade/debugger.h"
#include "services/analytics/analytics_events.h"
#include "services/debug/debug_messages.h"
#include "services/lives/life_module.h"

namespace tidewind {
using pivora::Pivora;
using pivora::Properties;

namespace {
// Unpacks the variant by its stored type. Rewards become an array of objects, so 5 of one item and
// 2 of another give two entries with quantities 5 and 2. The other alternatives use nlohmann's own
// conversion, so an int goes out as a number and text as text.
Properties ToProperty(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& v) -> Properties {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::vector<RewardInfo>>) {
                Properties list = Properties::array();
                for (auto& r : v)
                    list.push_back({{"item", Extensions::ToAnalyticsName(r.Item)}, {"quantity", r.Quantity}});
                return list;
            } else {
                return v;
            }
        },
        value);
}

Properties ToProperties(const AnalyticsData& data) {
    Properties out = Properties::object();
    for (auto& [key, value] : data) out[key] = ToProperty(value);
    return out;
}

// An int from text, or none (no exceptions: the text is the caller's).
std::optional<int> ParseInt(const std::string& text) {
    int value = 0;
    auto* begin = text.data();
    auto* end = begin + text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
    // from_chars accepts neither leading whitespace nor a plus sign, so both are stepped over by
    // hand.
    if (begin < end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be used up: "12" gives 12, while "12 coins", "12 " and an empty text
    // give none, as does a number too large for int.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The callers box ints; anything else reads as its int value, or the default.
int UnboxInt(const AnalyticsData* data, const std::string& key, int fallback = 0) {
    const AnalyticsValue* v = data ? data->Find(key) : nullptr;
    if (!v) return fallback;
    if (auto* i = std::get_if<int>(v)) return *i;
    // Floats are cut toward zero, so 3.9 gives 3. The bound stays below the int maximum of
    // 2147483647, past which the cast would be undefined; NaN and infinity give the fallback.
    if (auto* f = std::get_if<float>(v))
        return std::isfinite(*f) && std::fabs(*f) < 2e9f ? static_cast<int>(*f) : fallback;
    if (auto* s = std::get_if<std::string>(v)) return ParseInt(*s).value_or(fallback);
    return fallback;
}

// The context value as the caller boxed it, or the default.
Properties ContextOr(const AnalyticsData* data, const std::string& key, Properties fallback) {
    // Unlike UnboxInt this keeps the stored type, so the text "3" stays text. A null map and a
    // missing key both end in the fallback.
    const AnalyticsValue* v = data ? data->Find(key) : nullptr;
    return v ? ToProperty(*v) : std::move(fallback);
}
// The same lookup over JSON already built. FinishGame reads the start event's context through it
// and gets the fallbacks when no level was started, as that context is then an empty object.
Properties ContextOr(const Properties& context, const std::string& key, Properties fallback) {
    auto it = context.find(key);
    return it != context.end() ? *it : std::move(fallback);
}

std::string PlacementOrDefault(const std::string& placement) {
    return placement.empty() ? std::string("not-specified") : placement;
}

// An ad's end reaches the game on the main thread, whatever thread the SDK answers on.
IAdsProvider::Watched OnMainThread(IAdsProvider::Watched watched, std::string what) {
    // The inner action copies the callback and the label instead of referring to them, because it
    // may run after the SDK has released this outer function.
    return [watched = std::move(watched), what = std::move(what)](bool result) {
        pivora::MainThreadExecutor::Execute([watched, result, what] {
            engine::Log::Info("[PivoraProvider] {} {}: the game hears it on the main thread", what,
                              result ? "watched" : "not watched");
            // Callers may pass an empty callback; invoking an empty std::function would throw.
            if (watched) watched(result);
        });
    };
}
}  // namespace

// Only the resolver's address is kept for the later lookups, so the resolver must outlive this
// object. The bus may be null, which Initialize checks.
PivoraProvider::PivoraProvider(engine::IObjectResolver& resolver)
    : _resolver(&resolver), _bus(resolver.TryResolve<engine::MessageBus>()) {}

// Looks up only what is still null, so a miss is tried again at the next level start or end.
// Callers must still check both pointers afterwards.
void PivoraProvider::Resolve() {
    // Late: the provider is built first of all, before the sheets and modules it reads.
    if (!_sheetContainer) _sheetContainer = _resolver->TryResolve<SheetContainer>();
    if (!_lifeModule) _lifeModule = _resolver->TryResolve<LifeModule>();
}

void PivoraProvider::Initialize() {
    _remoteConfigModule = _resolver->TryResolve<RemoteConfigModule>();
    if (_bus)
        _toggleDebuggerModeSub = _bus->Subscribe<ToggleDebuggerModeMessage>(
            [](const ToggleDebuggerModeMessage&) { pivora::Debugger::TryOpen(); });
    // Taken once: the level events use this copy, and without the module they use the record as it
    // was first constructed.
    if (_remoteConfigModule) _levelFunnelConfig = _remoteConfigModule->GetDataClassNew<LevelFunnelConfig>();
}

// --- levels ----------------------------------------------------------------------------------

void PivoraProvider::StartGame(int levelNumber, const AnalyticsData& customData) {
    // Must precede the sheet loop, since on the first level this is what finds the sheets.
    Resolve();
    if (_sheetContainer && _sheetContainer->Boosters) {
        for (const auto& row : *_sheetContainer->Boosters) {
            auto it = std::find_if(_boosterUseCount.begin(), _boosterUseCount.end(),
                                   [&](auto& e) { return e.first == row.Id; });
            if (it != _boosterUseCount.end())
                it->second = 0;
            else
                _boosterUseCount.emplace_back(row.Id, 0);
        }
    }
    // These totals belong to one try at a level. Left standing, they would add the last try's
    // spending and revives to the next end event.
    _reviveCountRv = _goldSpent = _reviveCount = 0;

    Properties context = Properties::object();
    context["level_funnel"] = _levelFunnelConfig.Name;
    context["number_of_colors"] = ContextOr(&customData, "number_of_colors", 0);
    context["number_of_mechanics"] = ContextOr(&customData, "number_of_mechanics", 0);
    // The fallback is the text "[]", not an empty JSON array.
    context["mechanics"] = ContextOr(&customData, "mechanics", "[]");
    // Sent in a typed field and not in the context, so it has to become a number: the text "4"
    // gives 4, unreadable text gives 0.
    int objectives = UnboxInt(&customData, "number_of_objectives");

    pivora::GameStartedParameters parameters;
    parameters.level = std::to_string(levelNumber);
    parameters.loop =
        _sheetContainer && _sheetContainer->Levels ? _sheetContainer->Levels->GetLoopCount() : 1;
    parameters.levelMoves = 0;
    parameters.numberOfObjectives = static_cast<float>(objectives);
    parameters.eventContextProperties = std::move(context);
    // Copied after the context is in place, because FinishGame takes the colours and mechanics of
    // the end event from here.
    _gameStartedParameters = parameters;
    Pivora::OnGameStarted(_gameStartedParameters);
    OmbrixAdjustProvider::StartGame(levelNumber);
}

void PivoraProvider::WinGame(int levelNumber, const AnalyticsData& customData) {
    FinishGame(levelNumber, true, "won", &customData);
}
void PivoraProvider::LoseGame(int levelNumber, const AnalyticsData& customData) {
    FinishGame(levelNumber, false, "lost", &customData);
}
void PivoraProvider::ExitGame(int currentLevel, const AnalyticsData& customData) {
    // Leaving counts as not won, so only the end reason tells an exit from a loss.
    FinishGame(currentLevel, false, "exit", &customData);
}

void PivoraProvider::FinishGame(int levelNumber, bool won, const char* endReason,
                                const AnalyticsData* customData) {
    // The end event draws on the prefs, the kept start parameters, the caller's data and the level
    // counters. The counters are read but not cleared, so a second finish before the next
    // StartGame would report them again.
    Resolve();
    // The facade passes an empty map where the caller gave none.
    if (customData && customData->empty()) customData = nullptr;
    int unlimitedSeconds = 0;
    if (_lifeModule) {
        // Cut to whole seconds: 90.7 becomes 90. A negative span stays 0, and a huge one is capped
        // at the int maximum before the cast, which would otherwise be undefined.
        double seconds = _lifeModule->GetUnlimitedTime().TotalSeconds();
        if (seconds > 0) unlimitedSeconds = static_cast<int>(std::min(seconds, 2147483647.0));
    }
    // A reference into the member, so _gameStartedParameters must not be replaced until the last
    // read below.
    const auto& started = _gameStartedParameters.eventContextProperties;
    Properties context = Properties::object();
    context["is_payer_user"] = Prefs::PayerUser.Value() ? 1 : 0;
    context["nb_shop_open"] = Prefs::TotalShopOpen.Value();
    context["max_win_streak"] = Prefs::MaxWinStreak.Value();
    context["booster_name"] = BoosterNames;
    context["life_balance"] = Prefs::Life.Value();
    context["endless_life_balance"] = std::to_string(unlimitedSeconds);
    context["level_funnel"] = _levelFunnelConfig.Name;
    context["number_of_colors"] = ContextOr(started, "number_of_colors", 0);
    context["number_of_mechanics"] = ContextOr(started, "number_of_mechanics", 0);
    context["mechanics"] = ContextOr(started, "mechanics", "[]");
    if (customData) {
        // Wider than int, so adding rewards to an amount near the int maximum does not overflow.
        // The starting amount may be text or int: "120" with gold rewards of 50 and 30 gives 200,
        // and text that is no number counts as 0.
        long long gold = 0;
        if (auto* g = customData->Find("golds")) {
            if (auto* s = std::get_if<std::string>(g))
                gold = ParseInt(*s).value_or(0);
            else if (auto* i = std::get_if<int>(g))
                gold = *i;
        }
        // The type is tested first because std::get throws when the variant holds something else.
        if (auto* r = customData->Find("rewards"); r && std::holds_alternative<std::vector<RewardInfo>>(*r)) {
            for (const auto& reward : std::get<std::vector<RewardInfo>>(*r)) {
                // Two entries of one token item: their quantities add up under the one key.
                auto addToken = [&](const char* key) {
                    // Reads back what an earlier entry wrote: quantities 2 and 3 store 0 + 2 = 2,
                    // then 2 + 3 = 5.
                    int before = context.contains(key) ? context[key].get<int>() : 0;
                    context[key] = before + reward.Quantity;
                };
                if (reward.Item == Item::Gold)
                    gold += reward.Quantity;
                else if (reward.Item == Item::BattlePassKey)
                    addToken("battle_pass_tokens_collected");
                else if (reward.Item == Item::CollectionBarToken)
                    addToken("collection_bar_tokens_collected");
            }
        }
        // Brought back into int range: 2147483000 plus a reward of 1000 goes out as 2147483647.
        // The key is absent when the caller gave no data.
        context["coin_balance"] = static_cast<int>(std::clamp<long long>(gold, INT_MIN, INT_MAX));
    }
    int boostersUsed = 0;
    // Boosters with a count of 0 are written too. Counts of 2, 0 and 1 make a total of 3 for
    // nbInGameBoostersUsed.
    for (const auto& [type, count] : _boosterUseCount) {
        context[Extensions::ToAnalyticsName(Extensions::ToEconomyItem(type))] = count;
        boostersUsed += count;
    }
    // The suffix keeps the amount from GetCount apart from the use count, which has the bare item
    // name as its key.
    if (_sheetContainer && _sheetContainer->Boosters)
        for (const auto& row : *_sheetContainer->Boosters)
            context[Extensions::ToAnalyticsName(Extensions::ToEconomyItem(row.Id)) + "_balance"] =
                row.GetCount();
    // UnboxInt accepts the null map, so without caller data this is 0.
    int remaining = UnboxInt(customData, "remaining_carrier_count");

    pivora::GameFinishedParameters parameters;
    parameters.level = std::to_string(levelNumber);
    parameters.status = won;
    parameters.softCurrencyUsed = static_cast<float>(_goldSpent);
    parameters.egpsUsed = _reviveCount;
    parameters.egpsRvUsed = _reviveCountRv;
    parameters.nbInGameBoostersUsed = boostersUsed;
    parameters.objectivesLeft = remaining;
    parameters.movesUsed = 0;
    parameters.movesLeft = 0;
    parameters.gameEndReason = endReason;
    parameters.eventContextProperties = std::move(context);
    Pivora::OnGameFinished(parameters);
}

void PivoraProvider::PauseGame() {
    Pivora::OnGamePauseButtonClicked(true);
}
void PivoraProvider::ResumeGame() {
    Pivora::OnGamePauseButtonClicked(false);
}

void PivoraProvider::CustomEvent(const std::string& eventName, const AnalyticsData& customData) {
    // The null target list names no explicit targets, unlike the attribution events in TrackOnce,
    // which name two.
    Pivora::TrackCustomEventWithContext(eventName, ToProperties(customData), nullptr, nullptr);
}

// --- economy ---------------------------------------------------------------------------------

void PivoraProvider::ItemTransaction(const EconomyTransaction& t, int balance,
                                     pivora::TransactionType direction) {
    // A transaction with no item type, or with one other than soft currency, is reported as
    // consumable.
    bool soft = t.ItemType && *t.ItemType == ItemType::SoftCurrency;
    pivora::ItemTransactionInfo info{Extensions::ToAnalyticsName(t.Item),
                                     soft ? pivora::ItemType::soft_currency : pivora::ItemType::consumable};
    pivora::ItemTransactionParameters parameters(info, static_cast<double>(t.Units), direction);
    // A missing cost is sent as 0, so unitCost is set in each transaction; a missing level becomes
    // empty text instead.
    parameters.unitCost = static_cast<double>(t.UnitCost.value_or(0));
    parameters.balance = static_cast<double>(balance);
    parameters.level = t.LevelNumber ? std::to_string(*t.LevelNumber) : std::string();
    parameters.currencyUsed = Extensions::ToAnalyticsName(t.ItemUsed.value_or(Item::None));
    parameters.placement = t.Placement;
    // nlohmann reads the inner pair, which begins with a text, as key and value, so this is an
    // object with one entry and not an array.
    parameters.eventContextProperties = {{"booster_name", BoosterNames}};
    Pivora::OnItemTransaction(parameters);
}

void PivoraProvider::AddItem(const EconomyAddMessage& m) {
    ItemTransaction(m.Transaction, m.NewAmount, pivora::TransactionType::In);
}
void PivoraProvider::ConsumeItem(const EconomyConsumeMessage& m) {
    ItemTransaction(m.Transaction, m.NewAmount, pivora::TransactionType::Out);
    // Adds up until the next StartGame: spending 100 and then 50 makes the end event report 150 as
    // softCurrencyUsed. Gold coming in through AddItem does not lower it.
    if (m.Transaction.Item == Item::Gold) _goldSpent += m.Transaction.Units;
}

// --- purchases -------------------------------------------------------------------------------

void PivoraProvider::PurchaseReport(const char* eventName, const AnalyticsPurchaseEvent& p) {
    // One body serves the clicked, purchased and failed events, so the three carry the same fields
    // and differ in name alone.
    AnalyticsCustomEvent(eventName)
        .AddCustom("usd_price", p.UsdPrice)
        .AddCustom("placement", p.Placement)
        .AddCustom("reason", p.Reason)
        .AddCustom("item_type", p.ItemType)
        .AddCustom("product_id", p.ProductId)
        .AddGameLevel()
        .AddDaysSinceInstall()
        .SendEvent();
}

void PivoraProvider::StartPurchase(const AnalyticsPurchaseEvent& p) {
    PurchaseReport("br_iap_clicked", p);
}
void PivoraProvider::CompletePurchase(const AnalyticsPurchaseEvent& p) {
    PurchaseReport("br_iap_purchased", p);
    // The stored count is read as it stands now, so it covers this purchase only if the caller
    // raised it beforehand. The count selects the attribution token.
    OmbrixAdjustProvider::CompletePurchase(Prefs::TotalPurchaseCount.Value());
}
void PivoraProvider::FailPurchase(const AnalyticsPurchaseEvent& p) {
    PurchaseReport("br_iap_failed", p);
}

// --- counters and small reports --------------------------------------------------------------

void PivoraProvider::UseBooster(BoosterType type) {
    auto it = std::find_if(_boosterUseCount.begin(), _boosterUseCount.end(),
                           [&](auto& e) { return e.first == type; });
    if (it != _boosterUseCount.end())
        ++it->second;
    else
        _boosterUseCount.emplace_back(type, 1);  // a booster outside the sheet still counts
}

void PivoraProvider::UseEgp(const AnalyticsEgpArgs& args) {
    // A revive paid for with a video raises both counters: three revives, one of them by video,
    // are reported as 3 and 1.
    ++_reviveCount;
    if (args.RewardedVideo) ++_reviveCountRv;
}

void PivoraProvider::SetGameInteractable() {
    Pivora::OnGameInteractable();
}
void PivoraProvider::ShowPrivacy() {
    Pivora::ShowGDPRSettings();
}
void PivoraProvider::TryToShowAppRater() {
    // Goes straight to the store page and does not try RequestAndroidReview.
    NativeStoreReview::OpenStorePage();
}
bool PivoraProvider::GetDebuggerAuthorization() {
    return pivora::DialoraManager::GetDebuggerAuthorization();
}

// --- live-ops --------------------------------------------------------------------------------

void PivoraProvider::LiveOpsEventJoined(LiveOps liveOps) {
    AnalyticsLiveOpsEvent("live_ops_eventjoined", liveOps).AddGeneralData(liveOps).SendEvent();
}

void PivoraProvider::LiveOpsImpressions(LiveOps liveOps, LiveOpsImpressionTrigger trigger) {
    AnalyticsLiveOpsEvent("live_ops_impressions", liveOps)
        .AddGeneralData(liveOps)
        .SetImpressionTrigger(trigger)
        .SendEvent();
}

void PivoraProvider::LiveOpsMilestoneCompleted(LiveOps liveOps, const LiveOpsMilestoneArgs& a) {
    AnalyticsLiveOpsEvent e("live_ops_milestonecompleted", liveOps);
    e.AddGeneralData(liveOps);
    // Optional arguments are set only when given, so the event can tell a value of 0 from one the
    // caller did not know.
    if (a.MilestoneLevel) e.SetMilestoneLevel(*a.MilestoneLevel);
    if (a.RewardTrackType) e.SetRewardTrackType(*a.RewardTrackType);
    if (a.StageNumber) e.SetStageNumber(*a.StageNumber);
    if (a.PassStatus) e.SetPassStatus(*a.PassStatus);
    if (a.CurrencyBalance) e.SetCurrencyBalance(*a.CurrencyBalance);
    if (a.CurrencyCollected) e.SetCurrencyCollected(*a.CurrencyCollected);
    e.SendEvent();
}

void PivoraProvider::LiveOpsEventCompleted(LiveOps liveOps, const LiveOpsEventCompletedArgs& a) {
    AnalyticsLiveOpsEvent e("live_ops_eventcompleted", liveOps);
    e.AddGeneralData(liveOps);
    // Same rule as for milestones: what the caller left out is not set on the event.
    if (a.MaxMilestoneLevel) e.SetMaxMilestoneLevel(*a.MaxMilestoneLevel);
    if (a.MaxWinStreak) e.SetMaxWinStreak(*a.MaxWinStreak);
    if (a.FinalTrackStatus) e.SetFinalTrackStatus(*a.FinalTrackStatus);
    if (a.MaxStageCompleted) e.SetMaxStageCompleted(*a.MaxStageCompleted);
    e.SendEvent();
}

void PivoraProvider::LiveOpsPurchase(LiveOps liveOps, const std::string& placement) {
    AnalyticsLiveOpsEvent("live_ops_iaprewarded", liveOps)
        .AddGeneralData(liveOps)
        .SetPlacement(placement)
        .SendEvent();
}

void PivoraProvider::LiveOpsItemTransaction(LiveOps liveOps, const LiveOpsItemTransactionArgs& a) {
    AnalyticsLiveOpsEvent e("live_ops_itemtransaction", liveOps);
    // This event starts from the transaction data where the other live-ops reports add the general
    // data.
    e.AddTransactionData();
    if (a.Item) e.SetItemName(*a.Item);
    // The milestone type is plain text, so here empty stands for "not given".
    if (!a.MilestoneType.empty()) e.SetMilestoneType(a.MilestoneType);
    if (a.MilestoneLevel) e.SetMilestoneLevel(*a.MilestoneLevel);
    if (a.NbUnits) e.SetUnitNumber(*a.NbUnits);
    if (a.RewardTrackType) e.SetRewardTrackType(*a.RewardTrackType);
    if (a.StageNumber) e.SetStageNumber(*a.StageNumber);
    if (a.TransactionType) e.SetTransactionType(*a.TransactionType);
    e.SendEvent();
}

// --- ads -------------------------------------------------------------------------------------

void PivoraProvider::EnableNoAds() {
    // Having no-ads means ads are off, so the two methods call facade functions of the opposite
    // name.
    Pivora::DisableAds();
}
void PivoraProvider::DisableNoAds() {
    Pivora::EnableAds();
}

void PivoraProvider::WatchRewardedVideo(const std::string& placement, Watched watched) {
    auto where = PlacementOrDefault(placement);
    // The resolved name is used both in the log label and as the SDK's type, so the two agree even
    // for an empty placement.
    Pivora::ShowRewardedVideo(OnMainThread(std::move(watched), "Rewarded video at " + where), where);
}

void PivoraProvider::WatchInterstitial(const std::string& placement, Watched watched) {
    auto where = PlacementOrDefault(placement);
    // The `false` is ignoreConditions: the SDK is asked to keep to its own conditions for showing
    // an interstitial.
    Pivora::ShowInterstitial(OnMainThread(std::move(watched), "Interstitial at " + where), false, where);
}

bool PivoraProvider::CanShowInterstitial() {
    return Pivora::InterstitialCanBeShown();
}
void PivoraProvider::OnRewardedButtonShown(const std::string& placement) {
    Pivora::OnRewardedVideoButtonShown(placement);
}

// --- attribution -----------------------------------------------------------------------------

namespace {
std::weak_ptr<SheetContainer>& CachedSheets() {
    // Weak, so the cache never keeps the sheets alive after their owner has dropped them.
    static std::weak_ptr<SheetContainer> sheets;
    return sheets;
}
std::shared_ptr<SheetContainer> AttributionSheets() {
    // An expired or never filled cache leads to a new lookup through the analytics root. With no
    // resolver set the result is null and nothing useful is cached, so the next call tries again.
    auto sheets = CachedSheets().lock();
    if (!sheets) {
        auto* root = AnalyticsRoot::Resolver ? AnalyticsRoot::Resolver() : nullptr;
        sheets = root ? root->TryResolve<SheetContainer>() : nullptr;
        CachedSheets() = sheets;
    }
    return sheets;
}
const std::vector<Pivora::AnalyticsProvider>& Providers() {
    // Static because TrackOnce passes the list's address to the SDK; it stays valid after that
    // call returns.
    static const std::vector<Pivora::AnalyticsProvider> providers{Pivora::AnalyticsProvider::OmbrixAnalytics,
                                                                  Pivora::AnalyticsProvider::Adjust};
    return providers;
}
}  // namespace

void OmbrixAdjustProvider::StartGame(int levelNumber) {
    auto sheets = AttributionSheets();
    std::string token;
    // Levels without a token send nothing, as do missing sheets or a missing event table.
    if (sheets && sheets->AdjustEvents && sheets->AdjustEvents->TryGetLevelReachedToken(levelNumber, token))
        TrackOnce(token);
}

void OmbrixAdjustProvider::CompletePurchase(int purchaseCount) {
    auto sheets = AttributionSheets();
    std::string token;
    if (sheets && sheets->AdjustEvents &&
        sheets->AdjustEvents->TryGetPurchaseConsumableToken(purchaseCount, token))
        TrackOnce(token);
}

void OmbrixAdjustProvider::TrackOnce(const std::string& token) {
    // The flag belongs to the token, not to the level or purchase count: for a token "abc" the key
    // is "event_abc_tracked", and two levels sharing it would send one event between them.
    PrefBool tracked("event_" + token + "_tracked", false);
    if (tracked.Value()) return;
    // Written before the event goes, so a crash in between never sends it twice.
    tracked.Set(true);
    Pivora::TrackCustomEventWithContext(token, Properties(), nullptr, &Providers());
}

void OmbrixAdjustProvider::ResetCache() {
    // Needed when the container is replaced while the old one is still held elsewhere, since the
    // weak reference would go on finding the old one.
    CachedSheets().reset();
}

// --- store page ------------------------------------------------------------------------------

namespace {
std::string UrlEscape(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned: a negative char would be invalid for isalnum and would give a negative
    // index into the hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // The high four bits give the first digit and the low four the second: '/' is 0x2F, so
            // 2 and 15 make "%2F".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
}  // namespace

// The first argument is unnamed and unused; the address depends on the Android package alone. Dots
// need no escaping, so a package id such as "com.a.b" stays as it is.
std::string NativeStoreReview::GetStoreUrl(const std::string&, const std::string& androidPackageId) {
    return std::string(StoreHost) + "/store/apps/details?id=" + UrlEscape(androidPackageId);
}

void NativeStoreReview::OpenStorePage() {
    platform::UrlOpener::Open(GetStoreUrl({}, ApplicationId));
}

engine::Task<> NativeStoreReview::RequestAndroidReview() {
    try {
        // No review service on this build: the request fails as the store reports a missing one.
        engine::Log::Error("Android Rate Us Request Error: NoReviewService");
    } catch (...) {
    }
    // This makes the function a coroutine. Its task finishes normally, so a caller awaiting it
    // learns of the failed request only from the log.
    co_return;
}

}  // namespace tidewind
