#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/prefs/pref_records.h"
#include "core/views/fresh_on_copy.h"
#include "core/vocabulary/game_enums.h"
#include "data/remote/remote_configs.h"
#include "data/sheets/liveops_sheets.h"
#include "engine/async/task.h"
#include "engine/bus/message_bus.h"
#include "engine/bus/subscription.h"
#include "engine/object/object.h"
#include "ui/monitors/monitors.h"

namespace tidewind::engine {
class InputFieldBase;
}

namespace tidewind {

class Areas;
class Avatars;
class EconomyModule;
class GameMachine;
class LifeModule;
class LiveOpsData;
class ILiveOpsScheduler;
class RemoteConfigModule;
class SceneModule;
class SheetContainer;
class Shop;
struct AreaSheetRow;
struct EconomyUpdateMessage;

struct PlayerProfileUpdateMessage {
    PlayerProfile Profile;
};

// A live-op entry the home page shows (the sheet's slot row already holds the shorter name).
struct HomeLiveOpsSlotEntry {
    tidewind::LiveOps LiveOps = tidewind::LiveOps::None;
    StatefulComponent* View = nullptr;
    const HomeLiveOpsSheet::Slot* Slot = nullptr;
};

// The home page: Play with its lives check, the lives and gold, the level numbers and the
// theme's reward multiplier, the current area, the avatar, and the entries of the live-ops
// that the home slots show.
class HomeMonitor : public PageMonitorBase {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnActivated() override;
    void OnDeactivated() override;

    // The integer nearest to reward / winReward, a half to the even neighbour.
    static int Multiplier(int reward, int winReward);
    // The entry's bottom text: the unlock level, the event's own text, finished or the time left.
    std::string BottomText(LiveOps liveOps) const;

    void OnPlayClicked();
    void UpdateArea();
    void SetArea(const AreaSheetRow& area);
    // Lets the shown area scene's car play its entrance, then its idle; nothing without a scene.
    void PlayAreaAnimation();
    // The area scene shown in place of the area picture, or null.
    engine::GameObject* AreaScene() const { return _sceneInstance.Get(); }
    bool TryGetLiveOpsSlot(LiveOps liveOps, HomeLiveOpsSlotEntry& slot) const;
    const std::vector<HomeLiveOpsSlotEntry>& LiveOpsSlots() const { return *_slots; }
    int CurrentAreaIdx() const { return _currentAreaIdx; }

private:
    void FillLiveOpsSlotElements();
    void CreateLiveOpsSlotElement(const HomeLiveOpsSheet::Slot& slot, LiveOps liveOps,
                                  StatefulComponent* view);
    void RenderLiveOpsElement(const HomeLiveOpsSlotEntry& entry);
    engine::Task<> UpdateView();
    void RenderLife();
    void ShowProfile(const PlayerProfile& profile);
    void ShowMultiplier();
    void OnEconomyUpdate(const EconomyUpdateMessage& message);
    void StartGame();
    void RefreshAreaAnimation();

    std::shared_ptr<GameMachine> _gameMachine;
    std::shared_ptr<SceneModule> _sceneModule;
    std::shared_ptr<LifeModule> _lifeModule;
    std::shared_ptr<EconomyModule> _economyModule;
    std::shared_ptr<LiveOpsData> _liveOpsData;
    std::shared_ptr<ILiveOpsScheduler> _liveOpsModule;
    std::shared_ptr<Areas> _areas;
    std::shared_ptr<Avatars> _avatars;
    std::shared_ptr<Shop> _shop;
    std::shared_ptr<SheetContainer> _sheetContainer;
    std::shared_ptr<RemoteConfigModule> _remoteConfigModule;
    std::shared_ptr<engine::MessageBus> _bus;
    FreshOnCopy<engine::DisposableBag> _subscriptions;
    FreshOnCopy<std::vector<std::function<void()>>> _updateCallbacks, _renderCallbacks;
    FreshOnCopy<std::vector<HomeLiveOpsSlotEntry>> _slots;
    engine::Handle<StatefulComponent> _collectionBarView;
    CollectionBarConfig _collectionBarConfig;
    HomeAnimationConfig _homeAnimationConfig;
    int _currentAreaIdx = -1;
    engine::Handle<engine::GameObject> _sceneInstance;
};

// Celebrates a completed area, then unlocks the next one when the player taps Unlock.
class AreaCompletedMonitor : public MonitorBase {
public:
    static constexpr float CelebrationSeconds = 2.0f;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    engine::Task<> Complete(const AreaSheetRow* previousArea, const AreaSheetRow& unlockedArea);
    void OnUnlockClicked();

private:
    std::shared_ptr<Areas> _areas;
    const AreaSheetRow* _unlockedArea = nullptr;
};

// The nickname and avatar editor; Save stores the profile and tells the home page.
class ProfileEditMonitor : public MonitorBase {
public:
    static constexpr size_t MaxNicknameLength = 16;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void OnActivated() override;

    // What is stored of a typed nickname: without control characters, trimmed, at most
    // MaxNicknameLength characters, and with markup escaped so it shows as typed.
    // Cleaning what is already clean changes nothing.
    static std::string CleanNickname(const std::string& typed);
    // A stored nickname as the player edits it: the markup escape taken out again.
    static std::string EditableNickname(const std::string& stored);
    void SetNickname(const std::string& typed);
    void SelectAvatar(const std::string& id);
    void Save();
    void Close();
    const PlayerProfile& Edited() const { return _profile; }

private:
    void Refresh();
    engine::InputFieldBase* NameField();

    std::shared_ptr<Avatars> _avatars;
    std::shared_ptr<engine::MessageBus> _bus;
    PlayerProfile _profile;
    std::map<std::string, engine::Handle<StatefulComponent>> _avatarViews;
};

}  // namespace tidewind
