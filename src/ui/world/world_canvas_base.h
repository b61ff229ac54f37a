#pragma once
#include "core/views/game_behaviour_base.h"
#include "ui/stateful/references.h"
#include "ui/stateful/stateful_component.h"
#include "ui/stateful/stateful_view.h"

namespace tidewind {

// A pooled view whose element tree lives on a canvas in the world.
class WorldCanvasBase : public GameBehaviourBase, public RoleAccess<WorldCanvasBase> {
public:
    Ref<StatefulComponent> view;  // when left unset, the tree on the same object

    StatefulComponent* View() const {
        if (auto* v = view.Get()) return v;
        return GetComponent<StatefulComponent>();
    }
    StatefulComponent* OwnedView() const { return View(); }

    void RemapReferences(const engine::ObjectRemap& remap) override { remap.Remap(view); }
};

}  // namespace tidewind
