#pragma once
#include "engine/object/component.h"
#include "engine/object/object.h"

namespace tidewind::engine {
class SkeletonGraphic;
}

namespace tidewind {

// The root of an area's home-screen scene: it hands the home page the area's animated car.
class HomeAreaScene : public engine::Component {
public:
    engine::SkeletonGraphic* Car = nullptr;
};

}  // namespace tidewind
