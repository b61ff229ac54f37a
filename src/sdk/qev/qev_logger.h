#pragma once
#include <exception>
#include <memory>
#include <string>

namespace tidewind::qev {

enum class LogLevel : int { None = 0, Error = 1, Warning = 2, Debug = 3 };

class ICustomLogger {
public:
    virtual ~ICustomLogger() = default;
    virtual void Log(const std::string& tag, const std::string& message, LogLevel level) = 0;
};

// The ad network's log. Called from the plugin's thread too: its two settings are read as snapshots.
class QevLogger {
public:
    static constexpr const char* TAG = "[QevSdk]";

    static LogLevel CurrentLogLevel();
    static void SetCurrentLogLevel(LogLevel level);
    static std::shared_ptr<ICustomLogger> CustomLogger();
    static void SetCustomLogger(std::shared_ptr<ICustomLogger> logger);

    static void LogError(const std::string& message) { Log(message, LogLevel::Error); }
    static void LogError(const std::exception& e) { Log(e.what(), LogLevel::Error); }
    static void LogWarning(const std::string& message) { Log(message, LogLevel::Warning); }
    static void LogDebug(const std::string& message) { Log(message, LogLevel::Debug); }
    static void Log(const std::string& message, LogLevel level);
};

// Routes the ad network's lines into the publisher SDK's log.
class QevSdkCustomLogger : public ICustomLogger {
public:
    void Log(const std::string& tag, const std::string& message, LogLevel level) override;
};

}  // namespace tidewind::qev
