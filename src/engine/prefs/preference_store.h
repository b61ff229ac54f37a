#pragma once
#include <string>
#include <string_view>

namespace tidewind::engine {

// The engine's key-value preference store. Each key holds one value of one kind (integer,
// float or text); reading a key as another kind gives the fallback. A set that returned is
// never dropped: it survives a kill of the process once the store can write.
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

    // Writes between the outermost begin and its commit reach the file together or not at all
    // (reads see them at once). Batches nest; use PreferenceBatch rather than these.
    virtual void BeginBatch() {}
    virtual void CommitBatch() {}
    // False while writes cannot reach permanent storage (a read-only or busy file).
    virtual bool CanSave() const { return true; }
    // True once every write that returned is in permanent storage; false while some is not (a
    // store that cannot write, or a batch still open). What must not be confirmed to the
    // outside before it is saved (a paid purchase's grant) asks this first.
    virtual bool Flush() { return CanSave(); }
};

// One state change's writes as one commit: opened on the current store, committed when the
// scope ends (an exception included, as the game already sees the values).
class PreferenceBatch {
public:
    PreferenceBatch();
    ~PreferenceBatch();
    PreferenceBatch(const PreferenceBatch&) = delete;
    PreferenceBatch& operator=(const PreferenceBatch&) = delete;

private:
    IPreferenceStore* _store;
};

}  // namespace tidewind::engine
