#pragma once
// One level of the whole game, booted in this process as `tidewind --headless --seed N
// --data-dir D [--input-script F]` boots it, stepped a fixed 1/60 s a frame.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/vocabulary/game_enums.h"
#include "engine/bus/message_bus.h"
#include "engine/datetime/date_time_offset.h"
#include "engine/ecs/world.h"
#include "engine/input/input_script.h"
#include "gameplay/outcome/outcome_messages.h"
#include "platform/sdk/publisher_sdk.h"

namespace tidewind {
class Carrier;
class Conveyor;
namespace engine {
class Camera;
}
}  // namespace tidewind

namespace tidewind::test {

// Recorded scripts: tests/data/levels/level_NN_win.txt, NN the level's 1-based number.
std::filesystem::path LevelScriptDir();
std::filesystem::path WinScriptPath(int levelIndex);
// Wins recorded with the blocks riding in their slots: tests/data/levels/level_NN_slot_win.txt,
// played with the remote items of SlotModeConfigPath().
std::filesystem::path SlotWinScriptPath(int levelIndex);
std::filesystem::path SlotModeConfigPath();

class LevelRun {
public:
    // How long the home page shows before Play is pressed.
    static constexpr int kHomeFrames = 180;
    static constexpr uint64_t kSeed = 1;

    // What a run boots with besides its level and script: the publisher's remote items and the
    // game clock's instant at boot.
    struct Setup {
        platform::PublisherSdk::RemoteItems remote;
        std::optional<engine::DateTimeOffset> at;
    };

    // `levelIndex` is the 0-based "Level" preference; `script` is fed as --input-script,
    // `language` as --language, `remoteConfig` as --remote-config.
    LevelRun(int levelIndex, const std::optional<std::filesystem::path>& script,
             const std::optional<std::string>& language = std::nullopt,
             const std::optional<std::filesystem::path>& remoteConfig = std::nullopt, const Setup& setup = {});
    LevelRun(int levelIndex, const std::optional<std::filesystem::path>& script, const Setup& setup)
        : LevelRun(levelIndex, script, std::nullopt, std::nullopt, setup) {}
    ~LevelRun();
    LevelRun(const LevelRun&) = delete;
    LevelRun& operator=(const LevelRun&) = delete;

    void Step(int frames = 1);
    int64_t Frame() const;

    bool Won() const { return _won; }
    bool Lost() const { return _lost; }
    // The level scene this run booted takes taps on its board (the curtain open; on the guided
    // first levels, while the tutorial allows a carrier).
    bool Playing() const;
    // A tap on the carrier would be taken: nothing restricts the board, or it is the one allowed.
    bool Accepts(Carrier* carrier) const;
    // While a tutorial card waits for its Claim button: where to tap it, in screen fractions.
    std::optional<engine::Vector2> ClaimPoint() const;
    // While the home page takes taps: where its Play button is (or the Unlock button of an area
    // popup over it), in screen fractions.
    std::optional<engine::Vector2> PlayPoint() const;
    // The home page is up and takes taps (a saved level past the second boots there).
    bool AtHome() const;

    std::string State() const;
    // The lose system's reason; none outside a level scene.
    std::optional<LoseReason> CurrentLoseReason() const;

    engine::ecs::World* World() const;
    engine::Camera* Camera() const;
    Conveyor* TheConveyor() const;
    // Shown carriers, in store order.
    std::vector<Carrier*> Carriers() const;
    // Where a tap lands on the carrier: its tap box's centre in screen fractions.
    std::optional<engine::Vector2> TapPoint(Carrier* carrier) const;
    int BlocksOnConveyor() const;

    // The level's booster system would take the booster now (for the undo: a transfer to undo).
    bool CanSelectBooster(BoosterType type) const;
    // Where the HUD's booster bar takes a tap for the booster, in screen fractions; none while
    // the HUD is not shown or the slot's button is not tappable.
    std::optional<engine::Vector2> BoosterPoint(BoosterType type) const;
    // The placements of every spend since the run began, in order ("booster_3_used", ...).
    const std::vector<std::string>& Spent() const { return _spent; }

    // A tap fired in frame `frame` through a script player, as --input-script plays it.
    void TapAt(int64_t frame, engine::Vector2 norm);
    // Any script action fired in `frame`, as a script line names it ("tap button Continue").
    void Play(int64_t frame, const std::string& action);

private:
    void Subscribe();

    std::filesystem::path _dataDir;
    bool _subscribed = false;
    std::vector<std::string> _spent;
    bool _won = false;
    bool _lost = false;
    engine::DisposableBag _subs;
    std::vector<std::unique_ptr<engine::InputScriptPlayer>> _taps;
    void PressPlay();
    bool HomeShown() const;
    int _homeFrames = 0;
    bool _pressedPlay = false;
    bool _autoPlay = false;
};

// A script line for a tap in `frame`, in screen fractions.
std::string TapLine(int64_t frame, engine::Vector2 norm);

}  // namespace tidewind::test
