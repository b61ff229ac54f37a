#pragma once
#include "engine/async/task.h"
#include "engine/object/component.h"

namespace tidewind {

class PrefabModule;

// Returns its own object to the pools one frame after the object is switched
// off (effects that end themselves).
class PrefabReturnerOnDisable : public engine::Component {
public:
    // Tests start each run afresh.
    static void ResetModule() { _prefabModule = nullptr; }

protected:
    void OnDisable() override;

private:
    static PrefabModule* FindModule();
    static engine::Task<> ReturnNextFrame(engine::Handle<PrefabReturnerOnDisable> self, uint64_t serial);
    static inline PrefabModule* _prefabModule = nullptr;
};

}  // namespace tidewind
