/*
 * Describes component types by name so that templates can create and fill them from JSON and
 * clones can copy them. Register stores a creator, and a cloner where the type can be copied;
 * FieldIO then supplies, per field type, a reader and a remapper. Plain values are read at once,
 * while references are checked for shape and queued on the TemplateReader, because their targets
 * may not be built yet. After cloning, the stored remaps redirect reference fields to the new
 * tree.
 */
#pragma once
#include <fmt/format.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/game_object.h"
#include "engine/resources/type_registry.h"

namespace tidewind::engine {

// Handed to field readers while a template is built. References are resolved
// once the whole tree exists.
class TemplateReader {
public:
    explicit TemplateReader(std::string path) : _path(std::move(path)) {}
    const std::string& path() const { return _path; }
    GameObject* root() const { return _root; }
    void SetRoot(GameObject* root) { _root = root; }

    // Steps may hold addresses of fields, so the components they fill must stay in place until
    // RunDeferred.
    void Defer(std::function<void()> step) { _deferred.push_back(std::move(step)); }
    void RunDeferred();
    // {"ref": "Child/Sub"} inside this template ("" is its root), or
    // {"template": "Resource/Path"} for another template.
    GameObject* FindObject(const nlohmann::json& ref);
    void Warn(std::string_view text) const;

private:
    std::string _path;
    GameObject* _root = nullptr;
    std::vector<std::function<void()>> _deferred;
};

namespace detail {
// Finds what a reference to an object means for a field of type T: the object itself, its
// transform or its first matching component. The transform needs a cast because T may be a
// subclass the object does not have; the result is then null, as it is for a null object.
template <class T>
T* PickFrom(GameObject* go) {
    if (!go) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>)
        return go;
    else if constexpr (std::is_base_of_v<Transform, T>)
        return dynamic_cast<T*>(go->transform());
    else
        return go->GetComponent<T>();
}
// The array length must match exactly. Members are written as they are read, so [1, 2, "a"] fails
// with the first two already changed; callers that need the old value must read into a temporary.
template <class V>
bool ReadFloats(const nlohmann::json& j, V& out, std::initializer_list<float V::*> members) {
    if (!j.is_array() || j.size() != members.size()) return false;
    size_t i = 0;
    for (auto m : members) {
        if (!j[i].is_number()) return false;
        out.*m = j[i++].get<float>();
    }
    return true;
}
}  // namespace detail

// How one field type reads from template JSON and is remapped on a clone.
template <class F, class Enable = void>
struct FieldIO {
    static bool Read(const nlohmann::json& j, F& out, TemplateReader&) {
        // bool has to be tested before the arithmetic branch, which would otherwise take it and
        // accept numbers.
        if constexpr (std::is_same_v<F, bool>) {
            if (!j.is_boolean()) return false;
            out = j.get<bool>();
        } else if constexpr (std::is_arithmetic_v<F>) {
            // Any JSON number passes, so 2.7 read into an int field becomes 2, with no range
            // check.
            if (!j.is_number()) return false;
            out = j.get<F>();
        } else if constexpr (std::is_enum_v<F>) {
            // Only the JSON type is checked; a number that matches no enumerator is still stored.
            if (!j.is_number_integer()) return false;
            out = static_cast<F>(j.get<std::underlying_type_t<F>>());
        } else if constexpr (std::is_same_v<F, std::string>) {
            if (!j.is_string()) return false;
            out = j.get<std::string>();
        } else if constexpr (std::is_same_v<F, nlohmann::json>) {
            out = j;
        } else if constexpr (std::is_same_v<F, Vector2>) {
            return detail::ReadFloats(j, out, {&Vector2::x, &Vector2::y});
        } else if constexpr (std::is_same_v<F, Vector3>) {
            return detail::ReadFloats(j, out, {&Vector3::x, &Vector3::y, &Vector3::z});
        } else if constexpr (std::is_same_v<F, Vector4>) {
            return detail::ReadFloats(j, out, {&Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w});
        } else if constexpr (std::is_same_v<F, Color>) {
            // Three numbers mean an opaque colour; alpha is set here because ReadFloats fills only
            // the listed members.
            if (j.is_array() && j.size() == 3) {
                out.a = 1;
                return detail::ReadFloats(j, out, {&Color::r, &Color::g, &Color::b});
            }
            return detail::ReadFloats(j, out, {&Color::r, &Color::g, &Color::b, &Color::a});
        } else if constexpr (std::is_same_v<F, Rect>) {
            return detail::ReadFloats(j, out, {&Rect::x, &Rect::y, &Rect::width, &Rect::height});
        } else if constexpr (std::is_same_v<F, Quaternion>) {
            // Euler degrees, or x, y, z, w.
            Vector3 e;
            // The array length picks the form: three numbers are angles, otherwise four are
            // required. Reading into e keeps a failed first attempt from touching out.
            if (detail::ReadFloats(j, e, {&Vector3::x, &Vector3::y, &Vector3::z})) {
                out = Quaternion::Euler(e);
                return true;
            }
            if (!detail::ReadFloats(j, out, {&Quaternion::x, &Quaternion::y, &Quaternion::z, &Quaternion::w}))
                return false;
            // Rotating a vector assumes unit length, so hand-written values are rescaled: [0, 0,
            // 0, 2] becomes the identity, as does all zeros.
            out = out.Normalized();
        } else {
            // The condition depends on F, so it fails the build only when an unsupported field
            // type is really used.
            static_assert(sizeof(F) == 0, "no template reader for this field type; use Reader()");
        }
        return true;
    }
    static void Remap(F&, const ObjectRemap&) {}
};

namespace detail {
// A reference field, T* or Handle<T>, filled once the tree exists.
template <class T, class Ref>
bool ReadReference(const nlohmann::json& j, Ref& out, TemplateReader& reader) {
    // Cleared first, so a null, malformed or unresolved reference leaves the field empty rather
    // than holding an earlier target.
    out = Ref{};
    if (j.is_null()) return true;
    if (!j.is_object()) return false;
    // The JSON is copied, but the field and the reader are captured by reference; both must still
    // exist at the same address when the step runs.
    reader.Defer([&out, j, &reader] {
        out = Ref(PickFrom<T>(reader.FindObject(j)));
        if (!out) reader.Warn(fmt::format("reference {} finds nothing of the field's type", j.dump()));
    });
    return true;
}
}  // namespace detail

// Limited to pointers to Object types; another pointer type falls through to the general template
// and stops the build there.
template <class T>
struct FieldIO<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static bool Read(const nlohmann::json& j, T*& out, TemplateReader& r) {
        return detail::ReadReference<T>(j, out, r);
    }
    static void Remap(T*& ref, const ObjectRemap& map) { map.Remap(ref); }
};

template <class T>
struct FieldIO<Handle<T>> {
    static bool Read(const nlohmann::json& j, Handle<T>& out, TemplateReader& r) {
        return detail::ReadReference<T>(j, out, r);
    }
    static void Remap(Handle<T>& ref, const ObjectRemap& map) { map.Remap(ref); }
};

template <class E>
struct FieldIO<std::vector<E>> {
    static bool Read(const nlohmann::json& j, std::vector<E>& out, TemplateReader& reader) {
        if (!j.is_array()) return false;
        out.assign(j.size(), E{});  // sized first: deferred references hold element addresses
        // A bad element stops the read, leaving the list at full length with default values from
        // there on.
        for (size_t i = 0; i < j.size(); ++i)
            if (!FieldIO<E>::Read(j[i], out[i], reader)) return false;
        return true;
    }
    // Hands each element to its own FieldIO, so lists of references, even nested ones, are
    // remapped too.
    static void Remap(std::vector<E>& list, const ObjectRemap& map) {
        for (auto& e : list) FieldIO<E>::Remap(e, map);
    }
};

// A component type known by name: how templates create and fill it and how a
// clone copies it.
struct ComponentType : RegisteredType<Component, std::unique_ptr<Component>> {
    bool isTransform = false;
    // Empty for a type that cannot be copied.
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    // One entry per field passed to OnField; for plain values the entry does nothing.
    std::vector<std::function<void(Component&, const ObjectRemap&)>> remaps;
};

template <class T>
class ComponentRegistration : public TypeRegistration<T, ComponentType, ComponentRegistration<T>, FieldIO> {
public:
    using TypeRegistration<T, ComponentType, ComponentRegistration<T>, FieldIO>::TypeRegistration;

    // References among a template's fields are remapped on clones.
    template <class F, class C>
    void OnField(F C::*member) {
        // The stored function knows T and the member, so callers can work with a plain Component;
        // the cast is unchecked and the component must really be a T.
        this->_type->remaps.push_back([member](Component& c, const ObjectRemap& map) {
            FieldIO<F>::Remap(static_cast<T&>(c).*member, map);
        });
    }
};

// Component types by name, for templates and clones. Registering a name again replaces it.
class ComponentRegistry {
public:
    template <class T>
    requires std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>
    static ComponentRegistration<T> Register(std::string typeName) {
        ComponentType type;
        type.name = std::move(typeName);
        type.type = typeid(T);
        type.isTransform = std::is_base_of_v<Transform, T>;
        type.create = [] { return std::make_unique<T>(); };
        // A type that cannot be copied still registers and can be created, but its clone function
        // stays empty and must be tested before use.
        if constexpr (std::is_copy_constructible_v<T>)
            type.clone = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
        return ComponentRegistration<T>(Add(std::move(type)));
    }
    static const ComponentType* Find(std::string_view typeName);
    static const ComponentType* Find(std::type_index type);

private:
    static ComponentType* Add(ComponentType type);
};

}  // namespace tidewind::engine
