#pragma once
#include <climits>
#include <string>

#include "core/prefs/pref_base.h"

namespace tidewind {

// An integer stored natively, within its valid range: a stored value outside it reads as the
// nearest bound (one line), and a set is held to it, so arithmetic on it cannot overflow.
class PrefInt : public PrefBase<PrefInt, int> {
public:
    PrefInt(std::string key, int defaultValue = 0, int minimum = INT_MIN, int maximum = INT_MAX)
        : PrefBase(std::move(key), defaultValue), _minimum(minimum), _maximum(maximum) {}
    int ReadStore() const;
    void WriteStore(int value) const { engine::PlayerPrefs::SetInt(Key(), value); }
    int Held(int value) const { return Clamp(value); }
    int Clamp(int value) const { return value < _minimum ? _minimum : value > _maximum ? _maximum : value; }
    // Value + delta, saturated at the range.
    int Plus(int delta) const;
    std::string ToString() const;

private:
    int _minimum;
    int _maximum;
};

// A float stored natively.
class PrefFloat : public PrefBase<PrefFloat, float> {
public:
    PrefFloat(std::string key, float defaultValue = 0) : PrefBase(std::move(key), defaultValue) {}
    float ReadStore() const { return engine::PlayerPrefs::GetFloat(Key(), Default()); }
    void WriteStore(float value) const { engine::PlayerPrefs::SetFloat(Key(), value); }
    std::string ToString() const;
};

// A text stored natively; an absent default is the empty text.
class PrefString : public PrefBase<PrefString, std::string> {
public:
    PrefString(std::string key, std::string defaultValue = {})
        : PrefBase(std::move(key), std::move(defaultValue)) {}
    std::string ReadStore() const { return engine::PlayerPrefs::GetString(Key(), Default()); }
    void WriteStore(const std::string& value) const { engine::PlayerPrefs::SetString(Key(), value); }
    std::string ToString() const { return Value(); }
};

// A bool stored as the integer 1 or 0; only 1 reads true.
class PrefBool : public PrefBase<PrefBool, bool> {
public:
    PrefBool(std::string key, bool defaultValue = false) : PrefBase(std::move(key), defaultValue) {}
    bool ReadStore() const { return engine::PlayerPrefs::GetInt(Key(), Default() ? 1 : 0) == 1; }
    void WriteStore(bool value) const { engine::PlayerPrefs::SetInt(Key(), value ? 1 : 0); }
    std::string ToString() const { return Value() ? "True" : "False"; }
};

}  // namespace tidewind
