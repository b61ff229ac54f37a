#pragma once
#include <string>
#include <vector>

namespace tidewind {

// Keeps the last error entries of the log for the support form.
class ConsoleListener {
public:
    static constexpr size_t MaxErrorLogs = 3;
    // From the application's start on; again after Reset.
    static void Subscribe();
    // Each kept entry "[Error] message\nstack trace" and a line break, oldest first.
    static void GetErrors(std::string& builder);
    static const std::vector<std::string>& ErrorLogs();
    static void Reset();
};

}  // namespace tidewind
