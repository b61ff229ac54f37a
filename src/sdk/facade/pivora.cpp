/*
 * Puts a thin static surface over the platform's publisher SDK and implements the in-game debugger
 * beside it. Game events arrive as parameter structs, become JSON properties and go to the one SDK
 * instance; the crash-report level and the settings cache are kept here. The debugger stores page
 * factories, turns them into pages when it opens, and lets each page append widgets to a screen,
 * which are then found by label and used. ResetFacade clears the state of both halves but leaves
 * the SDK instance alone. Nothing here takes a lock.
 */
#include "sdk/facade/pivora.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/log/log.h"
#include "sdk/facade/debugger.h"
#include "sdk/facade/sdk_extensions.h"

namespace tidewind::pivora {
using engine::Log;

namespace {
platform::PublisherSdk& Sdk() {
    return platform::PublisherSdk::Instance();
}

// settingsAsset is the source and starts out filled with defaults; settings is the copy that Load
// hands out. An empty settingsAsset means there is no asset to load.
struct FacadeState {
    std::string crashLevel;
    bool settingsLoaded = false;
    std::optional<AnalyticsSettingsData> settingsAsset = AnalyticsSettingsData{};
    std::optional<AnalyticsSettingsData> settings;
};
// Built on first use, so a caller does not depend on the order in which globals of different files
// are initialised.
FacadeState& State() {
    static FacadeState s;
    return s;
}

// An empty optional becomes JSON null, so its key stays in the event: a value of 3 is written as
// 3, an unset one as null.
template <class T>
Properties Optional(const std::optional<T>& value) {
    return value ? Properties(*value) : Properties();
}
}  // namespace

const char* ItemTypeName(ItemType type) {
    switch (type) {
        case ItemType::soft_currency:
            return "soft_currency";
        case ItemType::hard_currency:
            return "hard_currency";
        case ItemType::consumable:
            return "consumable";
        case ItemType::persistent:
            return "persistent";
        case ItemType::other:
            return "other";
        case ItemType::unknown:
            return "unknown";
    }
    // Reached for a value that no case above names, such as one cast from an integer.
    return "unknown";
}

// The enums go out as their integer values, so reordering progression or gameMode changes what the
// event says.
Properties GameStartedParameters::ToJson() const {
    return {{"level", level},
            {"ordinal", ordinal},
            {"loop", loop},
            {"levelDefinitionID", levelDefinitionID},
            {"progression", static_cast<int>(progression)},
            {"levelMoves", levelMoves},
            {"additionalMovesGranted", additionalMovesGranted},
            {"numberOfObjectives", Optional(numberOfObjectives)},
            {"gameMode", static_cast<int>(gameMode)},
            {"seed", seed},
            {"eventProperties", eventProperties},
            {"eventContextProperties", eventContextProperties}};
}

// Optional counts keep zero apart from unknown: movesLeft is 0 when no move remained and null when
// the caller did not set it.
Properties GameFinishedParameters::ToJson() const {
    return {{"gameDuration", gameDuration},
            {"level", level},
            {"status", status},
            {"score", score},
            {"levelDefinitionID", levelDefinitionID},
            {"gameEndReason", gameEndReason},
            {"nbStars", Optional(nbStars)},
            {"movesUsed", Optional(movesUsed)},
            {"movesLeft", Optional(movesLeft)},
            {"objectivesLeft", Optional(objectivesLeft)},
            {"softCurrencyUsed", softCurrencyUsed},
            {"hardCurrencyUsed", hardCurrencyUsed},
            {"egpsUsed", egpsUsed},
            {"egpsRvUsed", egpsRvUsed},
            {"levelMoves", Optional(levelMoves)},
            {"additionalMovesGranted", Optional(additionalMovesGranted)},
            {"egpMoves", Optional(egpMoves)},
            {"nbInGameBoostersUsed", Optional(nbInGameBoostersUsed)},
            {"eventProperties", eventProperties},
            {"eventContextProperties", eventContextProperties}};
}

// The nested item is flattened into itemName and itemType. Whatever is not TransactionType::In is
// written as "Out".
Properties ItemTransactionParameters::ToJson() const {
    return {{"itemName", item.itemName},
            {"itemType", ItemTypeName(item.itemType)},
            {"nbUnits", nbUnits},
            {"transactionType", transactionType == TransactionType::In ? "In" : "Out"},
            {"level", level},
            {"unitCost", Optional(unitCost)},
            {"currencyUsed", currencyUsed},
            {"balance", Optional(balance)},
            {"iapLocalCurrency", iapLocalCurrency},
            {"placement", placement},
            {"subPlacement", subPlacement},
            {"placementId", placementId},
            {"eventContextProperties", eventContextProperties}};
}

// --- Pivora ----------------------------------------------------------------------------------

int Pivora::SubscribeOnInitFinishedEvent(InitCallback callback) {
    return Sdk().SubscribeOnInitFinishedEvent(std::move(callback));
}
void Pivora::UnSubscribeOnInitFinishedEvent(int id) {
    Sdk().UnsubscribeOnInitFinishedEvent(id);
}

std::vector<std::string> Pivora::GetPlayerCohortNames() {
    return Sdk().GetPlayerCohortNames();
}

void Pivora::OnGameStarted(const GameStartedParameters& parameters) {
    // A call made too early is reported but not dropped: the level state is still set and the
    // event is still passed to the SDK.
    if (!Sdk().IsInitialized())
        Log::Error(
            "[Pivora] OnGameStarted is called too early. Please subscribe to "
            "Pivora.SubscribeOnInitFinishedEvent "
            "and wait until the Pivora is initialized.");
    // Level "12" gives "started:12", which OnGameFinished replaces with "finished:12"; the latest
    // call wins.
    State().crashLevel = "started:" + parameters.level;
    Sdk().Track("game_started", parameters.ToJson());
}

void Pivora::OnGameFinished(const GameFinishedParameters& parameters) {
    State().crashLevel = "finished:" + parameters.level;
    Sdk().Track("game_finished", parameters.ToJson());
    // The game is tracked and counted before GameFinished is raised, so its subscribers run with
    // both already done.
    Sdk().CountGamePlayed();
    platform::SdkEventArgs args;
    args.Status = parameters.status;
    // Copied without conversion, so gameDuration has to be in milliseconds.
    args.GameDurationMs = parameters.gameDuration;
    Sdk().Raise(platform::SdkEvent::GameFinished, args);
}

void Pivora::OnGamePauseButtonClicked(bool paused) {
    Sdk().Track("game_pause_button_clicked", {{"paused", paused}});
}

void Pivora::OnItemTransaction(const ItemTransactionParameters& parameters) {
    Sdk().Track("item_transaction", parameters.ToJson());
}

void Pivora::TrackCustomEventWithContext(const std::string& eventName, const Properties& context,
                                         const std::string* type,
                                         const std::vector<AnalyticsProvider>* providers) {
    // Indexed by the enumerator's integer value, so the order has to match AnalyticsProvider. A
    // new provider needs its name here, or the lookup reads past the end of the array.
    static const char* const names[] = {"OmbrixAnalytics", "GameAnalytics", "FirebaseAnalytics", "Adjust"};
    Properties targets = Properties::array();
    if (providers)
        for (auto p : *providers) targets.push_back(names[static_cast<int>(p)]);
    // Null pointers for type and providers are sent as JSON null, while an empty provider list is
    // sent as an empty array. A null context becomes an empty object, so the key holds an object
    // even when the caller has none to give.
    Sdk().Track(eventName, {{"context", context.is_null() ? Properties::object() : context},
                            {"type", type ? Properties(*type) : Properties()},
                            {"providers", providers ? targets : Properties()}});
}

void Pivora::ShowInterstitial(Watched callback, bool ignoreConditions, const std::string& interstitialType) {
    Sdk().ShowInterstitial(interstitialType, ignoreConditions, std::move(callback));
}
bool Pivora::InterstitialCanBeShown() {
    return Sdk().InterstitialCanBeShown();
}
void Pivora::ShowRewardedVideo(Watched callback, const std::string& rewardedType) {
    Sdk().ShowRewardedVideo(rewardedType, std::move(callback));
}
void Pivora::OnRewardedVideoButtonShown(const std::string& rewardedType) {
    Sdk().OnRewardedVideoButtonShown(rewardedType);
}
// The closed callback runs before this call returns, so the caller has to be ready for it by then;
// an empty one is skipped.
void Pivora::ShowGDPRSettings(std::function<void()> closed) {
    Log::Info("[Pivora] Privacy settings shown");
    Sdk().Track("privacy_settings_shown");
    // The desktop screen closes at once.
    if (closed) closed();
}
void Pivora::OnGameInteractable() {
    Sdk().Track("game_interactable");
}
void Pivora::DisableAds() {
    Sdk().SetAdsEnabled(false);
}
void Pivora::EnableAds() {
    Sdk().SetAdsEnabled(true);
}
// The reference points into the facade state: the next start or finish changes the text behind it,
// so copy it to keep it. It is empty until one of those calls has been made.
const std::string& Pivora::CrashReporterLevelState() {
    return State().crashLevel;
}

// --- internal classes ------------------------------------------------------------------------

const platform::PublisherSdk::RemoteItems& DialoraManager::GetItemsJson() {
    return Sdk().GetItemsJson();
}
std::optional<std::string> DialoraManager::FindItem(const std::string& name) {
    // The text is copied, so the caller's result does not depend on the SDK's item staying in
    // place. A missing name gives nullopt, which differs from an item with empty text.
    if (auto* text = Sdk().FindItem(name)) return *text;
    return std::nullopt;
}
bool DialoraManager::GetDebuggerAuthorization() {
    return Sdk().GetDebuggerAuthorization();
}

int AnalyticsManager::Subscribe(Event event, Handler handler) {
    return Sdk().Subscribe(event, std::move(handler));
}
void AnalyticsManager::Unsubscribe(int id) {
    Sdk().Unsubscribe(id);
}
platform::SdkAttribution AnalyticsManager::GetAttributionData() {
    return Sdk().GetAttributionData();
}

AnalyticsStorageHelper& AnalyticsStorageHelper::Instance() {
    static AnalyticsStorageHelper helper;
    return helper;
}
std::string AnalyticsStorageHelper::FirstLaunchDate() const {
    return Sdk().Storage().FirstLaunchDate;
}
int AnalyticsStorageHelper::AppLaunchCount() const {
    return Sdk().Storage().AppLaunchCount;
}
int AnalyticsStorageHelper::GameCount() const {
    return Sdk().Storage().GameCount;
}
int AnalyticsStorageHelper::InterstitialShowCount() const {
    return Sdk().Storage().InterstitialShowCount;
}
int AnalyticsStorageHelper::RewardedVideoShowCount() const {
    return Sdk().Storage().RewardedShowCount;
}

AnalyticsSessionManager& AnalyticsSessionManager::Instance() {
    static AnalyticsSessionManager manager;
    return manager;
}
// This is the SDK's own session and not a copy, so writes through the reference change it.
platform::SdkSession& AnalyticsSessionManager::SessionInfo() {
    return Sdk().Session();
}

std::string AnalyticsUserIdHelper::GetUserId() {
    return Sdk().GetUserId();
}

// Copies the asset on the first call and serves that copy afterwards; null means there is no
// asset. The loaded flag is set even then, so the error is logged once and not on every call.
const AnalyticsSettingsData* AnalyticsSettings::Load() {
    auto& s = State();
    if (!s.settingsLoaded) {
        s.settingsLoaded = true;
        s.settings = s.settingsAsset;
        if (!s.settings) Log::Error("[AnalyticsSettings] Please refresh the Pivora Settings.");
    }
    return s.settings ? &*s.settings : nullptr;
}
// The next Load takes the new asset. Until then a pointer from an earlier Load still shows the old
// settings.
void AnalyticsSettings::SetAsset(std::optional<AnalyticsSettingsData> asset) {
    State().settingsAsset = std::move(asset);
    State().settingsLoaded = false;
}

void OmbrixLog::LogDebug(const std::string& module, const std::string& tag, const std::string& message) {
    Log::Debug(fmt::format("[Ombrix][{}] {} {}", module, tag, message));
}

void MainThreadExecutor::Execute(std::function<void()> action) {
    Sdk().ExecuteOnMainThread(std::move(action));
}

std::string DateTimeExtension::ToIsoFormat(const engine::DateTimeOffset& date, const char* culture) {
    (void)culture;  // every culture the SDK is given writes these fields with ASCII digits and ':'
    // Zero padding gives the fields a fixed width, so month 3 is written as 03 and millisecond 7
    // as 007.
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", date.Year(), date.Month(), date.Day(),
                       date.Hour(), date.Minute(), date.Second(), date.Millisecond());
}

void StringExtension::CopyToClipboard(const std::string& text) {
    Sdk().CopyToClipboard(text);
}

// The debugger loses its registered pages too, so they have to be registered again before an
// opening can show them.
void ResetFacade() {
    State() = FacadeState{};
    Debugger::Reset();
}

// --- debugger --------------------------------------------------------------------------------

Screen::Widget Screen::Make(Kind kind, std::string label) {
    Widget w;
    w.kind = kind;
    w.label = std::move(label);
    return w;
}
void Screen::Label(std::string text) {
    _widgets.push_back(Make(Kind::Label, std::move(text)));
    _widgets.back().depth = _depth;
}
void Screen::Label(std::string text, std::string value) {
    Label(std::move(text));
    // Writes to the widget that the call above has just appended, so nothing may be added between
    // the two.
    _widgets.back().value = std::move(value);
}
void Screen::Button(std::string label, std::function<void()> action) {
    Widget w = Make(Kind::Button, std::move(label));
    w.action = std::move(action);
    w.depth = _depth;
    _widgets.push_back(std::move(w));
}
// The initial value counts only when there is no refresh function, and a negative number is shown
// as 0. The refresh function runs here, during page setup, so a page has to fill the members it
// reads before adding the widget.
void Screen::ButtonWithIntegerInput(std::string label, int initial, std::function<void(int)> action,
                                    std::function<int()> refresh) {
    Widget w = Make(Kind::ButtonWithIntegerInput, std::move(label));
    w.intAction = std::move(action);
    w.intRefresh = std::move(refresh);
    // a field shows what it sets as it is now, not the value the page was written with
    w.number = std::max(0, w.intRefresh ? w.intRefresh() : initial);
    w.depth = _depth;
    _widgets.push_back(std::move(w));
}
void Screen::Toggle(std::string label, bool initial, std::function<void(bool)> action,
                    std::function<bool()> refresh) {
    Widget w = Make(Kind::Toggle, std::move(label));
    w.boolAction = std::move(action);
    w.boolRefresh = std::move(refresh);
    // As with the integer field, a refresh function overrides the initial value.
    w.flag = w.boolRefresh ? w.boolRefresh() : initial;
    w.depth = _depth;
    _widgets.push_back(std::move(w));
}
void Screen::OpenFoldout(std::string title, bool opened) {
    Widget w = Make(Kind::OpenFoldout, std::move(title));
    w.flag = opened;
    // The header keeps the depth of its surroundings and its contents get one more: a foldout
    // opened at depth 0 is stored with 0, and the widgets after it with 1.
    w.depth = _depth++;
    _widgets.push_back(std::move(w));
}
void Screen::CloseFoldout() {
    // The depth is lowered first, so the closing marker gets the same depth as its header. The
    // test keeps a close without an open from making the depth negative.
    if (_depth > 0) --_depth;
    Widget w = Make(Kind::CloseFoldout, {});
    w.depth = _depth;
    _widgets.push_back(std::move(w));
}
// The first match wins, so a label or foldout title hides a later button with the same text, and
// pressing that button then fails. The pointer leads into the widget vector and may dangle once
// another widget is added.
Screen::Widget* Screen::Find(const std::string& label) {
    for (auto& w : _widgets)
        if (w.label == label && w.kind != Kind::CloseFoldout) return &w;
    return nullptr;
}
bool Screen::Press(const std::string& label) {
    auto* w = Find(label);
    // False means that nothing ran: no such label, another kind of widget first under that label,
    // or a button without an action.
    if (!w || w->kind != Kind::Button || !w->action) return false;
    w->action();
    return true;
}
bool Screen::Enter(const std::string& label, int value) {
    auto* w = Find(label);
    if (!w || w->kind != Kind::ButtonWithIntegerInput) return false;
    // Debugger values are counts and levels: never below zero.
    w->number = std::max(0, value);
    // The widget is used again after the action, so an action must not add widgets to this screen
    // or rebuild it.
    if (w->intAction) w->intAction(w->number);
    // Shows what the action achieved: a value it refused gives way to the one still in force.
    if (w->intRefresh) w->number = std::max(0, w->intRefresh());
    return true;
}
bool Screen::Switch(const std::string& label, bool value) {
    auto* w = Find(label);
    if (!w || w->kind != Kind::Toggle) return false;
    w->flag = value;
    if (w->boolAction) w->boolAction(value);
    // The same reading back: if the action did not take effect, the toggle returns to the actual
    // value.
    if (w->boolRefresh) w->flag = w->boolRefresh();
    return true;
}
// Label texts have no refresh function and stay as they were built. A page whose labels change has
// to ask for a new setup through ReSetupScreenOnShown, as the QEV page does for its status.
void Screen::Refresh() {
    for (auto& w : _widgets) {
        if (w.intRefresh) w.number = std::max(0, w.intRefresh());
        if (w.boolRefresh) w.flag = w.boolRefresh();
    }
}

namespace {
// Factories survive a close, while pages are made anew at each opening. Only registrations by name
// add to names, so its indexes need not match those of factories.
struct DebuggerState {
    std::vector<std::function<std::unique_ptr<CustomDebugger>()>> factories;
    std::vector<std::string> names;
    std::vector<Debugger::Page> pages;
    bool open = false;
    Debugger::Conditions conditions;
};
DebuggerState& Dbg() {
    static DebuggerState s;
    return s;
}
// The desktop's debug build is the one with the developer tools.
bool IsDebugBuild() {
    // The macro is used as a value here, so it has to be defined in every build; leaving it
    // undefined would satisfy an #if but not compile on this line.
    return TIDEWIND_DEBUG_TOOLS != 0;
}
}  // namespace

// No duplicate check is made here: registering the same factory twice gives two pages.
void Debugger::RegisterPage(std::function<std::unique_ptr<CustomDebugger>()> factory) {
    Dbg().factories.push_back(std::move(factory));
}

void Debugger::RegisterPage(const std::string& name,
                            std::function<std::unique_ptr<CustomDebugger>()> factory) {
    auto& names = Dbg().names;
    if (std::find(names.begin(), names.end(), name) != names.end()) return;
    names.push_back(name);
    RegisterPage(std::move(factory));
}

void Debugger::TryOpen() {
    auto& c = Dbg().conditions;
    // One true condition is enough, and testing stops there, so the remote authorisation is asked
    // for only when the application, configuration and build have not already decided.
    bool now = c.ApplicationId == TestApplicationId || !c.UsesRemoteConfig || IsDebugBuild() ||
               DialoraManager::GetDebuggerAuthorization() || c.SandboxInstall;
    if (!now) {
        // The store's update status decides; this build has no store to ask, so it stays closed.
        Log::Info("[Debugger] Not opened: waiting for the store's update status");
        return;
    }
    auto& s = Dbg();
    // A debugger that is already open keeps its pages and their screens; the call then only shows
    // the first page again.
    if (!s.open) {
        s.pages.clear();
        // A factory that returns null adds no page.
        for (auto& f : s.factories)
            if (auto page = f()) s.pages.push_back({std::move(page), {}, false});
        // A stable sort keeps pages with equal indexes in registration order. The "Game" page at
        // -1000 comes before the QEV page at 0.
        std::stable_sort(s.pages.begin(), s.pages.end(), [](const Page& a, const Page& b) {
            return a.page->GetOrderIndex() < b.page->GetOrderIndex();
        });
        s.open = true;
    }
    std::string titles;
    for (auto& p : s.pages) titles += (titles.empty() ? "" : ", ") + p.page->GetTitle();
    Log::Info("[Debugger] Opened with {} pages: {}", s.pages.size(), titles);
    // Only the first page is set up on opening; the others wait until Show is called for them.
    if (!s.pages.empty()) Show(0);
}

bool Debugger::IsOpen() {
    return Dbg().open;
}
// Only the flag changes. The pages stay reachable through Pages() until the next opening clears
// them.
void Debugger::Close() {
    Dbg().open = false;
}
std::vector<Debugger::Page>& Debugger::Pages() {
    return Dbg().pages;
}

void Debugger::Show(size_t index) {
    auto& pages = Dbg().pages;
    // An index past the end is ignored.
    if (index >= pages.size()) return;
    auto& p = pages[index];
    // A page built before only has its values read again, unless it asks for a full setup each
    // time.
    if (p.built && !p.page->ReSetupScreenOnShown()) {
        p.screen.Refresh();
        return;
    }
    // SetupScreen appends to what it is given, so without an empty screen a second setup would
    // leave every widget there twice.
    p.screen = Screen{};
    p.page->SetupScreen(p.screen);
    p.built = true;
}

Debugger::Conditions& Debugger::Config() {
    return Dbg().conditions;
}

// Conditions changed through Config() return to their defaults, and names used before can be
// registered again.
void Debugger::Reset() {
    Dbg() = DebuggerState{};
}

}  // namespace tidewind::pivora
