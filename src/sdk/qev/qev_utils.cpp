/*
 * Reads typed values out of JSON event maps whose entries may be missing, null or of another type,
 * and builds the ad and error records from them. The getters share one lookup, then convert what
 * it finds; an entry that can't be converted gives the caller's fallback. The two record
 * constructors go through these getters but also look at the raw entry for numeric fields, so an
 * absent value passes silently while a present, unreadable one is logged.
 */
#include "sdk/qev/qev_utils.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

#include "sdk/qev/qev_logger.h"

namespace tidewind::qev {
namespace {
// A null map, a non-object, a missing key and a JSON null all give nullptr, so callers need one
// check. The result points into the map and must not outlive it.
const EventMap* Value(const EventMap* map, const std::string& key) {
    if (!map || !map->is_object()) return nullptr;
    auto it = map->find(key);
    if (it == map->end() || it->is_null()) return nullptr;
    return &*it;
}

std::string Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

// Leaves out untouched on failure. The whole trimmed text must be a number: "1.5x" fails because
// parsing stops before the end.
bool ParseDouble(const std::string& raw, double& out) {
    std::string text = Trim(raw);
    // from_chars takes a leading minus but not a plus.
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    if (text.empty()) return false;
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars also accepts "inf" and "nan", hence the finite check.
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}
}  // namespace

std::string QevSdkUtils::ToInvariantString(const EventMap& value) {
    // dump() would put quotes around a string.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    return value.dump();
}

std::string QevSdkUtils::GetStringFromDictionary(const EventMap* map, const std::string& key,
                                                 const std::string& fallback) {
    auto* v = Value(map, key);
    return v ? ToInvariantString(*v) : fallback;
}

bool QevSdkUtils::GetBoolFromDictionary(const EventMap* map, const std::string& key, bool fallback) {
    auto* v = Value(map, key);
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    // Numbers don't count as booleans: 1 gives the fallback.
    if (!v->is_string()) return fallback;
    std::string text = Trim(v->get<std::string>());
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    if (text == "true") return true;
    if (text == "false") return false;
    return fallback;
}

double QevSdkUtils::GetDoubleFromDictionary(const EventMap* map, const std::string& key, double fallback) {
    auto* v = Value(map, key);
    if (!v) return fallback;
    if (v->is_number()) {
        double d = v->get<double>();
        return std::isfinite(d) ? d : fallback;
    }
    double d = 0;
    return ParseDouble(ToInvariantString(*v), d) ? d : fallback;
}

// Fractional values are not rounded: 3.0 becomes the text "3.0", parsing stops at the point, and
// the fallback is returned. The string " +42 " gives 42.
int QevSdkUtils::GetIntFromDictionary(const EventMap* map, const std::string& key, int fallback) {
    auto* v = Value(map, key);
    if (!v) return fallback;
    if (v->is_number_integer()) {
        // Unsigned values are checked in their own type, because a huge one read as long long
        // could turn negative and pass the range test: 18446744073709551615 would become -1.
        if (v->is_number_unsigned()) {
            auto u = v->get<unsigned long long>();
            return u <= static_cast<unsigned long long>(INT_MAX) ? static_cast<int>(u) : fallback;
        }
        auto i = v->get<long long>();
        return i >= INT_MIN && i <= INT_MAX ? static_cast<int>(i) : fallback;
    }
    std::string text = Trim(ToInvariantString(*v));
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    int i = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty() ? i : fallback;
}

QevAdInfo::QevAdInfo(const EventMap& map) {
    Name = QevSdkUtils::GetStringFromDictionary(&map, "name");
    Id = QevSdkUtils::GetStringFromDictionary(&map, "id");
    AdFormat = QevSdkUtils::GetStringFromDictionary(&map, "adFormat");
    CreativeId = QevSdkUtils::GetStringFromDictionary(&map, "creativeId");
    if (auto* raw = Value(&map, "revenue")) {
        // Negative revenue is refused anyway, so -1 can mark a failed read.
        double revenue = QevSdkUtils::GetDoubleFromDictionary(&map, "revenue", -1);
        if (revenue >= 0) {
            Revenue = revenue;
        } else {
            // NaN, infinite, overflowing, negative or no number: no revenue rather than a wrong one.
            QevLogger::LogWarning(fmt::format("Unreadable revenue {} in {}; read as 0", raw->dump(), Name));
        }
    }
}

std::string QevAdInfo::ToString() const {
    return fmt::format("[QevAdInfo: name={}, id={}, adFormat={}, revenue={}, creativeId={}]", Name, Id,
                       AdFormat, Revenue, CreativeId);
}

QevErrorInfo::QevErrorInfo(const EventMap& map) {
    Message = QevSdkUtils::GetStringFromDictionary(&map, "errorMessage");
    if (auto* raw = Value(&map, "errorCode")) {
        // INT_MIN marks a failed read, so a genuine code of -1 is stored without a warning.
        int code = QevSdkUtils::GetIntFromDictionary(&map, "errorCode", INT_MIN);
        if (code != INT_MIN)
            Code = code;
        else
            QevLogger::LogWarning(fmt::format("Unreadable errorCode {}; read as -1", raw->dump()));
    }
}

std::string QevErrorInfo::ToString() const {
    return fmt::format("[ErrorInfo code: {}, message: {}]", Code, Message);
}

}  // namespace tidewind::qev
