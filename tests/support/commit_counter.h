#pragma once
// A memory store that counts what reaches it outside a batch and how many outermost batches
// commit: a state change whose writes must land together shows as one commit and no loose write.
#include <string_view>

#include "engine/prefs/memory_preference_store.h"

namespace tidewind::test {

struct CommitCounter : engine::MemoryPreferenceStore {
    int depth = 0, commits = 0, loose = 0;
    void SetInt(std::string_view k, int v) override { Note(), MemoryPreferenceStore::SetInt(k, v); }
    void SetFloat(std::string_view k, float v) override { Note(), MemoryPreferenceStore::SetFloat(k, v); }
    void SetString(std::string_view k, std::string_view v) override {
        Note(), MemoryPreferenceStore::SetString(k, v);
    }
    void DeleteKey(std::string_view k) override { Note(), MemoryPreferenceStore::DeleteKey(k); }
    void BeginBatch() override { ++depth; }
    void CommitBatch() override { commits += --depth == 0; }
    void Note() { loose += depth == 0; }
};

}  // namespace tidewind::test
