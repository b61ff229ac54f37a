/*
 * Runs the win screen in two forms. The longer one plays the word art, reveals the results step by
 * step, lets a watched ad double the gold, then pays the rewards and moves the game on. The
 * shorter one plays a timed caption and leaves by its next button. Both read the results held by
 * WinMonitor, so these should be in place before activation. Activation starts coroutines that
 * outlive the call, so they hold a handle to their variant to notice when it is gone.
 */
#include "screens/outcome/win_monitor.h"

#include <algorithm>

#include "core/data_containers/core_data_assets.h"
#include "core/extensions/skeletal_extensions.h"
#include "core/prefs/prefs.h"
#include "core/states/game_machine.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/input/touch_input.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "screens/outcome/gift_box_element.h"
#include "screens/outcome/outcome_motion.h"
#include "services/ads/ads_module.h"
#include "services/analytics/analytics_module.h"
#include "services/audio/audio_module.h"
#include "services/economy/economy_module.h"
#include "services/economy/placements.h"
#include "services/economy/win_rewards.h"
#include "services/localization/localization.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitors.h"

namespace tidewind {
using namespace OutcomeMotion;
using engine::Ease;

namespace {
constexpr const char* MainMenuState = "GameMainMenuState";
constexpr const char* StartState = "GameStartState";

engine::SkeletonGraphic* SkeletonUnder(engine::GameObject* object) {
    return object ? object->GetComponentInChildren<engine::SkeletonGraphic>(true) : nullptr;
}

// A world point of a text part, where a flying reward starts.
std::optional<engine::Vector3> WorldPositionOf(TextReference* text) {
    auto* object = TextObject(text);
    if (!object) return std::nullopt;
    return object->transform()->position();
}
}  // namespace

void WinMonitor::SetResults(const ResultArgs& args) {
    _results = args;
    if (args.Rewards) KeepShownWinRewards(*args.Rewards);
}

// Picks home once the level reaches the offset: with an offset of 5, level 4 gives 5 < 5 and goes
// to the start state, while level 5 gives 5 < 6 and goes home.
bool WinContinuesHome(int mainMenuOffset, int level) {
    return mainMenuOffset < level + 1;
}

// Holds from a level value of 10 upward: 9 gives 10 > 10, which is false, and 10 gives 11 > 10.
bool WinOffersMultiplier(int level) {
    return level + 1 > 10;
}

// Changes the list in place and touches only the first gold entry, so gold of 40 and 25 becomes 80
// and 25. A list without gold stays as it is and yields false.
bool DoubleFirstGold(std::vector<RewardInfo>& rewards) {
    auto gold = std::find_if(rewards.begin(), rewards.end(),
                             [](const RewardInfo& r) { return r.Item == Item::Gold; });
    if (gold == rewards.end()) return false;
    *gold = RewardInfo{Item::Gold, gold->Quantity * 2};
    return true;
}

// Services may be missing, so the methods below test them before use. This must run before Setup,
// which reads the remote config module set here.
void WinStandartVariant::Inject(engine::IObjectResolver& resolver) {
    MonitorVariantBase::Inject(resolver);
    _machine = resolver.TryResolve<GameMachine>();
    _audioModule = resolver.TryResolve<AudioModule>();
    _economyModule = resolver.TryResolve<EconomyModule>();
    _sheets = resolver.TryResolve<SheetContainer>();
    _adsModule = resolver.TryResolve<AdsModule>();
    _shop = resolver.TryResolve<Shop>();
    _analyticsModule = resolver.TryResolve<AnalyticsModule>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    _gold->Inject(resolver);
}

WinMonitor* WinStandartVariant::Screen() const {
    return GetComponent<WinMonitor>();
}

void WinStandartVariant::Setup() {
    MonitorVariantBase::Setup();
    SetButtonListener(ButtonRole::Continue, [this] { OnContinue(); });
    SetButtonListener(ButtonRole::RV, [this] { OnRewarded(); });
    _wordArt = SkeletonUnder(GetObject(ObjectRole::WordArt));
    _wellDone = SkeletonUnder(GetObject(ObjectRole::Top));
    _gold->Add(GetInnerComponent(InnerComponentRole::Gold), Placements::LevelWin);
    // Without the module the config keeps its default values, so Continue still has an offset to
    // compare.
    if (_remoteConfigModule)
        _mainMenuOffsetConfig = _remoteConfigModule->GetDataClassNew<MainMenuOffsetConfig>();
}

void WinStandartVariant::Render() {
    MonitorVariantBase::Render();
    // a press during the word art skips it
    if (!*_wordArtCancellation) return;
    // Activate drops the source once the art is over, so later presses cancel nothing.
    for (const auto& finger : engine::TouchInput::Fingers())
        if (finger.Down) {
            (*_wordArtCancellation)->Cancel();
            break;
        }
}

// Cancels the run of an earlier activation before starting the next, so that two runs do not drive
// the same objects. The new source also marks this activation for OnRewarded.
void WinStandartVariant::OnActivated() {
    MonitorVariantBase::OnActivated();
    if (*_activation) (*_activation)->Cancel();
    *_activation = std::make_unique<engine::CancellationTokenSource>();
    Activate((*_activation)->Token()).Forget();
}

// Resets the screen, waits for the word art, then reveals the parts in order. After the art the
// steps take about 1.9 seconds with progress to show (0.6 + 0.6 + 0.4 + 0.3) and 1.3 without; only
// then can Continue be pressed.
engine::Task<> WinStandartVariant::Activate(engine::CancellationToken token) {
    engine::Handle<WinStandartVariant> self(this);
    _revealed = false;
    _continuing = false;
    FeatureSheet::Progress progress;
    if (_sheets && _sheets->Features) progress = _sheets->Features->GetCurrentProgress();
    bool hasProgress = progress.HasProgress();

    if (auto* rewards = GetContainer(ContainerRole::Reward)) rewards->Clear();
    auto* wordArt = GetObject(ObjectRole::WordArt);
    OutcomeMotion::SetActive(wordArt, true);
    SetScale(wordArt, engine::Vector3::one());
    OutcomeMotion::SetActive(GetObject(ObjectRole::Result), false);
    OutcomeMotion::SetActive(GetObject(ObjectRole::Confetti), false);
    // The same scale that Grow starts from, so nothing jumps when the motion begins.
    SetScale(GetObject(ObjectRole::Progress), AlmostZero());
    SetScale(GetObject(ObjectRole::Reward), AlmostZero());
    auto* continueButton = GetButton(ButtonRole::Continue);
    if (continueButton) {
        continueButton->gameObject()->SetActive(true);
        SetScale(continueButton->gameObject(), AlmostZero());
        // The button is tiny but still active, so it must also refuse presses until the reveal
        // ends.
        continueButton->interactable = false;
    }
    if (auto* rv = GetButton(ButtonRole::RV)) rv->gameObject()->SetActive(false);

    *_wordArtCancellation = std::make_unique<engine::CancellationTokenSource>();
    try {
        co_await PlayWordArt((*_wordArtCancellation)->Token());
    } catch (const std::exception&) {
        // skipped, or the art is broken: the results show either way
    }
    // The check comes before the reset because a newer activation may have put its own source into
    // the same field, and resetting that would stop presses from skipping its art.
    if (!self.Get() || token.IsCancellationRequested()) co_return;
    _wordArtCancellation->reset();
    OutcomeMotion::SetActive(wordArt, false);
    OutcomeMotion::SetActive(GetObject(ObjectRole::Result), true);
    OutcomeMotion::SetActive(GetObject(ObjectRole::Progress), hasProgress);

    if (auto* wellDone = GetInnerComponent(InnerComponentRole::WellDone)) {
        if (Localization::IsDefaultLanguage()) {
            StatefulComponentExtensions::SetState(wellDone, StateRole::Skeleton);
            if (auto* skeleton = _wellDone.Get()) skeleton->SetAnimation(0, "animation", false);
        } else {
            StatefulComponentExtensions::SetState(wellDone, StateRole::Text);
            Grow(wellDone->gameObject(), 0.4f, Ease::InOutBack);
        }
    }
    // Filled while the reward object is still scaled to almost zero, so the row is complete before
    // it grows into view.
    FillRewards();
    co_await engine::Delay(0.6f, true, token);

    if (hasProgress) {
        Grow(GetObject(ObjectRole::Progress), 0.4f, Ease::InOutBack);
        if (auto* gift = GetObject(ObjectRole::Gift))
            if (auto* box = gift->GetComponentInChildren<GiftBoxElement>(true)) box->ApplyProgressMotion();
        co_await engine::Delay(0.6f, true, token);
    }
    auto grow = Grow(GetObject(ObjectRole::Reward), 0.4f, Ease::InOutBack);
    co_await grow.ToTask(token);
    co_await engine::Delay(0.3f, true, token);

    if (auto* button = GetButton(ButtonRole::Continue)) {
        SetScale(button->gameObject(), engine::Vector3::one());
        button->interactable = true;
    }
    SetState(WinOffersMultiplier(Prefs::Level.Value()) ? StateRole::RV : StateRole::Reset);
    _revealed = true;
}

// The animation's first event times the confetti; after its end the art holds for 2.7 seconds and
// shrinks over 0.45. The waits share the word art's token, so a press can end the sequence at
// whichever wait it has reached, and the caller goes on to the results.
engine::Task<> WinStandartVariant::PlayWordArt(engine::CancellationToken token) {
    if (_audioModule && _audioModule->Sounds)
        _audioModule->GetPlayer().WithVolumeScale(0.75f).Play(_audioModule->Sounds->Win);
    auto* art = _wordArt.Get();
    auto entry = art ? art->SetAnimation(0, "animation", false) : nullptr;
    co_await Extensions::WaitUntilFirstEvent(entry, token);
    OutcomeMotion::SetActive(GetObject(ObjectRole::Confetti), true);
    co_await Extensions::WaitUntilComplete(entry, token);
    co_await engine::Delay(2.7f, true, token);
    auto shrink = Shrink(GetObject(ObjectRole::WordArt), 0.45f, Ease::InOutBack);
    co_await shrink.ToTask(token);
}

// Rebuilds the row from the screen's results, at the reveal and again after doubling, so 40 gold
// reads 40 and then 80. The gold view is forgotten along with the cleared elements. Without
// rewards the row stays empty.
void WinStandartVariant::FillRewards() {
    auto* container = GetContainer(ContainerRole::Reward);
    if (!container) return;
    container->Clear();
    _goldView = nullptr;
    _goldAmount = 0;
    auto* screen = Screen();
    if (!screen || !screen->Results().Rewards) return;
    for (const auto& reward : *screen->Results().Rewards) {
        auto* element = container->AddStatefulComponent();
        if (!element) break;
        if (_shop) {
            auto icon = _shop->Icons.find(reward.Item);
            if (icon != _shop->Icons.end())
                StatefulComponentExtensions::SetImage(element, ImageRole::Item, icon->second);
            else
                engine::Log::Warning("[WinStandartVariant] No shop icon for item {}",
                                     static_cast<int>(reward.Item));
        }
        StatefulComponentExtensions::SetText(element, TextRole::Quantity, std::to_string(reward.Quantity));
        // Kept for Continue, which starts the flying gold from this element; with several gold
        // entries the last one wins.
        if (reward.Item == Item::Gold) {
            _goldView = element;
            _goldAmount = reward.Quantity;
        }
    }
}

// Counts the shown gold down to zero over 0.25 seconds of real time. The handle is checked on each
// step because the element can go while the tween runs.
void WinStandartVariant::ApplyGoldMotion() {
    auto* view = _goldView;
    if (!view) return;
    engine::Handle<StatefulComponent> target(view);
    engine::Tween::Create(_goldAmount, 0, 0.25f)
        .WithClock(engine::TweenClock::Unscaled)
        .Bind([target](int value) {
            if (auto* v = target.Get())
                StatefulComponentExtensions::SetText(v, TextRole::Quantity, std::to_string(value));
        });
}

// The answer arrives later, so the callback holds a handle to the variant and the address of the
// activation's source. That address is only compared, not dereferenced; it differs once
// OnActivated has put a new source in place.
void WinStandartVariant::OnRewarded() {
    if (!_adsModule || _continuing) return;
    engine::Handle<WinStandartVariant> self(this);
    auto* activation = _activation->get();
    _adsModule->WatchRewardedVideo(Placements::LevelWinMultiplier, [self, activation](bool watched) {
        auto* variant = self.Get();
        // an answer that comes after Continue (or for an earlier win) grants nothing more
        if (!watched || !variant || variant->_continuing || variant->_activation->get() != activation) return;
        auto* screen = variant->Screen();
        if (!screen || !screen->Results().Rewards) return;
        // Must come before OnContinue, which pays what the screen's results hold: after this step
        // 40 gold is paid as 80.
        auto results = screen->Results();
        DoubleFirstGold(*results.Rewards);
        screen->SetResults(results);
        if (PendingWinRewards::Stored.HasValue()) PendingWinRewards::Keep(*results.Rewards);
        variant->FillRewards();
        variant->OnContinue();
    });
}

// The flag is set before the coroutine starts, so a second press or a late ad answer cannot pay
// the rewards twice. Activate clears it for the next win.
void WinStandartVariant::OnContinue() {
    if (_continuing) return;
    _continuing = true;
    Continue().Forget();
}

// Pays the rewards before the first wait, so a screen that goes away during the delay does not
// lose them. It takes no activation token; between the waits only the loss of the variant stops
// it.
engine::Task<> WinStandartVariant::Continue() {
    engine::Handle<WinStandartVariant> self(this);
    if (_monitors) _monitors->DisableRaycaster(this);
    if (auto* button = GetButton(ButtonRole::Continue)) button->gameObject()->SetActive(false);
    if (auto* rv = GetButton(ButtonRole::RV)) rv->gameObject()->SetActive(false);

    auto* screen = Screen();
    if (_economyModule && screen && screen->Results().Rewards) {
        // the balances and the forgetting of the kept rewards reach the store together
        engine::PreferenceBatch batch;
        for (const auto& reward : *screen->Results().Rewards) {
            // Shown in the row but not paid here.
            if (reward.Item == Item::CollectionBarToken) continue;
            EconomyTransaction transaction;
            transaction.Placement = Placements::LevelWin;
            transaction.Item = reward.Item;
            transaction.Units = reward.Quantity;
            // Only gold gets a start point and a target view. If the quantity text is missing, the
            // position stays empty and the gold is still added.
            if (reward.Item == Item::Gold && _goldView) {
                transaction.WorldPosition =
                    WorldPositionOf(StatefulComponentExtensions::GetText(_goldView, TextRole::Quantity));
                transaction.View = GetInnerComponent(InnerComponentRole::Gold);
            }
            _economyModule->Add(transaction);
        }
        // Still inside the batch's scope, which closes before the delay, so the batch is not held
        // open across a wait.
        if (PendingWinRewards::Stored.HasValue()) PendingWinRewards::Stored.DeleteValue();
    }

    co_await engine::Delay(1.7f, true);
    if (!self.Get()) co_return;
    const char* next = WinContinuesHome(_mainMenuOffsetConfig.MainMenuOffset, Prefs::Level.Value())
                           ? MainMenuState
                           : StartState;
    // Input is restored while the rater is up, so the player can answer it, and blocked again
    // before the ad step. When no rater is shown there is nothing to wait for.
    if (_analyticsModule) {
        auto rated = std::make_shared<engine::TaskCompletionSource<>>();
        bool shown = _analyticsModule->TryToShowAppRater([rated](bool) { rated->TrySetResult(); });
        if (shown) {
            if (_monitors) _monitors->RestoreRaycaster(this);
            co_await rated->GetTask();
            if (!self.Get()) co_return;
            if (_monitors) _monitors->DisableRaycaster(this);
        }
    }
    auto machine = _machine;
    auto* monitors = _monitors;
    const void* owner = this;
    // The callbacks hold copies instead of using members, because the variant may be gone when the
    // ad ends. The owner address only has to match the one given to DisableRaycaster.
    auto restore = [monitors, owner](bool) {
        if (monitors) monitors->RestoreRaycaster(owner);
    };
    engine::Handle<WinMonitor> shown(Screen());
    auto complete = [machine, next, monitors, shown] {
        // the screen goes as the game goes on: the next state's screen may not replace it
        if (monitors && shown.Get()) monitors->Deactivate(shown.Get());
        if (machine) machine->RequestStateChange(std::string(next));
    };
    if (_adsModule) {
        _adsModule->WatchInterstitial(Placements::LevelWinContinue, restore, complete);
    } else {
        // Without ads the same two steps run at once, so input does not stay blocked.
        restore(false);
        complete();
    }
}

void WinFireworkVariant::Inject(engine::IObjectResolver& resolver) {
    MonitorVariantBase::Inject(resolver);
    _machine = resolver.TryResolve<GameMachine>();
    _audioModule = resolver.TryResolve<AudioModule>();
}

void WinFireworkVariant::Setup() {
    MonitorVariantBase::Setup();
    _screen = GetComponent<WinMonitor>();
    // Unlike the other form's Continue, this pays nothing and makes no choice of home: the start
    // state comes next.
    SetButtonListener(ButtonRole::Next, [this] {
        if (_monitors && _screen) _monitors->Deactivate(_screen);
        if (_machine) _machine->RequestStateChange(std::string(StartState));
    });
}

void WinFireworkVariant::OnActivated() {
    MonitorVariantBase::OnActivated();
    SetText(TextRole::CurrentLevel,
            Localization::Format("level_upper", _screen ? _screen->Results().Level : 0));
    Play().Forget();
}

// The waits are fixed, and each outlasts the motion it covers: the 0.8 second growth fits in 1.4,
// leaving the caption still for 0.6, and the 0.5 second shrink fits in 0.6. The reward state comes
// about 2.3 seconds after the start.
engine::Task<> WinFireworkVariant::Play() {
    engine::Handle<WinFireworkVariant> self(this);
    try {
        auto play = [this](engine::AudioClipPtr Sounds::*clip) {
            if (_audioModule && _audioModule->Sounds)
                _audioModule->GetPlayer().WithVolumeScale(0.9f).Play(_audioModule->Sounds.get()->*clip);
        };
        play(&Sounds::Win);
        SetState(StateRole::Text);
        auto* caption = GetObject(ObjectRole::LevelCompleted);
        SetScale(caption, AlmostZero());
        co_await engine::Delay(0.3f, true);
        // Checked before going on, because the sound helper captures the variant by plain pointer.
        if (!self.Get()) co_return;
        play(&Sounds::WinText);
        Grow(caption, 0.8f, Ease::InOutBack);
        co_await engine::Delay(1.4f, true);
        if (!self.Get()) co_return;
        Shrink(caption, 0.5f, Ease::InOutBack);
        co_await engine::Delay(0.6f, true);
        if (!self.Get()) co_return;
        SetState(StateRole::Reward);
        play(&Sounds::WinReward);
    } catch (const std::exception&) {
        // a motion that fails leaves the screen as it stands
    }
}

}  // namespace tidewind
