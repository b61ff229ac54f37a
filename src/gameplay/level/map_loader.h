#pragma once
#include "engine/object/component.h"

namespace tidewind {

// Places the level's map decoration, "Maps/<Map>", at the scene root.
class MapLoader : public engine::Component {
public:
    void CreateMap();
    engine::GameObject* Map() const { return _map; }

protected:
    void Awake() override { CreateMap(); }

private:
    engine::GameObject* _map = nullptr;
};

}  // namespace tidewind
