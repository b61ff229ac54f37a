#pragma once
#include <map>
#include <optional>
#include <string>

#include "engine/datetime/date_time_offset.h"

// The SDK's small extensions that the integration uses.
namespace tidewind::pivora {

struct BoolExtensions {
    static int ToInt(bool value) { return value ? 1 : 0; }
};

struct DateTimeExtension {
    // "yyyy-MM-ddTHH:mm:ss.fffZ" with the culture's separators (the default culture "fr-FR" and the
    // invariant one write the same digits and ':'); the date is not converted to UTC.
    static std::string ToIsoFormat(const engine::DateTimeOffset& date, const char* culture = nullptr);
};

struct DictionaryExtension {
    // Adds the key only when the value is not null.
    template <class Map, class V>
    static void AddIfNotNull(Map& map, const std::string& key, const V* value) {
        if (value) map[key] = *value;
    }
    // Adds the value only when present.
    template <class Map, class V>
    static void AddIfNotNull(Map& map, const std::string& key, const std::optional<V>& value) {
        if (value) map[key] = *value;
    }
    // The text when not empty, else the default when given, else nothing.
    template <class Map>
    static void AddIfNotNull(Map& map, const std::string& key, const std::string& text,
                             const char* fallback) {
        if (!text.empty())
            map[key] = text;
        else if (fallback)
            map[key] = std::string(fallback);
    }
};

struct StringExtension {
    static void CopyToClipboard(const std::string& text);
};

}  // namespace tidewind::pivora
