/*
 * Fills two debugger pages with widgets whose callbacks reach into the running game and the ad
 * SDK. Each setup first reads what its widgets depend on, then appends them in display order. Many
 * callbacks capture the page object, so a page has to outlive the screen it filled. The
 * registration at the end hands over factories, so page objects come into being only when the
 * debugger opens.
 */
#include "sdk/facade/debugger_pages.h"

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "core/vocabulary/enum_names.h"
#include "engine/object/game_object.h"
#include "gameplay/level/level_messages.h"
#include "sdk/facade/sdk_extensions.h"
#include "sdk/qev/qev_sdk.h"
#include "services/economy/economy_module.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

void PRGameDebugger::SetupScreen(pivora::Screen& screen) {
    auto* root = ScopeH::FindScope<BootstrapScope>();
    auto container = root ? root->Container() : nullptr;
    // Without a scope the pointers keep what an earlier setup gave them, null on a first one, so
    // the callbacks test them before use.
    if (container) {
        _gameMachine = container->TryResolve<GameMachine>();
        _economyModule = container->TryResolve<EconomyModule>();
        _bus = container->TryResolve<engine::MessageBus>();
    }
    _monitors = engine::FindObjectOfType<Monitors>(true);

    screen.OpenFoldout("Level", true);
    screen.ButtonWithIntegerInput(
        "Set Level", 1,
        [this](int value) {
            // The field counts levels from 1 and the pref from 0: entering 5 stores 4 and reads
            // back as 5. Zero would store -1, so it changes nothing.
            if (value <= 0) return;
            Prefs::Level.Set(value - 1);
            // as a request by type: a running start is left alone
            if (_gameMachine && !_gameMachine->IsInState("GameStartState"))
                _gameMachine->RequestStateChange(std::string("GameStartState"));
        },
        [] { return Prefs::Level.Value() + 1; });
    screen.Button("Win Game", [this] {
        if (_gameMachine && !_gameMachine->IsInState("GameWinState"))
            _gameMachine->RequestStateChange(std::string("GameWinState"));
    });
    screen.Button("Lose Game", [this] {
        if (_gameMachine && !_gameMachine->IsInState("GameReviveState"))
            _gameMachine->RequestStateChange(std::string("GameReviveState"));
    });
    screen.Toggle(
        "Green", Prefs::GreenLevel.Value(),
        [this](bool on) {
            Prefs::GreenLevel.Set(on);
            // The pref is written first, so a subscriber that reads it sees the value the message
            // carries.
            if (_bus) _bus->Publish(LevelEnvironmentUpdateMessage{on});
        },
        [] { return Prefs::GreenLevel.Value(); });
    screen.CloseFoldout();

    screen.OpenFoldout("UI", true);
    screen.Toggle(
        "Alpha Visibility", _uiAlphaVisibility,
        [this](bool on) {
            // this desktop SDK has no floating access button: the screen layer is all there is
            if (_monitors) _monitors->SetAlphaVisibility(on);
            // Kept even without a screen layer, because the refresh function reads this field and
            // not the layer.
            _uiAlphaVisibility = on;
        },
        [this] { return _uiAlphaVisibility; });
    screen.CloseFoldout();

    screen.OpenFoldout("Economy Items", true);
    for (Item item : AllItems) {
        if (item == Item::None || item == Item::IAP) continue;
        // The item is captured by value, since the loop variable is gone when a callback runs.
        screen.ButtonWithIntegerInput(
            "Set " + EnumName(item), 0,
            [this, item](int value) {
                if (!_economyModule) return;
                EconomyModule::Transaction t;
                t.Item = item;
                t.Units = value;
                _economyModule->Set(t);
            },
            [this, item] { return _economyModule ? _economyModule->GetAmount(item) : 0; });
    }
    screen.CloseFoldout();
}

void QevDebuggerScreen::SetupScreen(pivora::Screen& screen) {
    // Read again at each showing, because this page asks to be set up anew; in between, the
    // toggles read these cached flags.
    _isTestAdsEnabled = qev::QevPreferences::IsTestAdsEnabled();
    _isDebugModeEnabled = qev::QevPreferences::IsDebugModeEnabled();
    screen.Label("Status");
    screen.Label("QEV Initialized", qev::QevSdk::IsSdkInitialized() ? "Yes" : "No");
    screen.Label("Debug Settings");
    screen.Toggle(
        "Enable Test Ads", _isTestAdsEnabled,
        [this](bool on) {
            _isTestAdsEnabled = on;
            qev::QevPreferences::SetTestAdsEnabled(on);
            qev::QevSdk::SetTestAdsEnabled(on);
        },
        [this] { return _isTestAdsEnabled; });
    screen.Toggle(
        "Enable Debug Mode", _isDebugModeEnabled,
        [this](bool on) {
            _isDebugModeEnabled = on;
            qev::QevPreferences::SetDebugModeEnabled(on);
            qev::QevSdk::SetDebugModeEnabled(on);
        },
        [this] { return _isDebugModeEnabled; });
#if TIDEWIND_DEBUG_TOOLS
    screen.Button("Copy SDK Info", [] {
        // An empty snapshot leaves the clipboard as it was.
        auto snapshot = qev::QevSdk::LogSdkStateSnapshot();
        if (!snapshot.empty()) pivora::StringExtension::CopyToClipboard(snapshot);
    });
#endif
}

void RegisterDebuggerPages() {
#if TIDEWIND_DEBUG_TOOLS
    // Registering by name lets this function run twice and still give one page of each.
    pivora::Debugger::RegisterPage("PRGameDebugger", [] { return std::make_unique<PRGameDebugger>(); });
    pivora::Debugger::RegisterPage("QevDebuggerScreen", [] { return std::make_unique<QevDebuggerScreen>(); });
#endif
}

}  // namespace tidewind
