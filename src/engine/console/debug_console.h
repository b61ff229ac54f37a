#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/log.h"

namespace tidewind::engine {

// The developer console: typed commands with typed parameters, and the log it shows.
// The window draws it (console_overlay) in builds with the developer tools; headless, input-script
// lines reach the same commands.
class DebugConsole {
public:
    enum class ParamType { Bool, Int, Float, Text };
    struct Param {
        std::string name;
        ParamType type = ParamType::Text;
        // Integers outside these bounds are refused like a malformed number.
        long long minimum = INT32_MIN;
        long long maximum = INT32_MAX;
    };
    // The parsed arguments of one call, in parameter order.
    class Args {
    public:
        bool Bool(size_t i) const { return _values.at(i) == "true"; }
        int Int(size_t i) const;
        float Float(size_t i) const;
        const std::string& Text(size_t i) const { return _values.at(i); }
        std::vector<std::string> _values;
    };
    struct Command {
        std::string name;
        std::string description;
        std::vector<Param> params;
        std::function<void(const Args&)> action;
    };

    // A later command under the same name replaces the earlier one.
    static void Register(Command command);
    static const std::vector<Command>& Commands();
    static void ClearCommands();

    // Runs one typed line: the command name (case ignored) and its arguments separated by blanks; an
    // argument with blanks goes in double quotes. An unknown command, a missing or extra argument or
    // one of the wrong type answers with one warning and runs nothing. False then.
    static bool Execute(std::string_view line);
    // The words of a line: blank-separated, double quotes group and are dropped.
    static std::vector<std::string> Split(std::string_view line);

    static bool IsVisible();
    static void SetVisible(bool visible);
    static void Toggle() { SetVisible(!IsVisible()); }
    // The on-screen frame-time overlay.
    static void SetPerformanceOverlay(bool shown);
    static bool PerformanceOverlay();

    // The log the window shows, newest last, at most kMaxLogLines; kept from CaptureLog() on.
    static constexpr size_t kMaxLogLines = 400;
    struct Line {
        LogLevel level;
        std::string text;
    };
    static void CaptureLog();
    static const std::deque<Line>& LogLines();
    // The lines typed so far, oldest first (the window's history).
    static const std::vector<std::string>& History();

    // No commands, no log, hidden; for tests.
    static void Reset();
};

}  // namespace tidewind::engine
