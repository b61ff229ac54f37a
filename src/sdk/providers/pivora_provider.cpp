#include "sdk/providers/pivora_provider.h"

#include "core/vocabulary/extensions.h"
#include "platform/ads/local_ads.h"
#include "platform/analytics/local_analytics.h"
#include "services/analytics/analytics_events.h"

namespace tidewind {
namespace {
using Json = platform::LocalAnalytics::Params;

Json ToJson(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::vector<RewardInfo>>) {
                Json list = Json::array();
                for (auto& r : v)
                    list.push_back({{"item", Extensions::ToAnalyticsName(r.Item)}, {"quantity", r.Quantity}});
                return list;
            } else {
                return v;
            }
        },
        value);
}

Json ToJson(const AnalyticsData& data) {
    Json out = Json::object();
    for (auto& [key, value] : data) out[key] = ToJson(value);
    return out;
}

std::string PlacementOrDefault(const std::string& placement) {
    return placement.empty() ? std::string("not-specified") : placement;
}
}  // namespace

void PivoraProvider::StartGame(int levelNumber, const AnalyticsData& customData) {
    platform::LocalAnalytics::Track(
        "game_started", {{"level", std::to_string(levelNumber)}, {"context", ToJson(customData)}});
}

void PivoraProvider::FinishGame(int levelNumber, bool won, const char* endReason,
                                const AnalyticsData& customData) {
    platform::LocalAnalytics::Track("game_finished", {{"level", std::to_string(levelNumber)},
                                                      {"status", won},
                                                      {"game_end_reason", endReason},
                                                      {"context", ToJson(customData)}});
}

void PivoraProvider::WinGame(int levelNumber, const AnalyticsData& customData) {
    FinishGame(levelNumber, true, "won", customData);
}
void PivoraProvider::LoseGame(int levelNumber, const AnalyticsData& customData) {
    FinishGame(levelNumber, false, "lost", customData);
}
void PivoraProvider::ExitGame(int currentLevel, const AnalyticsData& customData) {
    FinishGame(currentLevel, false, "exit", customData);
}

void PivoraProvider::PauseGame() {
    platform::LocalAnalytics::Track("game_pause_button_clicked", {{"paused", true}});
}
void PivoraProvider::ResumeGame() {
    platform::LocalAnalytics::Track("game_pause_button_clicked", {{"paused", false}});
}

void PivoraProvider::CustomEvent(const std::string& eventName, const AnalyticsData& customData) {
    platform::LocalAnalytics::Track(eventName, ToJson(customData));
}

void PivoraProvider::ItemTransaction(const EconomyTransaction& t, int balance, TransactionType direction) {
    bool soft = t.ItemType && *t.ItemType == ItemType::SoftCurrency;
    platform::LocalAnalytics::Track(
        "item_transaction", {{"item_name", Extensions::ToAnalyticsName(t.Item)},
                             {"item_type", soft ? "soft_currency" : "consumable"},
                             {"nb_units", t.Units},
                             {"transaction_type", EnumName(direction)},
                             {"unit_cost", t.UnitCost.value_or(0)},
                             {"balance", balance},
                             {"level", t.LevelNumber ? std::to_string(*t.LevelNumber) : std::string()},
                             {"currency_used", Extensions::ToAnalyticsName(t.ItemUsed.value_or(Item::None))},
                             {"placement", t.Placement}});
}

void PivoraProvider::AddItem(const EconomyAddMessage& m) {
    ItemTransaction(m.Transaction, m.NewAmount, TransactionType::In);
}
void PivoraProvider::ConsumeItem(const EconomyConsumeMessage& m) {
    ItemTransaction(m.Transaction, m.NewAmount, TransactionType::Out);
}

void PivoraProvider::PurchaseReport(const char* eventName, const AnalyticsPurchaseEvent& p) {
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
}
void PivoraProvider::FailPurchase(const AnalyticsPurchaseEvent& p) {
    PurchaseReport("br_iap_failed", p);
}

void PivoraProvider::UseBooster(BoosterType type) {
    platform::LocalAnalytics::Track("booster_used", {{"booster", Extensions::ToAnalyticsName(type)}});
}
void PivoraProvider::UseEgp(const AnalyticsEgpArgs& args) {
    platform::LocalAnalytics::Track("egp_used", {{"rewarded_video", args.RewardedVideo}});
}
void PivoraProvider::SetGameInteractable() {
    platform::LocalAnalytics::Track("game_interactable");
}
void PivoraProvider::ShowPrivacy() {
    platform::LocalAnalytics::Track("privacy_settings_shown");
}
void PivoraProvider::TryToShowAppRater() {
    platform::LocalAnalytics::Track("store_page_opened");
}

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
    e.AddTransactionData();
    if (a.Item) e.SetItemName(*a.Item);
    if (!a.MilestoneType.empty()) e.SetMilestoneType(a.MilestoneType);
    if (a.MilestoneLevel) e.SetMilestoneLevel(*a.MilestoneLevel);
    if (a.NbUnits) e.SetUnitNumber(*a.NbUnits);
    if (a.RewardTrackType) e.SetRewardTrackType(*a.RewardTrackType);
    if (a.StageNumber) e.SetStageNumber(*a.StageNumber);
    if (a.TransactionType) e.SetTransactionType(*a.TransactionType);
    e.SendEvent();
}

void PivoraProvider::EnableNoAds() {
    platform::LocalAds::SetNoAds(true);
}
void PivoraProvider::DisableNoAds() {
    platform::LocalAds::SetNoAds(false);
}

void PivoraProvider::WatchRewardedVideo(const std::string& placement, Watched watched) {
    platform::LocalAds::ShowRewardedVideo(PlacementOrDefault(placement),
                                          [watched = std::move(watched)](bool result) {
                                              if (watched) watched(result);
                                          });
}

void PivoraProvider::WatchInterstitial(const std::string& placement, Watched watched) {
    platform::LocalAds::ShowInterstitial(PlacementOrDefault(placement),
                                         [watched = std::move(watched)](bool result) {
                                             if (watched) watched(result);
                                         });
}

bool PivoraProvider::CanShowInterstitial() {
    return platform::LocalAds::InterstitialCanBeShown();
}
void PivoraProvider::OnRewardedButtonShown(const std::string& placement) {
    platform::LocalAds::OnRewardedVideoButtonShown(placement);
}

}  // namespace tidewind
