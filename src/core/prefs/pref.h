#pragma once
#include <string>

#include "core/prefs/pref_base.h"

namespace tidewind {

// An integer stored natively.
class PrefInt : public PrefBase<PrefInt, int> {
public:
    PrefInt(std::string key, int defaultValue = 0) : PrefBase(std::move(key), defaultValue) {}
    int ReadStore() const { return engine::PlayerPrefs::GetInt(Key(), Default()); }
    void WriteStore(int value) const { engine::PlayerPrefs::SetInt(Key(), value); }
    std::string ToString() const;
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
