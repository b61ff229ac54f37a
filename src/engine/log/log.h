#pragma once
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewind::engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The engine's log: every entry is one text at one level, handed to every sink.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Write(LogLevel level, std::string_view text);
    static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }

    template <class... A>
    static void Info(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Warning(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Error(fmt::format_string<A...> f, A&&... a) {
        Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }

    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // The standard-error sink; on by default, the tests switch it to warnings and up.
    static void SetConsoleLevel(LogLevel minimum);
    static const char* LevelName(LogLevel level);
    // An entry as the standard-error sink shows it: the rich-text tags <b> and <i> become
    // terminal bold and italics when `styled` (stderr is a terminal), else they are dropped.
    static std::string ConsoleText(std::string_view text, bool styled);
};

// Collects every entry written while it lives; for tests.
class LogCapture {
public:
    struct Entry {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Entry>& Entries() const { return _entries; }
    bool Contains(std::string_view part) const;
    bool Contains(LogLevel level, std::string_view part) const;
    size_t Count(std::string_view part) const;
    void Clear() { _entries.clear(); }

private:
    std::vector<Entry> _entries;
    int _sink;
};

}  // namespace tidewind::engine
