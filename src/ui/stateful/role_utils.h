#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/object/object.h"
#include "ui/stateful/roles.h"

namespace tidewind {

// One role enumeration as the catalogue sees it: member names and values in declaration order.
struct RoleCatalogueEntry {
    std::string EnumName;
    std::vector<std::string> Names;
    std::vector<int32_t> Values;
    std::unordered_map<int32_t, int> IndexByValue;
};

// Turns role ids back into names, for error lines. A kind is named by its marker type.
class RoleUtils {
public:
    using Marker = std::type_index;

    static Marker AnimatorRoleType() { return typeid(AnimatorRoleAttribute); }
    static Marker ButtonRoleType() { return typeid(ButtonRoleAttribute); }
    static Marker ContainerRoleType() { return typeid(ContainerRoleAttribute); }
    static Marker DropdownRoleType() { return typeid(DropdownRoleAttribute); }
    static Marker ImageRoleType() { return typeid(ImageRoleAttribute); }
    static Marker InnerComponentRoleType() { return typeid(InnerComponentRoleAttribute); }
    static Marker ObjectRoleType() { return typeid(ObjectRoleAttribute); }
    static Marker SliderRoleType() { return typeid(SliderRoleAttribute); }
    static Marker StateRoleType() { return typeid(StateRoleAttribute); }
    static Marker TextInputRoleType() { return typeid(TextInputRoleAttribute); }
    static Marker TextRoleType() { return typeid(TextRoleAttribute); }
    static Marker ToggleRoleType() { return typeid(ToggleRoleAttribute); }
    static Marker VideoPlayerRoleType() { return typeid(VideoPlayerRoleAttribute); }

    template <class E>
    static Marker MarkerOf() {
        return typeid(typename RoleEnum<E>::Marker);
    }

    // The enumeration tagged with the marker, or none.
    static const RoleCatalogueEntry* GetRoleType(Marker marker);
    static const std::vector<std::string>& GetOptions(Marker marker);
    static int GetIndex(Marker marker, int32_t roleId);
    static int32_t GetValue(Marker marker, int index);
    static const std::string& GetName(Marker marker, int32_t roleId);
    // "null" for an absent or destroyed object, else its name (authoring texts of state changes).
    static std::string GetName(const engine::Object* object);
    template <class T>
    static std::string GetName(const engine::Handle<T>& object) {
        return GetName(static_cast<const engine::Object*>(object.Get()));
    }

    // The id of a member name of the kind, for templates that name roles; false when the kind lacks it.
    static bool TryGetRoleId(Marker marker, std::string_view name, int32_t& roleId);

    template <class E>
    requires std::is_enum_v<E>
    static const std::string& GetName(E role) { return GetName(MarkerOf<E>(), RoleValue(role)); }

    // Authoring aids: offer a typed role before the list above is regenerated.
    static void AddTemporaryRole(Marker marker, const std::string& name, int32_t value);
    static std::string ClearName(std::string_view text);
    static std::string CamelCase(std::string_view text);

    // Drops temporary roles; runs once at start-up so nothing survives an earlier run.
    static void Reset();
};

}  // namespace tidewind
