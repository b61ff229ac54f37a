/*
 * Holds the one table of component types behind ComponentRegistry and seeds it with Transform,
 * whose creator, cloner and field reader are written out by hand. Add and both Find overloads go
 * through Types(), so the built-in entry is in place before another type is added or looked up.
 */
#include "engine/object/component_registry.h"

namespace tidewind::engine {

namespace {
using Registry = TypeRegistry<ComponentType>;

Registry& Types() {
    // Built on first use, so registration from static initialisers works in whatever order they
    // run; it is never deleted, so it stays usable during shutdown.
    static Registry* registry = [] {
        auto* r = new Registry();
        ComponentType t;
        t.name = "Transform";
        t.type = typeid(Transform);
        t.isTransform = true;
        t.create = [] { return std::make_unique<Transform>(); };
        t.clone = [](const Component& c) {
            return std::make_unique<Transform>(static_cast<const Transform&>(c));
        };
        // Every transform type reads these first.
        t.readers.push_back([](Component& c, const nlohmann::json& j, TemplateReader& reader) {
            auto& tr = static_cast<Transform&>(c);
            // A missing key leaves the transform untouched. The setter runs only after a complete
            // read, so a half-read value never reaches it.
            auto read = [&](const char* key, auto value, auto set) {
                auto it = j.find(key);
                if (it == j.end()) return;
                if (FieldIO<decltype(value)>::Read(*it, value, reader))
                    set(value);
                else
                    reader.Warn(
                        fmt::format("field \"{}\" of Transform has the wrong type; default kept", key));
            };
            read("position", Vector3(), [&](Vector3 v) { tr.SetLocalPosition(v); });
            read("rotation", Quaternion(), [&](Quaternion q) { tr.SetLocalRotation(q); });
            read("scale", Vector3::one(), [&](Vector3 v) { tr.SetLocalScale(v); });
        });
        r->Add(std::move(t));
        return r;
    }();
    return *registry;
}
}  // namespace

ComponentType* ComponentRegistry::Add(ComponentType type) {
    return Types().Add(std::move(type));
}

const ComponentType* ComponentRegistry::Find(std::string_view typeName) {
    return Types().Find(typeName);
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
    return Types().Find(type);
}

}  // namespace tidewind::engine
