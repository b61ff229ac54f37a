#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tidewind {

// The console's commands: persisted state, the economy, the level, the language, the conveyor
// speed and deep links. Each answers with at most one log line; one given a bad argument answers
// with one warning and changes nothing. Services come from the root container.
class ConsoleMethods {
public:
    // Registers the commands with the console (again after the console's reset).
    static void Register();
    // What the headless input script's `console ...` lines run: a command line, or `show` / `hide`
    // for the console's window.
    static void RunScriptLine(std::string_view line);
    // The first line of `lines` (line-feed separated) that starts with `id`, case ignored.
    static std::optional<std::string> FindLevelSheetLine(std::string_view lines, std::string_view id);
};

}  // namespace tidewind
