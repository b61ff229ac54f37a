/*
 * Turns typed lines into calls of registered commands and keeps what the console shows. Commands,
 * captured log, history and the two flags live in one process-wide State reached through S().
 * Execute splits a line into words, looks up the command, checks each word against its parameter
 * and hands the action an Args of texts that passed, so the accessors of Args only parse again
 * what is known to be well formed. Log lines come in separately, through a sink that CaptureLog
 * adds and Reset removes.
 */
#include "engine/console/debug_console.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "engine/prefs/enum_text.h"

namespace tidewind::engine {
namespace {

struct State {
    std::vector<DebugConsole::Command> commands;
    std::deque<DebugConsole::Line> log;
    std::vector<std::string> history;
    // Zero stands for no sink added; CaptureLog and Reset both branch on it.
    int sink = 0;
    bool visible = false;
    bool performance = false;
};

// Built on first use, so a Register call made while other globals are still being constructed
// finds a live State.
State& S() {
    static State s;
    return s;
}

const char* TypeName(DebugConsole::ParamType type) {
    switch (type) {
        case DebugConsole::ParamType::Bool:
            return "true or false";
        case DebugConsole::ParamType::Int:
            return "a whole number";
        case DebugConsole::ParamType::Float:
            return "a number";
        case DebugConsole::ParamType::Text:
            return "a text";
    }
    return "a text";
}

std::string Usage(const DebugConsole::Command& c) {
    std::string text = c.name;
    for (auto& p : c.params) text += " <" + p.name + ">";
    return text;
}

// The canonical text of a valid argument, or none.
std::optional<std::string> Check(const DebugConsole::Param& p, const std::string& word) {
    switch (p.type) {
        case DebugConsole::ParamType::Bool:
            // Bool arguments are stored as exactly "true" or "false", because Args::Bool compares
            // with "true" alone.
            if (EnumNameEquals(word, "true", true) || word == "1") return "true";
            if (EnumNameEquals(word, "false", true) || word == "0") return "false";
            return std::nullopt;
        case DebugConsole::ParamType::Int: {
            long long v = 0;
            auto* end = word.data() + word.size();
            // from_chars refuses a leading plus, so it is stepped over here; "+007" ends up stored
            // as "7".
            auto [ptr, ec] = std::from_chars(word.data() + (word.starts_with('+') ? 1 : 0), end, v);
            // ptr must reach the end of the word, or "12abc" would pass as 12.
            if (ec != std::errc{} || ptr != end || v < p.minimum || v > p.maximum) return std::nullopt;
            return std::to_string(v);
        }
        case DebugConsole::ParamType::Float: {
            // On an empty word strtod leaves end at the start, which is also the word's end, so
            // the test below would take it for a valid 0.
            if (word.empty()) return std::nullopt;
            char* end = nullptr;
            double v = std::strtod(word.c_str(), &end);
            if (end != word.c_str() + word.size() || !std::isfinite(v) || std::abs(v) > 1e6)
                return std::nullopt;
            return word;
        }
        case DebugConsole::ParamType::Text:
            return word;
    }
    return std::nullopt;
}

}  // namespace

// Throws std::out_of_range for an index past the last argument. The cast is exact as long as the
// parameter's bounds lie within int, as the default ones do.
int DebugConsole::Args::Int(size_t i) const {
    return static_cast<int>(std::strtoll(_values.at(i).c_str(), nullptr, 10));
}

float DebugConsole::Args::Float(size_t i) const {
    return static_cast<float>(std::strtod(_values.at(i).c_str(), nullptr));
}

void DebugConsole::Register(Command command) {
    auto& commands = S().commands;
    // A replacement takes over the old entry's place, so names stay unique; the search in Execute
    // does not stop at a match and relies on that.
    for (auto& c : commands)
        if (EnumNameEquals(c.name, command.name, true)) {
            c = std::move(command);
            return;
        }
    commands.push_back(std::move(command));
}

const std::vector<DebugConsole::Command>& DebugConsole::Commands() {
    return S().commands;
}

void DebugConsole::ClearCommands() {
    S().commands.clear();
}

// One pass with two flags. inWord is kept apart from the word's length so that "" yields an empty
// argument. Quotes may open inside a word: a"b c"d gives ab cd. An unclosed quote runs to the end
// of the line.
std::vector<std::string> DebugConsole::Split(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char ch : line) {
        if (ch == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')) {
            if (inWord) words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is emptied before the next word
            // starts.
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

bool DebugConsole::Execute(std::string_view line) {
    auto words = Split(line);
    if (words.empty()) return false;
    auto& s = S();
    // Stored before the lookup, so a mistyped line can be recalled too; blank lines have already
    // returned.
    s.history.emplace_back(line);
    const Command* command = nullptr;
    for (auto& c : s.commands)
        if (EnumNameEquals(c.name, words[0], true)) command = &c;
    if (!command) {
        Log::Warning("[Console] Unknown command \"{}\"", words[0]);
        return false;
    }
    if (words.size() - 1 != command->params.size()) {
        Log::Warning("[Console] {} takes {} argument{}: {}", command->name, command->params.size(),
                     command->params.size() == 1 ? "" : "s", Usage(*command));
        return false;
    }
    Args args;
    for (size_t i = 0; i < command->params.size(); ++i) {
        auto& p = command->params[i];
        auto value = Check(p, words[i + 1]);
        if (!value) {
            // The range is named only where the parameter narrows it; with the default bounds the
            // general message is used.
            if (p.type == ParamType::Int && (p.minimum != INT32_MIN || p.maximum != INT32_MAX))
                Log::Warning("[Console] {}: {} must be a whole number from {} to {}, not \"{}\"",
                             command->name, p.name, p.minimum, p.maximum, words[i + 1]);
            else
                Log::Warning("[Console] {}: {} must be {}, not \"{}\"", command->name, p.name,
                             TypeName(p.type), words[i + 1]);
            return false;
        }
        args._values.push_back(std::move(*value));
    }
    // copied: a command may register others
    auto action = command->action;
    // The action may change the command list and leave the command pointer dangling, so nothing
    // reads it from here on. A command with an empty action still counts as run.
    if (action) action(args);
    return true;
}

bool DebugConsole::IsVisible() {
    return S().visible;
}

void DebugConsole::SetVisible(bool visible) {
    S().visible = visible;
}

void DebugConsole::SetPerformanceOverlay(bool shown) {
    S().performance = shown;
}

bool DebugConsole::PerformanceOverlay() {
    return S().performance;
}

void DebugConsole::CaptureLog() {
    auto& s = S();
    // A second call must not add a second sink, or each log line would be stored twice.
    if (s.sink) return;
    s.sink = Log::AddSink([](LogLevel level, std::string_view text) {
        auto& log = S().log;
        // the rich-text tags of the start-up reports read as plain text here
        log.push_back({level, Log::ConsoleText(text, false)});
        while (log.size() > kMaxLogLines) log.pop_front();
    });
}

const std::deque<DebugConsole::Line>& DebugConsole::LogLines() {
    return S().log;
}

const std::vector<std::string>& DebugConsole::History() {
    return S().history;
}

void DebugConsole::Reset() {
    auto& s = S();
    // The sink goes first: clearing the state forgets its id, and it could then no longer be
    // removed.
    if (s.sink) Log::RemoveSink(s.sink);
    s = State{};
}

}  // namespace tidewind::engine
