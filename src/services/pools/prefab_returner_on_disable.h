#pragma once
#include <memory>

#include "engine/async/task.h"
#include "engine/object/component.h"

namespace tidewind {

class PrefabModule;

// Returns its own object to the pools one frame after the object is switched
// off (effects that end themselves).
class PrefabReturnerOnDisable : public engine::Component {
public:
    // Tests start each run afresh.
    static void ResetModule() { _prefabModule.reset(); }

protected:
    void OnDisable() override;

private:
    static std::shared_ptr<PrefabModule> FindModule();
    static engine::Task<> ReturnNextFrame(engine::Handle<PrefabReturnerOnDisable> self, uint64_t serial);
    // Weak: a restarted game (a new root scope) brings a new module, and the old one is gone.
    static inline std::weak_ptr<PrefabModule> _prefabModule;
};

}  // namespace tidewind
