#pragma once
#include <map>
#include <optional>
#include <string>

namespace tidewind {

// Base of every live-ops event; one class per event, registered from one ordered list.
class LiveOpsBase {
public:
    virtual ~LiveOpsBase() = default;
    // Extra analytics values of the event; none by default.
    virtual std::optional<std::map<std::string, std::string>> GetAnalyticsData() const { return std::nullopt; }
};

}  // namespace tidewind
