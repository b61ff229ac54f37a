#pragma once
#include <string>

#include "core/prefs/pref_base.h"
#include "core/prefs/prefs_serializer.h"

namespace tidewind {

// Any value type stored as text through a serializer. All wrappers of one value type share a
// cache, whatever their serializer.
template <class T>
class PrefValue : public PrefBase<PrefValue<T>, T> {
    using Base = PrefBase<PrefValue<T>, T>;

public:
    PrefValue(std::string key, const IPrefsSerializer<T>* serializer, T defaultValue)
        : Base(std::move(key), std::move(defaultValue)), _serializer(serializer) {}

    const IPrefsSerializer<T>* Serializer() const { return _serializer; }

    T ReadStore() const {
        if (!_serializer) {
            engine::Log::Warning("[PrefValue] serializer not set for type ({})", TypeName<T>());
            return this->Default();
        }
        return _serializer->Deserialize(
            engine::PlayerPrefs::GetString(this->Key(), PrefText(this->Default())));
    }
    void WriteStore(const T& value) const { engine::PlayerPrefs::SetString(this->Key(), TextOf(value)); }

    // For display only, never stored.
    std::string ToString() const { return TextOf(this->Value()); }

private:
    std::string TextOf(const T& value) const {
        if (_serializer) {
            if (std::string text = _serializer->Serialize(value); !text.empty()) return text;
        }
        return PrefText(value);
    }

    const IPrefsSerializer<T>* _serializer;
};

// An enumeration stored as its member's number.
template <engine::NamedEnum E>
class PrefEnum : public PrefValue<E> {
public:
    PrefEnum(std::string key, E defaultValue)
        : PrefValue<E>(std::move(key), &EnumSerializer<E>::Instance(), defaultValue) {}

    // The member's name.
    std::string ToString() const { return engine::EnumToString(this->Value()); }
};

}  // namespace tidewind
