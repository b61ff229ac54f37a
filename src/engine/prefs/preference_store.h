#pragma once
#include <string>
#include <string_view>

namespace tidewind::engine {

// The engine's key-value preference store. Each key holds one value of one kind (integer,
// float or text); reading a key as another kind gives the fallback. Every set is durable once
// it returns.
class IPreferenceStore {
public:
    virtual ~IPreferenceStore() = default;

    virtual int GetInt(std::string_view key, int fallback = 0) = 0;
    virtual float GetFloat(std::string_view key, float fallback = 0) = 0;
    virtual std::string GetString(std::string_view key, std::string_view fallback = {}) = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual bool HasKey(std::string_view key) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
};

}  // namespace tidewind::engine
