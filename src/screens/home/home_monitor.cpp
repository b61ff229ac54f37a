/*
 * Fills and refreshes the home page from the sheets, the remote configs and the services. Inject
 * fetches the collaborators, Setup wires the buttons and bus messages, and OnActivated rebuilds
 * the live-ops entries and reloads the counters, profile and multiplier. Building an entry also
 * registers closures in two lists: the update callbacks run on activation and after an economy
 * message, the render callbacks on each Render. The area picture or scene is separate state,
 * driven through UpdateArea, SetArea and PlayAreaAnimation.
 */
#include "screens/home/home_monitor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/prefs/prefs.h"
#include "core/prefs/time_provider.h"
#include "core/states/game_machine.h"
#include "core/vocabulary/extensions.h"
#include "data/remote/remote_config_module.h"
#include "data/sheets/sheet_container.h"
#include "engine/async/loop_awaiters.h"
#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/log/log_text.h"
#include "engine/object/game_object.h"
#include "engine/skeletal/skeleton_graphic.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "gameplay/home/home_area_scene.h"
#include "screens/home/home_navigation_monitor.h"
#include "screens/level/level_popups.h"
#include "screens/meta/settings_page_monitor.h"
#include "screens/rewards/fulfill_reward_monitor.h"
#include "services/economy/economy_module.h"
#include "services/lives/life_module.h"
#include "services/localization/localization.h"
#include "services/scenes/scene_module.h"
#include "services/views/live_ops_scheduler.h"
#include "ui/assets/screen_data_assets.h"
#include "ui/monitors/monitor_lookup.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;

namespace {
// The theme of the level Play starts, as the level scene will decide it.
ThemeType NextLevelTheme(const SheetContainer* sheets) {
    // An empty Levels sheet counts as missing, so GetCurrent below is not asked for a row when
    // there is none.
    if (!sheets || !sheets->Levels || sheets->Levels->Count() == 0 || !sheets->Constants) return ThemeType::Default;
    try {
        const auto& row = sheets->Levels->GetCurrent(sheets->Constants->GetInt(GameConstant::MaxLevelOffset), 0);
        // A theme written on the level's own row wins; a row left at Default falls through to the
        // theme derived from the ThemeFrequency constant.
        if (row.Theme != ThemeType::Default) return row.Theme;
        return sheets->Levels->GetNextTheme(sheets->Constants->GetInt(GameConstant::ThemeFrequency));
    } catch (const std::exception& e) {
        // A failed lookup costs just the special theme. The exception must not leave here, because
        // ShowMultiplier runs inside OnActivated and the steps after it would be skipped.
        engine::Log::Warning("[HomeMonitor] No theme for the next level: {}", e.what());
        return ThemeType::Default;
    }
}

// A shown copy of the template over its parent's rectangle up to the upper corner, as the page
// lays its area scenes and animated entry icons; the lower anchor and pivot only where given.
engine::GameObject* PlaceCopy(const engine::GameObject* original, engine::Transform* parent,
                              std::optional<engine::Vector2> anchorMin,
                              std::optional<engine::Vector2> pivot) {
    auto* copy = engine::Instantiate(original, parent);
    copy->SetActive(true);
    if (auto* rect = dynamic_cast<engine::RectTransform*>(copy->transform())) {
        rect->SetLocalScale({1, 1, 1});
        if (anchorMin) rect->SetAnchorMin(*anchorMin);
        rect->SetAnchorMax({1, 1});
        if (pivot) rect->SetPivot(*pivot);
        // Position and size are offsets from the anchors and pivot, so they are zeroed after those
        // are set. With a lower anchor of {0, 0} the copy then covers the whole parent; without
        // one, the template's own lower anchor decides where the rectangle begins.
        rect->SetAnchoredPosition({0, 0});
        rect->SetSizeDelta({0, 0});
    }
    return copy;
}

}  // namespace

void HomeMonitor::Inject(engine::IObjectResolver& resolver) {
    PageMonitorBase::Inject(resolver);
    // TryResolve lets a service be absent, so a pointer set here may be null and the methods below
    // test it before use. Keep that test when adding a call.
    _gameMachine = resolver.TryResolve<GameMachine>();
    _sceneModule = resolver.TryResolve<SceneModule>();
    _lifeModule = resolver.TryResolve<LifeModule>();
    _economyModule = resolver.TryResolve<EconomyModule>();
    _liveOpsData = resolver.TryResolve<LiveOpsData>();
    _liveOpsModule = resolver.TryResolve<ILiveOpsScheduler>();
    _areas = resolver.TryResolve<Areas>();
    _avatars = resolver.TryResolve<Avatars>();
    _shop = resolver.TryResolve<Shop>();
    _sheetContainer = resolver.TryResolve<SheetContainer>();
    _remoteConfigModule = resolver.TryResolve<RemoteConfigModule>();
    _bus = resolver.TryResolve<engine::MessageBus>();
}

int HomeMonitor::Multiplier(int reward, int winReward) {
    // Guards the division; a win reward of zero counts as no bonus. Otherwise 120 against 40 gives
    // 3, while the halves go to the even side: 50 / 20 = 2.5 gives 2 and 70 / 20 = 3.5 gives 4.
    if (winReward == 0) return 1;
    return static_cast<int>(std::nearbyint(static_cast<float>(reward) / static_cast<float>(winReward)));
}

void HomeMonitor::Setup() {
    PageMonitorBase::Setup();
    // Both handlers capture this, so their subscriptions are kept in the page's own bag. Without a
    // bus the gold and the avatar change only when the page is activated again.
    if (_bus) {
        *_subscriptions += _bus->Subscribe<EconomyUpdateMessage>([this](const EconomyUpdateMessage& m) { OnEconomyUpdate(m); });
        *_subscriptions += _bus->Subscribe<PlayerProfileUpdateMessage>(
            [this](const PlayerProfileUpdateMessage& m) { ShowProfile(m.Profile); });
    }
    SetButtonListener(ButtonRole::Play, [this] { OnPlayClicked(); });
    // Both callbacks are null: a refill from this button leaves the player at home, unlike the
    // offer in OnPlayClicked, which goes on into the level.
    SetButtonListener(ButtonRole::Refill, [this] { RefillLivesMonitor::Offer(_monitors, nullptr, nullptr); });
    SetButtonListener(ButtonRole::Shop, [this] {
        // the shop is the pager's first page
        if (auto* nav = _monitors ? _monitors->TryGet<HomeNavigationMonitor>() : nullptr) nav->TransitionToIndex(0);
    });
    SetButtonListener(ButtonRole::Settings, [this] {
        if (_monitors) _monitors->Additive<SettingsPageMonitor>(&NoTransition::Instance);
    });
    SetButtonListener(ButtonRole::Avatar, [this] {
        if (_monitors) _monitors->Additive<ProfileEditMonitor>(&NoTransition::Instance);
    });
    _collectionBarView = GetInnerComponent(InnerComponentRole::CollectionBar);
    // The configs are read once per Setup. Without the module both keep their default values, and
    // FillLiveOpsSlotElements and SetArea still read them.
    if (_remoteConfigModule) {
        _collectionBarConfig = _remoteConfigModule->GetDataClassNew<CollectionBarConfig>();
        _homeAnimationConfig = _remoteConfigModule->GetDataClassNew<HomeAnimationConfig>();
    }
}

void HomeMonitor::OnActivated() {
    PageMonitorBase::OnActivated();
    // what a reward reveal gives at home flies to this page's counters
    if (auto* reveal = _monitors ? _monitors->TryGet<FulfillRewardMonitor>() : nullptr)
        reveal->SetTargetViews("GameMainMenuState", {View(), {}});
    // Must come before the update callbacks run at the end of this method, since it empties both
    // callback lists and registers the ones for the new entries.
    FillLiveOpsSlotElements();
    UpdateView().Forget();
    ShowProfile(Prefs::PlayerProfile.Value());
    ShowMultiplier();
    // Gives the new entries their item counts at once; otherwise these would stay unset until the
    // next economy message.
    for (auto& callback : *_updateCallbacks) callback();
}

void HomeMonitor::OnDeactivated() {
    PageMonitorBase::OnDeactivated();
}

void HomeMonitor::Render() {
    PageMonitorBase::Render();
    RenderLife();
    // These closures come from CreateLiveOpsSlotElement, so an entry's visibility, bottom text and
    // badge are brought up to date on each Render.
    for (auto& callback : *_renderCallbacks) callback();
}

void HomeMonitor::FillLiveOpsSlotElements() {
    auto* right = GetContainer(ContainerRole::Right);
    auto* left = GetContainer(ContainerRole::Left);
    // The views and the three lists below are emptied together. The slot entries and the render
    // callbacks hold plain view pointers, so none may outlast the views they were made for.
    if (right) right->Clear();
    if (left) left->Clear();
    _slots->clear();
    _updateCallbacks->clear();
    _renderCallbacks->clear();
    SetState(StateRole::Reset);
    if (auto* bar = _collectionBarView.Get()) bar->gameObject()->SetActive(false);
    if (!_sheetContainer || !_sheetContainer->HomeLiveOps || !_liveOpsModule) return;
    for (const auto& slot : *_sheetContainer->HomeLiveOps) {
        // A locked slot is shown just when its row asks for the lock to be visible; otherwise it
        // takes no place at all.
        if (slot.IsLocked() && !slot.ShowLock) continue;
        LiveOps liveOps = slot.GetCurrent();
        if (!_liveOpsModule->CanShowInHome(liveOps)) continue;
        if (slot.Position == HomeSlotPosition::Top) {
            // The Top slot switches on the page's own collection bar instead of creating an entry.
            // It therefore adds nothing to _slots, and TryGetLiveOpsSlot does not find it.
            if (!_collectionBarConfig.Active) continue;
            SetState(StateRole::Top);
            if (auto* bar = _collectionBarView.Get()) bar->gameObject()->SetActive(true);
            continue;
        }
        // A position other than Top and Left ends up in the right container. If that container is
        // missing, the slot is skipped.
        auto* list = slot.Position == HomeSlotPosition::Left ? left : right;
        auto* view = list ? list->AddStatefulComponent() : nullptr;
        if (!view) continue;
        CreateLiveOpsSlotElement(slot, liveOps, view);
        // The address of the sheet's row is stored, not a copy, so the sheet must keep its rows in
        // place for as long as the entries live.
        _slots->push_back({liveOps, view, &slot});
    }
}

void HomeMonitor::CreateLiveOpsSlotElement(const HomeLiveOpsSheet::Slot& slot, LiveOps liveOps,
                                           StatefulComponent* view) {
    // Stays null when the live-op has no data record. The entry is still created then, with its
    // name, button and bottom text, but without icon, home state or item count.
    const LiveOpsData::Data* data = nullptr;
    if (_liveOpsData) {
        auto it = _liveOpsData->DataByType.find(liveOps);
        if (it != _liveOpsData->DataByType.end()) data = &it->second;
    }
    Ext::SetState(view, StateRole::Reset);
    if (data && data->HomeViewState != StateRole::Unknown) Ext::SetState(view, data->HomeViewState);
    Ext::SetState(view, slot.Position == HomeSlotPosition::Left ? StateRole::Left : StateRole::Right);
    bool locked = slot.IsLocked();
    Ext::SetState(view, locked ? StateRole::Lock : StateRole::Unlock);
    if (auto* icon = Ext::GetImage(view, ImageRole::Icon)) {
        for (auto* child : icon->transform()->children()) engine::Object::Destroy(child->gameObject());
        // A locked entry, or one on a page with animations switched off, gets HomeIcon2 and no
        // skeleton; the others get HomeIcon and, where a template exists, the animated copy.
        bool still = locked || !_homeAnimationConfig.Active;
        if (data) Ext::SetImage(view, ImageRole::Icon, still ? data->HomeIcon2 : data->HomeIcon);
        if (data && !still && data->HomeIconTemplate) {
            // the event's animated icon, laid over the still one
            Ext::SetState(view, StateRole::Skeleton);
            PlaceCopy(data->HomeIconTemplate, icon->transform(), std::nullopt, engine::Vector2{0.5f, 0.5f});
        }
    }
    // the event's name, so an entry reads without opening it
    Ext::SetText(view, TextRole::Name, Extensions::ToLocalizedName(liveOps));
    if (auto* button = Ext::GetButton(view, ButtonRole::Select)) {
        // Old listeners go first, so one tap runs one handler even if the view already had some.
        button->onClick.RemoveAllListeners();
        const auto* s = &slot;
        // The lock is asked again at the tap, through the slot pointer, because the slot may have
        // unlocked since the entry was built. A tap on a locked entry does nothing.
        button->onClick.AddListener([this, s, liveOps] {
            if (!s->IsLocked() && _liveOpsModule)
                _liveOpsModule->Show(liveOps, LiveOpsImpressionTrigger::Manual).Forget();
        });
    }
    HomeLiveOpsSlotEntry entry{liveOps, view, &slot};
    // The entry is captured by value, so the callback does not depend on the local variable or on
    // _slots growing.
    _renderCallbacks->push_back([this, entry] { RenderLiveOpsElement(entry); });
    // the item's picture beside its count says what the number counts
    const IconInfo* itemIcon = nullptr;
    if (data && data->HomeViewItem != Item::None && _shop)
        if (auto it = _shop->Icons.find(data->HomeViewItem); it != _shop->Icons.end()) itemIcon = &it->second;
    // The chip is hidden when no icon was found, so a view cannot keep showing a picture that does
    // not belong to this live-op.
    if (auto* chip = Ext::GetObject(view, ObjectRole::Item))
        if (auto* go = chip->Object.Get()) go->SetActive(itemIcon != nullptr);
    if (itemIcon) Ext::SetImage(view, ImageRole::Item, *itemIcon);
    if (data && data->HomeViewItem != Item::None) {
        Item item = data->HomeViewItem;
        // A handle rather than the plain pointer: the callback may run from an economy message,
        // and it then skips a view that is gone.
        engine::Handle<StatefulComponent> target(view);
        _updateCallbacks->push_back([this, item, target] {
            if (auto* v = target.Get(); v && _economyModule)
                Ext::SetText(v, TextRole::Item, std::to_string(_economyModule->GetAmount(item)));
        });
    }
}

std::string HomeMonitor::BottomText(LiveOps liveOps) const {
    // The cases are tried in order and the first match wins: locked, no scheduler, not joined,
    // completable, time left. The lock is tested first, so a locked event shows its unlock level
    // even without a scheduler.
    auto* slots = _sheetContainer ? _sheetContainer->HomeLiveOps.get() : nullptr;
    auto* slot = slots ? slots->FindSlot(liveOps) : nullptr;
    if (slot && slot->IsLocked()) return Localization::Format("common_level_short", slot->UnlockLevel);
    if (!_liveOpsModule) return {};
    if (!_liveOpsModule->IsJoined(liveOps)) return _liveOpsModule->GetHomeText(liveOps);
    if (_liveOpsModule->CanComplete(liveOps)) return Phrase::FinishedUpper();
    auto* row = _sheetContainer && _sheetContainer->LiveOps ? _sheetContainer->LiveOps->Find(liveOps) : nullptr;
    if (!row) return {};
    // Time left is the refresh moment minus the scheduler's UTC clock, so both sides of the
    // subtraction are in UTC. RenderLiveOpsElement asks for it on each Render, which makes it
    // count down.
    return Extensions::ToReadableString(row->RefreshTimestampUtc.Value() - _liveOpsModule->UtcNow());
}

void HomeMonitor::RenderLiveOpsElement(const HomeLiveOpsSlotEntry& entry) {
    auto* view = entry.View;
    if (!view || !_liveOpsModule) return;
    // Visibility is asked afresh here, so an event that ends while the page is open disappears
    // without a rebuild. Its entry stays in _slots, merely inactive, and can come back the same
    // way.
    bool visible = _liveOpsModule->CanShowInHome(entry.LiveOps);
    if (view->gameObject()->activeSelf() != visible) view->gameObject()->SetActive(visible);
    if (!visible) return;
    Ext::SetText(view, TextRole::Bottom, BottomText(entry.LiveOps));
    // A locked entry keeps its bottom text current but gets no badge update.
    if (entry.Slot && entry.Slot->IsLocked()) return;
    std::string text;
    bool hasBadge = false;
    bool show = _liveOpsModule->CanShowNotificationBadge(entry.LiveOps, text, hasBadge);
    // Without a badge the notification object is left as it is. With one, show decides whether it
    // is visible, and the text is written just in that case.
    if (!hasBadge) return;
    if (auto* object = Ext::GetObject(view, ObjectRole::Notification))
        if (auto* go = object->Object.Get()) go->SetActive(show);
    if (show) Ext::SetText(view, TextRole::Notification, text);
}

engine::Task<> HomeMonitor::UpdateView() {
    // The coroutine can wait over many frames, and the page may be destroyed meanwhile. The handle
    // is therefore tested before a member is touched after each wait.
    engine::Handle<HomeMonitor> self(this);
    SetFormattedText(TextRole::CurrentLevel, {std::to_string(Prefs::Level.Value() + 1)});
    SetFormattedText(TextRole::NextLevel, {std::to_string(Prefs::Level.Value() + 2)});
    // a reward flying to the counter shows its amount when it lands
    while (self.Get() && _economyModule && _economyModule->IsUpdateIntercepted(Item::Gold)) co_await engine::NextFrame();
    if (!self.Get() || !_economyModule) co_return;
    // The amount is read after the wait, not when the update was requested. Several updates
    // waiting at once thus write the same current amount, and their order does not matter.
    SetText(TextRole::Gold, std::to_string(_economyModule->GetAmount(Item::Gold)));
}

void HomeMonitor::OnEconomyUpdate(const EconomyUpdateMessage& message) {
    // Gold goes through UpdateView because it may have to wait for a flying reward. The entries'
    // item counts are rewritten right away, whichever item the message is about.
    if (message.Transaction.Item == Item::Gold) UpdateView().Forget();
    for (auto& callback : *_updateCallbacks) callback();
}

void HomeMonitor::RenderLife() {
    // While a life update is intercepted the whole block keeps its last values, so the counter
    // does not run ahead of the reward on its way to it.
    if (!_lifeModule || (_economyModule && _economyModule->IsUpdateIntercepted(Item::Life))) return;
    std::string time;
    bool unlimited = _lifeModule->IsUnlimited();
    if (unlimited)
        time = Extensions::ToReadableString(_lifeModule->GetUnlimitedTime());
    else if (_lifeModule->IsLifeFull())
        time = Phrase::HomeLifeFull();
    else {
        auto left = _lifeModule->GetRemainingTime();
        // Total minutes are used so that hours are not lost: 75 minutes and 5 seconds show as
        // 75:05. The clamp keeps a countdown that has just run out at 00:00 instead of negative
        // numbers.
        time = fmt::format("{:02}:{:02}", std::max(0, static_cast<int>(left.TotalMinutes())), std::max(0, left.Seconds()));
    }
    SetText(TextRole::Time, time);
    SetText(TextRole::Life, std::to_string(_lifeModule->GetCurrentLife()));
    if (auto* life = GetObject(ObjectRole::Life)) life->SetActive(_lifeModule->IsEnabled());
    if (auto* u = GetObject(ObjectRole::UnlimitedLife)) u->SetActive(unlimited);
}

void HomeMonitor::ShowMultiplier() {
    if (!_sheetContainer || !_sheetContainer->Constants) return;
    ThemeType theme = NextLevelTheme(_sheetContainer.get());
    // Themes other than SuperHard and Hard pick WinReward, which is then divided by itself and
    // gives x1. With a WinReward of 20 and a HardLevelReward of 60, a hard level shows x3.
    auto key = theme == ThemeType::SuperHard ? GameConstant::SuperHardLevelReward
               : theme == ThemeType::Hard    ? GameConstant::HardLevelReward
                                             : GameConstant::WinReward;
    int multiplier = 1;
    try {
        // If a constant cannot be read, the multiplier keeps its starting value of 1 and the label
        // still gets a text.
        multiplier = Multiplier(_sheetContainer->Constants->GetInt(key),
                                _sheetContainer->Constants->GetInt(GameConstant::WinReward));
    } catch (const std::exception& e) {
        engine::Log::Warning("[HomeMonitor] No reward multiplier: {}", e.what());
    }
    SetText(TextRole::Multiplier, "x" + std::to_string(multiplier));
}

void HomeMonitor::ShowProfile(const PlayerProfile& profile) {
    if (auto* image = GetImage(ImageRole::Avatar)) {
        image->gameObject()->SetActive(true);
        try {
            // GetProfileAvatar may throw for an unknown id. The handler then warns once per id, as
            // the id is part of the log key, and leaves the sprite alone if there is no default
            // face either.
            if (_avatars) image->sprite = _avatars->GetProfileAvatar(profile);
        } catch (const std::out_of_range&) {
            // a stored id this build does not know: the default face
            if (engine::LogOnce::First("home-avatar-" + profile.AvatarId))
                engine::Log::Warning("[HomeMonitor] Unknown avatar \"{}\"", profile.AvatarId);
            if (_avatars && _avatars->Characters.count("default")) image->sprite = _avatars->Characters.at("default").Sprite;
        }
    }
}

void HomeMonitor::OnPlayClicked() {
    if (_lifeModule && !_lifeModule->IsLifeAvailable()) {
        // a refill bought here goes straight into the level
        engine::Handle<HomeMonitor> self(this);
        // The offer may be accepted long after this call returns, so the callback holds a handle
        // to the page and does nothing if the page is gone.
        RefillLivesMonitor::Offer(
            _monitors,
            [self] {
                if (auto* home = self.Get()) home->StartGame();
            },
            nullptr);
        return;
    }
    StartGame();
}

void HomeMonitor::StartGame() {
    if (_gameMachine) _gameMachine->RequestStateChange("GameStartState");
}

void HomeMonitor::UpdateArea() {
    if (!_sheetContainer || !_sheetContainer->Areas) return;
    const AreaSheetRow* completed = nullptr;
    // The stored level counts from zero, hence the + 1. When the sheet reports a completed area,
    // the previous one stays on show; the row written to completed is not needed here, just the
    // return value.
    const AreaSheetRow* area = _sheetContainer->Areas->TryGetCompletedArea(Prefs::Level.Value() + 1, completed)
                                   ? _sheetContainer->Areas->GetPreviousArea()
                                   : _sheetContainer->Areas->GetCurrentArea();
    if (area) SetArea(*area);
}

void HomeMonitor::SetArea(const AreaSheetRow& area) {
    int i = area.Index;
    // For the area already shown, the scene and picture are kept and just the car's animation is
    // rewound below. The index starts at -1, so the first real area gets past this test.
    if (i != _currentAreaIdx) {
        if (auto* old = _sceneInstance.Get()) engine::Object::Destroy(old);
        _sceneInstance = {};
        auto* image = GetImage(ImageRole::Area);
        // A scene needs animations switched on, an index inside the list and a non-null template.
        // If one of these fails, the still background is used.
        bool scene = _homeAnimationConfig.Active && _areas && i >= 0 &&
                     i < static_cast<int>(_areas->Scenes.size()) && _areas->Scenes[static_cast<size_t>(i)];
        if (scene && image) {
            // The scene draws the area itself: the picture under it goes.
            image->sprite = nullptr;
            image->SetEnabled(false);
            auto* copy = PlaceCopy(_areas->Scenes[static_cast<size_t>(i)], image->transform(),
                                   engine::Vector2{0, 0}, std::nullopt);
            _sceneInstance = engine::Handle<engine::GameObject>(copy);
        } else if (_areas && i >= 0 && i < static_cast<int>(_areas->Backgrounds.size())) {
            // An earlier area scene may have switched the picture off, so it is switched on again
            // before the new background is set.
            if (image) image->SetEnabled(true);
            SetImage(ImageRole::Area, _areas->Backgrounds[static_cast<size_t>(i)]);
        }
    }
    _currentAreaIdx = i;
    RefreshAreaAnimation();
}

namespace {
engine::SkeletonGraphic* AreaCar(engine::GameObject* scene) {
    auto* area = scene ? scene->GetComponent<HomeAreaScene>() : nullptr;
    return area ? area->Car : nullptr;
}
}  // namespace

void HomeMonitor::RefreshAreaAnimation() {
    auto* car = AreaCar(_sceneInstance.Get());
    if (!car) return;
    // Held at the start of its entrance until the home sequence lets it go.
    auto& state = car->State();
    // Time is stopped before the track is refilled, so the entrance waits at its first frame.
    // Clearing the track first keeps repeated calls from queueing further entrances behind the
    // looping idle.
    state.timeScale = 0;
    state.ClearTrack(0);
    state.AddAnimation(0, "BaseEnter2", false, 0);
    state.AddAnimation(0, "idle", true, 0);
}

void HomeMonitor::PlayAreaAnimation() {
    // Just releases the time that RefreshAreaAnimation stopped; the entrance and idle are already
    // queued there, so SetArea has to come first.
    if (auto* car = AreaCar(_sceneInstance.Get())) car->State().timeScale = 1;
}

bool HomeMonitor::TryGetLiveOpsSlot(LiveOps liveOps, HomeLiveOpsSlotEntry& slot) const {
    for (const auto& s : *_slots)
        if (s.LiveOps == liveOps) {
            slot = s;
            return true;
        }
    // On a miss the output is reset, so the caller cannot go on with an entry from an earlier
    // search.
    slot = {};
    return false;
}

}  // namespace tidewind
