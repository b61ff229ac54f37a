#pragma once
// In-process game tests: the taps a player makes before a level plays: Play on the home page,
// where a saved level past the second boots, and a tutorial card's Claim.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/player_prefs.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/frame_loop.h"
#include "game/game_app.h"
#include "platform/sdk/publisher_sdk.h"
#include "screens/home/home_monitor.h"
#include "screens/overlays/transition_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "screens/rewards/reward_claim_monitor.h"
#include "screens/tutorial/level_tutorials.h"
#include "ui/widgets/ui_elements.h"
#include "ui/monitors/monitors.h"

namespace tidewind::test {

// Presses Play when the game has started, the home page is up and the curtain is open; true when
// it did.
inline bool PressPlayAtHome() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto* root = scope ? scope->Container() : nullptr;
    if (!root || root->Resolve<GameMachine>()->ActiveStateName() != "GameMainMenuState") return false;
    auto monitors = root->TryResolve<Monitors>();
    if (!monitors) return false;
    if (auto* curtain = monitors->TryGet<TransitionMonitor>(); curtain && curtain->gameObject()->activeSelf())
        return false;
    auto* home = monitors->TryGet<HomeMonitor>();
    if (!home || !home->gameObject()->activeInHierarchy()) return false;
    home->OnPlayClicked();
    return true;
}

// Taps Claim on a feature or booster card waiting for it (the card a level shows on the level
// where that feature or booster comes in); true when it did.
inline bool ClaimTutorialCard() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto* root = scope ? scope->Container() : nullptr;
    auto monitors = root ? root->TryResolve<Monitors>() : nullptr;
    if (!monitors) return false;
    for (auto* card : {static_cast<CardTutorialBase*>(monitors->TryGet<FeatureTutorial>()),
                       static_cast<CardTutorialBase*>(monitors->TryGet<BoosterTutorial>())}) {
        if (!card || !card->gameObject()->activeInHierarchy()) continue;
        if (auto* claim = card->GetButton(ButtonRole::Claim); claim && claim->IsInteractable()) {
            claim->onClick.Invoke();
            return true;
        }
    }
    return false;
}

// Taps Claim on a reward popup or reveal a home action opened (the daily gold gift, a
// notification's rewards, what an event paid), as a player does before going on; true when it did.
inline bool ClaimHomePopup() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto* root = scope ? scope->Container() : nullptr;
    auto monitors = root ? root->TryResolve<Monitors>() : nullptr;
    if (!monitors) return false;
    MonitorBase* popup = nullptr;
    if (monitors->IsActive<RewardClaimMonitor>()) popup = monitors->TryGet<RewardClaimMonitor>();
    else if (monitors->IsActive<FulfillRewardMonitor>()) popup = monitors->TryGet<FulfillRewardMonitor>();
    auto* button = popup ? popup->GetButton(ButtonRole::Claim) : nullptr;
    if (!button || !button->gameObject()->activeInHierarchy() || !button->IsInteractable()) return false;
    button->onClick.Invoke();
    return true;
}

// The game state machine's active state; empty before the game has started.
inline std::string ActiveGameState() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto* root = scope ? scope->Container() : nullptr;
    return root ? root->Resolve<GameMachine>()->ActiveStateName() : "";
}

// The scene curtain is closed (it holds the board's touches while it is on).
inline bool CurtainOn() {
    auto* scope = ScopeH::FindScope<BootstrapScope>();
    auto* root = scope ? scope->Container() : nullptr;
    auto monitors = root ? root->TryResolve<Monitors>() : nullptr;
    auto* curtain = monitors ? monitors->TryGet<TransitionMonitor>() : nullptr;
    return curtain && curtain->gameObject()->activeSelf();
}

// Tests of the whole game booted in this process: the player's progress in memory, only errors on
// the console, the engine reset before and after each.
struct WholeGameTest : ::testing::Test {
    void SetUp() override {
        engine::Log::SetConsoleLevel(engine::LogLevel::Error);
        GameApp::ResetEngine();
        engine::PlayerPrefs::SetStore(std::make_unique<engine::MemoryPreferenceStore>());
    }
    void TearDown() override { GameApp::ResetEngine(); }
};

// Starts the whole game in this process as the program does, on a saved level; the frames that
// follow boot it.
inline void StartGame(int level) {
    Prefs::Level.Set(level);
    GameApp::Configure();
    platform::PublisherSdk::Instance().Initialize();
    engine::SceneManager::LoadScene(0);
}

// Boots the whole game in this process on a saved level and goes into it as a player does: Play
// at home, Claim on the card the level opens with. True once it plays with the curtain open.
inline bool BootIntoLevel(int level, int frames = 900) {
    StartGame(level);
    bool pressed = false;
    for (int i = 0; i < frames && (ActiveGameState() != "GamePlayingState" || CurtainOn()); ++i) {
        if (!pressed) pressed = PressPlayAtHome();
        // the level where a feature or booster comes in opens with its card
        if (ActiveGameState() == "GameTutorialState") ClaimTutorialCard();
        engine::FrameLoop::Main().Run(1);
    }
    return ActiveGameState() == "GamePlayingState" && !CurtainOn();
}

}  // namespace tidewind::test
