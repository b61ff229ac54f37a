/*
 * Drives the installers through their steps as one coroutine and times each stage. The installers
 * are created from the type list, owned by _installers and lent as plain pointers to the build
 * callback and the PostBuild loop. An exception or a cancellation leaves Run at once, so later
 * steps do not run, _finished stays false and the report stays empty.
 */
#include "core/bootstrap/startup_sequence.h"

#include <cmath>

#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/time/time.h"

namespace tidewind {
using engine::Log;
using engine::Time;

long StartupSequence::CeilMilliseconds(double seconds) {
    // The small subtraction keeps floating-point noise from adding a millisecond: 3.0000000001 ms
    // still gives 3, while 3.1 ms gives 4.
    return static_cast<long>(std::ceil(seconds * 1000.0 - 1e-9));
}

std::string StartupSequence::ErrorText(const std::string& installer, const char* step, const std::exception& e) {
    // No stack traces in this build: the line keeps its shape with an empty one.
    return fmt::format("{} {} error: {}\n\n\n", installer, step, e.what());
}

engine::Task<> StartupSequence::Run(const BootstrapArgs& args, engine::CancellationToken token) {
    co_await engine::DelayFrame(4, engine::PlayerLoopTiming::Update, token);
    const double start = Time::realtimeSinceStartup();

    std::string lines;
    for (auto& type : _types) {
        const double t0 = Time::realtimeSinceStartup();
        auto installer = type.create();
        try {
            co_await installer->Initialize(args);
            // Initialize receives no token, so a cancellation during it is noticed here, before
            // the installer is timed and kept.
            token.ThrowIfCancellationRequested();
        } catch (const engine::OperationCanceledException&) {
            // Caught ahead of the general handler so that a cancellation is not logged as a failed
            // Initialize.
            throw;
        } catch (const std::exception& e) {
            Log::Error(ErrorText(std::string(type.name), "Initialize", e));
            throw;
        }
        // Written before the NextFrame wait, so that frame counts in the report's total but not in
        // this installer's own time.
        lines += fmt::format("  • <i>{}</i> {}ms\n", type.name,
                             CeilMilliseconds(Time::realtimeSinceStartup() - t0));
        _installers.push_back(std::move(installer));
        co_await engine::NextFrame(token);
    }

    // Borrowed pointers: _installers no longer grows and keeps ownership, so they hold through the
    // build and the PostBuild loop.
    std::vector<InstallerBase*> listed;
    for (auto& i : _installers) listed.push_back(i.get());
    const double buildStart = Time::realtimeSinceStartup();
    _build(listed);  // logs and rethrows a failing Install itself
    const long configureMs = CeilMilliseconds(Time::realtimeSinceStartup() - buildStart);

    const double postStart = Time::realtimeSinceStartup();
    for (auto* installer : listed) {
        co_await installer->PostBuild();
        token.ThrowIfCancellationRequested();
    }
    _finished = true;
    const long postMs = CeilMilliseconds(Time::realtimeSinceStartup() - postStart);

    std::string rule;
    for (int i = 0; i < 36; ++i) rule += "─";
    rule += "\n";
    _report = fmt::format("<b>Installer Report</b>: {:.2f} seconds\n", Time::realtimeSinceStartup() - start) + rule +
              lines + rule + fmt::format(" <b>Configure Time</b>: {}ms\n", configureMs) +
              fmt::format(" <b>Post Build Time</b>: {}ms\n", postMs) + rule;
}

}  // namespace tidewind
