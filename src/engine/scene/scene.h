#pragma once
#include <string>
#include <vector>

namespace tidewind::engine {

class GameObject;

// A loaded scene, by value. `handle` tells loads of the same build index apart;
// a scene whose load has been replaced is no longer valid.
struct Scene {
    int handle = 0;
    int buildIndex = -1;

    bool IsValid() const;
    bool isLoaded() const;
    const std::string& name() const;
    int rootCount() const;
    std::vector<GameObject*> GetRootGameObjects() const;
    bool operator==(const Scene& o) const { return handle == o.handle; }
};

}  // namespace tidewind::engine
