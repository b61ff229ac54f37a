#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "core/prefs/pref_records.h"
#include "core/views/fresh_on_copy.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/math/math.h"
#include "engine/random/random.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {

class Avatars;
class LavaQuest;
class LiveOpsModule;

// The lava quest's screen in the live-op host: join, the search scene, the crowd on its
// platform and the playback of the latest result. The crowd is laid out by a generator of
// its own seeded from the run, so one run always looks the same and the shared generator
// is left alone.
class LavaQuestSubMonitor : public SubMonitorBase {
public:
    static constexpr float LayoutWidth = 4.4f;
    static constexpr float LayoutDepth = 1.6f;

    // One stage platform per level count 0 to 10.
    std::vector<Ref<StatefulComponent>> Stages;
    // Canvas units per layout unit: the crowd's grid and the hop arcs are authored in
    // layout units.
    float UnitScale = 85;

    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override;
    void OnDestroy() override;

    // Plays one level result; completes once the host has closed.
    engine::Task<> ShowProgress(LavaQuestGame from, LavaQuestGame to);

    // The jittered grid of a crowd, in layout units; the first offset is the player's.
    static std::vector<engine::Vector3> BuildPlayerOffsets(int count, engine::RandomGenerator& random);
    // How many figures fall in one result.
    static int EliminatedCount(int fromFigures, int toFigures, int fromPlayers, int toPlayers);

    // What the tests read.
    const std::vector<engine::Handle<StatefulComponent>>& Players() const { return *_players; }
    StatefulComponent* GameView() const { return _gameView->Get(); }

private:
    struct HopArgs {
        engine::Vector3 start, end;
        float rotation = 0, delay = 0;
    };
    void SetGameState(const LavaQuestGame& game);
    void CreatePlayers(const LavaQuestGame& game);
    void SetPlayerAvatars();
    void UpdatePlayerRenderOrder();
    void UpdateGameStateView(const LavaQuestGame& game);
    void ShowWin(const LavaQuestGame& game);
    void ShowSearch();
    void ShowInfo();
    void CloseHost();
    int GrandPrize() const;
    void SetProfileAvatar(StatefulComponent* view);
    void CheckTemplate() const;
    engine::Task<> ApplyJumpMotion(engine::Handle<StatefulComponent> element, HopArgs hop,
                                   engine::CancellationToken token);
    void ApplySinkMotion(StatefulComponent* element, engine::CancellationToken token);
    engine::Vector3 StageCentre(int level) const;

    std::shared_ptr<LavaQuest> _controller;
    std::shared_ptr<LiveOpsModule> _liveOpsModule;
    std::shared_ptr<Avatars> _avatars;
    FreshOnCopy<engine::Handle<StatefulComponent>> _infoView, _gameView, _searchView, _joinView, _failView,
        _winView;
    FreshOnCopy<std::unique_ptr<engine::CancellationTokenSource>> _infoCancellation, _progressCancellation;
    FreshOnCopy<engine::Handle<StatefulComponent>> _mainPlayer;
    FreshOnCopy<std::vector<engine::Handle<StatefulComponent>>> _players;
    FreshOnCopy<std::vector<engine::Vector3>> _eliminatePositions;
    FreshOnCopy<engine::RandomGenerator> _random;
    bool _showProgress = false;
    LavaQuestStatus _progressStatus = LavaQuestStatus::NotStarted;
};

void RegisterLavaQuestScreenTypes();

}  // namespace tidewind
