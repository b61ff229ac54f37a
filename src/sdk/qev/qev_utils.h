#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace tidewind::qev {

// A parsed native event: text to value.
using EventMap = nlohmann::json;

// Readers of parsed event values; none of them throws. Numbers read in the invariant culture.
struct QevSdkUtils {
    static std::string GetStringFromDictionary(const EventMap* map, const std::string& key,
                                               const std::string& fallback = {});
    static bool GetBoolFromDictionary(const EventMap* map, const std::string& key, bool fallback);
    // Non-finite values (NaN, infinities, overflow) are unparsable.
    static double GetDoubleFromDictionary(const EventMap* map, const std::string& key, double fallback);
    // A value outside the int range is unparsable.
    static int GetIntFromDictionary(const EventMap* map, const std::string& key, int fallback);
    static std::string ToInvariantString(const EventMap& value);
};

// An ad event's payload. A present but unreadable or negative revenue logs one line and reads 0.
class QevAdInfo {
public:
    QevAdInfo() = default;
    explicit QevAdInfo(const EventMap& map);
    std::string Name, Id, AdFormat;
    double Revenue = 0;
    std::string CreativeId;
    std::string ToString() const;
};

// A load failure's payload. A present but unreadable code logs one line and reads -1.
class QevErrorInfo {
public:
    QevErrorInfo() = default;
    explicit QevErrorInfo(const EventMap& map);
    int Code = -1;
    std::string Message;
    std::string ToString() const;
};

}  // namespace tidewind::qev
