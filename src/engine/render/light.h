#pragma once
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"

namespace tidewind::engine {

namespace detail {
template <class T>
class InstanceList;
}

enum class LightType { Spot = 0, Directional = 1, Point = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

// A light shining along its object's forward axis. Only directional lights are
// drawn; the first running one lights the scene.
class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1;
    LightShadows shadows = LightShadows::None;

    Light();
    Light(const Light& other);
    ~Light() override;

    static const std::vector<Light*>& All();

private:
    friend class detail::InstanceList<Light>;
    size_t _registryIndex = 0;
};

}  // namespace tidewind::engine
