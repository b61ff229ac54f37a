/*
 * Filters the ad network's log lines by level and sends each remaining one to a single place, the
 * custom logger if one is set and the engine's log if not. The level is atomic and the logger
 * pointer sits behind a mutex, so both can change while another thread is logging.
 */
#include "sdk/qev/qev_logger.h"

#include <atomic>
#include <mutex>

#include "engine/log/log.h"
#include "sdk/facade/pivora.h"

namespace tidewind::qev {
namespace {
std::atomic<LogLevel> g_level{LogLevel::Debug};
std::mutex g_loggerMutex;
std::shared_ptr<ICustomLogger> g_logger;
}  // namespace

LogLevel QevLogger::CurrentLogLevel() {
    return g_level.load();
}
void QevLogger::SetCurrentLogLevel(LogLevel level) {
    g_level = level;
}

std::shared_ptr<ICustomLogger> QevLogger::CustomLogger() {
    std::lock_guard lock(g_loggerMutex);
    return g_logger;
}
void QevLogger::SetCustomLogger(std::shared_ptr<ICustomLogger> logger) {
    std::lock_guard lock(g_loggerMutex);
    g_logger = std::move(logger);
}

void QevLogger::Log(const std::string& message, LogLevel level) {
    LogLevel current = CurrentLogLevel();
    // A higher number means more detail: at Warning (2) a Debug (3) line is dropped and an Error
    // (1) line passes.
    if (current == LogLevel::None || static_cast<int>(current) < static_cast<int>(level)) return;
    // Works on its own copy of the pointer, so the logger runs outside the lock and survives being
    // replaced meanwhile.
    if (auto logger = CustomLogger()) {
        logger->Log(TAG, message, level);
        return;
    }
    std::string line = std::string(TAG) + " " + message;
    switch (level) {
        case LogLevel::Error:
            engine::Log::Error(line);
            break;
        case LogLevel::Warning:
            engine::Log::Warning(line);
            break;
        case LogLevel::Debug:
            engine::Log::Info(line);
            break;
        default:
            break;
    }
}

void QevSdkCustomLogger::Log(const std::string& tag, const std::string& message, LogLevel level) {
    if (level == LogLevel::None) return;
    pivora::OmbrixLog::LogDebug("Ads", tag, message);
}

}  // namespace tidewind::qev
