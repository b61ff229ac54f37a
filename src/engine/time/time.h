#pragma once
#include <cstdint>

namespace tidewind::engine {

struct TimeState {
    float time = 0, deltaTime = 0, unscaledTime = 0, unscaledDeltaTime = 0;
    float fixedTime = 0, fixedUnscaledTime = 0;
    float fixedDeltaTime = 0.02f, maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    double fixedAccumulator = 0;
};

// The engine clocks, advanced only by FrameLoop. Game time is scaled and
// constant within a frame; fixed time is the time of the current physics step.
class Time {
public:
    static float time() { return s.time; }
    static float deltaTime() { return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime; }
    static float unscaledTime() { return s.unscaledTime; }
    static float unscaledDeltaTime() { return s.unscaledDeltaTime; }
    static float fixedTime() { return s.fixedTime; }
    static float fixedUnscaledTime() { return s.fixedUnscaledTime; }
    static float fixedDeltaTime() { return s.fixedDeltaTime; }
    static float fixedUnscaledDeltaTime() { return s.timeScale > 0 ? s.fixedDeltaTime / s.timeScale : 0; }
    static float timeScale() { return s.timeScale; }
    static float maximumDeltaTime() { return s.maximumDeltaTime; }
    static int64_t frameCount() { return s.frameCount; }
    static bool inFixedTimeStep() { return s.inFixedStep; }
    // Real seconds since the process started, whatever the frame clock does.
    static double realtimeSinceStartup();

    static void SetTimeScale(float scale) { s.timeScale = scale < 0 ? 0 : scale; }
    static void SetFixedDeltaTime(float dt) { s.fixedDeltaTime = dt; }
    static void SetMaximumDeltaTime(float dt) { s.maximumDeltaTime = dt; }

    // Back to a fresh start (frame 0, scale 1); for tests and for the program start.
    static void Reset();

private:
    friend class FrameLoop;
    static inline TimeState s{};
};

}  // namespace tidewind::engine
