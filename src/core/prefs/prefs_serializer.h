#pragma once
#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/datetime/date_time_offset.h"
#include "engine/log/log.h"
#include "engine/prefs/enum_text.h"

namespace tidewind {

// Turns a preference value into stored text and back.
template <class T>
class IPrefsSerializer {
public:
    virtual ~IPrefsSerializer() = default;
    virtual std::string Serialize(const T& value) const = 0;
    virtual T Deserialize(std::string_view text) const = 0;
};

namespace prefs_detail {
// The stored text as it may appear in a log line: one line, bounded.
std::string LogSafe(std::string_view text);
// The unqualified name of a type, for log lines.
std::string ShortTypeName(const char* mangled);
std::string JsonText(const nlohmann::ordered_json& json);
}  // namespace prefs_detail

template <class T>
std::string TypeName() {
    return prefs_detail::ShortTypeName(typeid(T).name());
}

// Enumerations as the member's number in decimal; reads numbers and exact member names, and
// anything else as the member with value 0.
template <engine::NamedEnum E>
class EnumSerializer final : public IPrefsSerializer<E> {
public:
    static const EnumSerializer& Instance() {
        static const EnumSerializer instance;
        return instance;
    }
    std::string Serialize(const E& value) const override {
        return std::to_string(static_cast<long long>(static_cast<std::underlying_type_t<E>>(value)));
    }
    E Deserialize(std::string_view text) const override {
        if (auto value = engine::EnumParse<E>(text)) return *value;
        engine::Log::Warning("[EnumSerializer] Unreadable {} text \"{}\"; reading it as {}.", TypeName<E>(),
                             prefs_detail::LogSafe(text), engine::EnumToString(E{}));
        return E{};
    }
};

// Timestamps in the round-trip form; unreadable text reads as the system clock's UTC now.
class DateTimeOffsetSerializer final : public IPrefsSerializer<engine::DateTimeOffset> {
public:
    static const DateTimeOffsetSerializer& Instance();
    std::string Serialize(const engine::DateTimeOffset& value) const override;
    engine::DateTimeOffset Deserialize(std::string_view text) const override;
};

// Time spans in the constant form; unreadable text reads as zero.
class TimeSpanSerializer final : public IPrefsSerializer<engine::TimeSpan> {
public:
    static const TimeSpanSerializer& Instance();
    std::string Serialize(const engine::TimeSpan& value) const override;
    engine::TimeSpan Deserialize(std::string_view text) const override;
};

// Records as a compact JSON object of their fields in declaration order (the type's to_json and
// from_json). Empty text reads as the default-built record; so does text that is not a JSON
// object of the record, with one log line.
template <class T>
class JsonSerializer final : public IPrefsSerializer<T> {
public:
    static const JsonSerializer& Instance() {
        static const JsonSerializer instance;
        return instance;
    }
    std::string Serialize(const T& value) const override {
        return prefs_detail::JsonText(nlohmann::ordered_json(value));
    }
    T Deserialize(std::string_view text) const override {
        if (text.empty()) return T{};
        auto json = nlohmann::ordered_json::parse(text, nullptr, false);
        if (json.is_object()) {
            try {
                return json.template get<T>();
            } catch (const nlohmann::json::exception&) {
            }
        }
        engine::Log::Warning("[JsonSerializer] Unreadable {} JSON \"{}\"; reading it as an empty record.",
                             TypeName<T>(), prefs_detail::LogSafe(text));
        return T{};
    }
};

// A value's own text, which its serializer reads back as the same value: member names for
// enumerations, the invariant text of timestamps and time spans, JSON for records.
template <class T>
std::string PrefText(const T& value) {
    if constexpr (engine::NamedEnum<T>) {
        return engine::EnumToString(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return fmt::format("{}", value);
    } else if constexpr (requires { value.ToString(); }) {
        return value.ToString();
    } else {
        return prefs_detail::JsonText(nlohmann::ordered_json(value));
    }
}

}  // namespace tidewind
