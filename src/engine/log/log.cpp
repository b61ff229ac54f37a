/*
 * Sends each log entry to standard error and to the registered sinks, under one lock. Write
 * filters and styles the text for the console, then hands the unchanged text to the sinks.
 * LogCapture is such a sink: it registers itself on construction, stores what arrives and
 * unregisters on destruction.
 */
#include "engine/log/log.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <mutex>

namespace tidewind::engine {
namespace {
struct LogState {
    // The ad network's plugin thread logs too: one writer at a time, sinks included. Recursive:
    // a sink may log or add and remove sinks while it runs.
    std::recursive_mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    LogLevel consoleLevel = LogLevel::Info;
    // Asked once, when the log is first used; redirecting stderr later does not change the
    // styling.
    bool consoleStyled = isatty(fileno(stderr)) == 1;
};
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached by a value cast from outside the enum.
    return "?";
}

std::string Log::ConsoleText(std::string_view text, bool styled) {
    // The reports' rich-text tags: bold and italics on a terminal, nothing in a file or pipe.
    struct Tag {
        std::string_view tag, escape;
    };
    static constexpr std::array<Tag, 4> tags{
        {{"<b>", "\033[1m"}, {"</b>", "\033[22m"}, {"<i>", "\033[3m"}, {"</i>", "\033[23m"}}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Tag* found = nullptr;
        // A '<' that starts none of the four tags is copied like any other character, so text such
        // as "a < b" comes through whole. Tags match exactly, in lower case.
        if (text[i] == '<')
            for (const auto& t : tags)
                if (text.substr(i, t.tag.size()) == t.tag) found = &t;
        if (!found) {
            out.push_back(text[i++]);
            continue;
        }
        if (styled) out.append(found->escape);
        i += found->tag.size();
    }
    return out;
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    if (level >= state.consoleLevel) {
        auto shown = ConsoleText(text, state.consoleStyled);
        // The precision argument of %.*s must be an int, hence the cast.
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(shown.size()), shown.data());
    }
    // Copy: a sink may add or remove sinks while it runs.
    auto sinks = state.sinks;
    // consoleLevel filters stderr alone, so sinks get entries of any level. A sink removed during
    // this loop still receives the current entry from the copy, and other threads wait until the
    // loop ends.
    for (auto& [id, sink] : sinks) sink(level, text);
}

int Log::AddSink(Sink sink) {
    auto& state = State();
    std::lock_guard lock(state.mutex);
    // Ids rise and are not reused, and the map is sorted by id, so sinks run in the order they
    // were added.
    int id = state.nextId++;
    state.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    std::lock_guard lock(State().mutex);
    State().sinks.erase(id);
}

void Log::SetConsoleLevel(LogLevel minimum) {
    std::lock_guard lock(State().mutex);
    State().consoleLevel = minimum;
}

LogCapture::LogCapture() {
    // The sink holds `this`, so the object must stay at its address until the destructor removes
    // the sink.
    _sink = Log::AddSink([this](LogLevel level, std::string_view text) {
        _entries.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(_sink);
}

bool LogCapture::Contains(std::string_view part) const {
    return Count(part) > 0;
}

bool LogCapture::Contains(LogLevel level, std::string_view part) const {
    for (auto& e : _entries)
        if (e.level == level && e.text.find(part) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(std::string_view part) const {
    size_t n = 0;
    for (auto& e : _entries)
        if (e.text.find(part) != std::string::npos) ++n;
    return n;
}

}  // namespace tidewind::engine
