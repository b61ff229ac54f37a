#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "engine/app/command_line.h"

namespace tidewind {

// The composition root: what the program starts with and in which order.
class GameApp {
public:
    // Component types, scenes 0 to 5 and the installer list. Safe to call again.
    static void Configure();
    // Every component and data-asset type a template may name (part of Configure). Safe to call
    // again; tests that load shipped templates call it.
    static void RegisterComponentTypes();
    // Settings from the command line: data directory, preference store, seed,
    // resources root, remote configuration. False, with a log line, when the resources root
    // cannot be played from: nothing should start then.
    static bool ApplyOptions(const engine::CommandLine& options);
    // How the ad-network stand-in answers for the run (`--ad-outcome`): failed loads, closes
    // without the reward, no advertising consent, or CCPA with no consent.
    static void ApplyAdOutcome(const std::string& outcome);
    // Why a resources root cannot be played from (missing, or no sheets), or nothing.
    static std::optional<std::string> CheckResources(const std::filesystem::path& root);
    // From scene 0, as the device starts the game.
    static void Boot();
    // Headless: a fixed 1/60 s per frame, `frames` frames; a run of more than one frame ends with
    // a line saying how it went (frames, level reached, wins, losses).
    static int RunHeadless(int64_t frames);
    // The exit status of a run whose start-up failed (the failure is logged once).
    static constexpr int kStartupFailedStatus = 1;

    // A window when there is a display and the run is not headless (real time,
    // until closed or `--frames`), else headless; `--screenshot` at the end. A failed
    // start-up ends the run (shown in the window first) with kStartupFailedStatus.
    // Every flow still waiting is ended with the run.
    static int Run(const engine::CommandLine& options);
    // Back to a fresh process: scenes, loop, bus, resources, SDK, start-up and
    // preference caches (the store itself stays). For tests and benchmarks.
    static void ResetEngine();

private:
    static int RunFrames(const engine::CommandLine& options);
};

}  // namespace tidewind
