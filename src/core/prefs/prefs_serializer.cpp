/*
 * Stores timestamps and time spans as text and reads them back, and holds the plain helpers that
 * the header's templates use for log lines and JSON. Text that fails to parse does not raise an
 * error to the caller: it is logged as an excerpt and replaced by a usable value. The two
 * serializers hold no fields, so one const instance of each can serve all callers.
 */
#include "core/prefs/prefs_serializer.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/log/log_text.h"

namespace tidewind {
namespace prefs_detail {

std::string LogSafe(std::string_view text) {
    return engine::LogExcerpt(text);
}

std::string ShortTypeName(const char* mangled) {
    int status = 0;
    // The demangler returns a buffer from malloc, so it is released with std::free, even if
    // copying it into the string throws.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // Drop the namespaces of the outer name, keeping any template arguments as they are.
    size_t end = name.find('<');
    // The search starts at the first '<' and goes backwards, so "tidewind::Box<engine::Color>"
    // gives "Box<engine::Color>". Without a '<', end is npos and the whole name is searched.
    size_t colon = name.rfind("::", end);
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string JsonText(const nlohmann::ordered_json& json) {
    // Replace rather than throw on text that is not UTF-8 (a nickname typed on any keyboard).
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace prefs_detail

const DateTimeOffsetSerializer& DateTimeOffsetSerializer::Instance() {
    static const DateTimeOffsetSerializer instance;
    return instance;
}

std::string DateTimeOffsetSerializer::Serialize(const engine::DateTimeOffset& value) const {
    return value.ToRoundTripString();
}

engine::DateTimeOffset DateTimeOffsetSerializer::Deserialize(std::string_view text) const {
    if (auto value = engine::DateTimeOffset::TryParse(text)) return *value;
    engine::Log::Warning("[DateTimeOffsetSerializer] Unreadable timestamp \"{}\"; reading it as now.",
                         prefs_detail::LogSafe(text));
    return engine::DateTimeOffset::UtcNow();
}

const TimeSpanSerializer& TimeSpanSerializer::Instance() {
    static const TimeSpanSerializer instance;
    return instance;
}

std::string TimeSpanSerializer::Serialize(const engine::TimeSpan& value) const {
    return value.ToString();
}

engine::TimeSpan TimeSpanSerializer::Deserialize(std::string_view text) const {
    if (auto value = engine::TimeSpan::TryParse(text)) return *value;
    engine::Log::Warning("[TimeSpanSerializer] Unreadable time span \"{}\"; reading it as zero.",
                         prefs_detail::LogSafe(text));
    return engine::TimeSpan();
}

}  // namespace tidewind
