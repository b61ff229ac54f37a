#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "engine/math/math.h"

namespace tidewind {
class Carrier;
class Conveyor;

// Plays the board of the level being shown as a player would: it picks the carrier to tap next.
// Used by the screen crawler to reach a level's outcomes by taps, and by the recorder of the
// level scripts in the tests.
class BoardPlayer {
public:
    struct Policy {
        // Frames to wait on a busy conveyor before a tap whose run has no home yet.
        int patience = 90;
        // Chance of a random pick among the runs with a home.
        double wander = 0.0;
        // Taps only runs without a home, to fill the conveyor and lose.
        bool lose = false;
    };

    explicit BoardPlayer(Policy policy, uint32_t seed = 0) : _policy(policy), _rng(seed) {}

    // The level scene takes taps on its board: the curtain open and, on a guided level, while the
    // tutorial lets a carrier through.
    static bool Playing();
    // A tap on the carrier would be taken: nothing restricts the board, or it is the one allowed.
    static bool Accepts(Carrier* carrier);
    // Shown carriers, in store order.
    static std::vector<Carrier*> Carriers();
    static Conveyor* TheConveyor();
    // Blocks riding the conveyor's slots now.
    static int BlocksOnConveyor();
    // Where a tap lands on the carrier: its tap box's centre in screen pixels; none when it is
    // off the screen.
    static std::optional<engine::Vector2> TapPoint(Carrier* carrier);

    struct Choice {
        Carrier* carrier = nullptr;
        engine::Vector2 point;  // screen pixels
    };
    // The carrier to tap now, or none to wait; `idleFrames` is how long the conveyor has been
    // as it is without a tap.
    std::optional<Choice> Choose(int64_t idleFrames);

private:
    Policy _policy;
    std::mt19937 _rng;
};

}  // namespace tidewind
