/*
 * Collects error entries from the log through a sink into one static list. Subscribe adds the sink
 * once, with an id of 0 meaning that there is none yet; Reset removes it and empties the list,
 * after which Subscribe works again.
 */
#include "core/console/console_listener.h"

#include <fmt/format.h>

#include "engine/log/log.h"

namespace tidewind {
namespace {
struct State {
    std::vector<std::string> errors;
    int sink = 0;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void ConsoleListener::Subscribe() {
    auto& s = S();
    if (s.sink) return;
    s.sink = engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
        if (level != engine::LogLevel::Error) return;
        auto& errors = S().errors;
        // Makes room before adding: with three entries kept, a fourth error drops the first and
        // the list stays at three.
        if (errors.size() >= MaxErrorLogs) errors.erase(errors.begin());
        // our log carries no stack traces: that part stays empty
        errors.push_back(fmt::format("[{}] {}\n{}", "Error", text, ""));
    });
}

void ConsoleListener::GetErrors(std::string& builder) {
    for (auto& entry : S().errors) {
        builder += entry;
        builder += '\n';
    }
}

const std::vector<std::string>& ConsoleListener::ErrorLogs() {
    return S().errors;
}

void ConsoleListener::Reset() {
    auto& s = S();
    if (s.sink) engine::Log::RemoveSink(s.sink);
    s = State{};
}

}  // namespace tidewind
