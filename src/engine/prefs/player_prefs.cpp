/*
 * Owns the process's current preference store, which starts in memory, and ties each batch to the
 * store it began on.
 */
#include "engine/prefs/player_prefs.h"

#include "engine/prefs/data_paths.h"
#include "engine/prefs/memory_preference_store.h"
#include "engine/prefs/sqlite_preference_store.h"
#include "engine/prefs/store_generation.h"

namespace tidewind::engine {
namespace {
std::unique_ptr<IPreferenceStore>& Current() {
    static std::unique_ptr<IPreferenceStore> store = std::make_unique<MemoryPreferenceStore>();
    return store;
}
uint64_t generation = 0;
}  // namespace

IPreferenceStore& PlayerPrefs::Store() {
    return *Current();
}

void PlayerPrefs::SetStore(std::unique_ptr<IPreferenceStore> store) {
    // The old store is destroyed here, so references from Store() end and no PreferenceBatch may
    // be open across this call.
    Current() = store ? std::move(store) : std::make_unique<MemoryPreferenceStore>();
    // Goes up on each swap, even to another memory store, so a changed number tells that the store
    // was replaced.
    ++generation;
}

uint64_t PreferenceStoreGeneration() {
    return generation;
}

void PlayerPrefs::UseDatabase() {
    SetStore(SqlitePreferenceStore::OpenOrMemory(DataPaths::PreferencesFile()));
}

}  // namespace tidewind::engine

namespace tidewind::engine {

PreferenceBatch::PreferenceBatch() : _store(&PlayerPrefs::Store()) {
    _store->BeginBatch();
}

PreferenceBatch::~PreferenceBatch() {
    _store->CommitBatch();
}

}  // namespace tidewind::engine
