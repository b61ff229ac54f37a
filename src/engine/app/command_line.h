#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/datetime/date_time_offset.h"

namespace tidewind::engine {

// The program's options. Parse never stops on a bad one: every problem goes into `errors`,
// and the program refuses to start when there are any.
struct CommandLine {
    bool headless = false;
    std::optional<int64_t> frames;       // stop after this many frames
    std::optional<uint64_t> seed;        // shared random source
    std::optional<std::string> dataDir;  // preference store location
    std::optional<std::string> remoteConfig;
    std::optional<std::string> resources;
    std::optional<std::string> inputScript;
    std::optional<std::string> screenshot;
    // With --screenshot: where the board's drawn points go, for checking the picture.
    std::optional<std::string> renderProbe;
    std::optional<std::pair<int, int>> size;
    // Phrases in this language instead of the desktop's (a language name such as German).
    std::optional<std::string> language;
    // The id of the notification the player tapped to open the game.
    std::optional<int> notification;
    // The link that launched the game ("tidewind://event/CoinRush").
    std::optional<std::string> deepLink;
    // How the store stand-in ends a purchase: "completed", "failed" or "cancelled".
    std::optional<std::string> purchaseOutcome;
    // How the ad-network stand-in answers: "served", "failed-loads", "unrewarded", "no-consent", "ccpa".
    std::optional<std::string> adOutcome;
    // The instant the clock starts at (it runs on from there), for recorded runs and tests that
    // must not depend on the hour they run at.
    std::optional<DateTimeOffset> clock;
    // Walk every screen by taps from a starting save and write what was found to this folder.
    std::optional<std::string> crawl;
    std::optional<std::string> crawlSave;
    bool help = false;
    bool version = false;
    std::vector<std::string> errors;

    static CommandLine Parse(int argc, const char* const* argv);
    // One line per option.
    static const char* Usage();
};

}  // namespace tidewind::engine
