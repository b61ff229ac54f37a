#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "ui/stateful/role_list.h"

namespace tidewind {

// Two interleaved djb2 lanes over the name's characters, combined into one signed id.
// Evaluated by the compiler only: the enumerations below carry the results.
constexpr int32_t RoleId(std::string_view name) {
    uint32_t h1 = 5381, h2 = 5381;
    for (size_t i = 0; i < name.size(); ++i) {
        uint32_t unit = static_cast<unsigned char>(name[i]);
        if (i % 2 == 0)
            h1 = (h1 * 33u) ^ unit;
        else
            h2 = (h2 * 33u) ^ unit;
    }
    return static_cast<int32_t>(h1 + h2 * 1566083941u);
}

// Kind traits: the enumeration's name, its marker and its members in declaration order
// (Unknown first). Specialised for every role enumeration below.
template <class E>
struct RoleEnum;

#define TIDEWIND_ROLE_MEMBER(n) n = RoleId(#n),
#define TIDEWIND_ROLE_NAME(n) , #n
#define TIDEWIND_ROLE_VALUE(n) , RoleId(#n)
#define TIDEWIND_DECLARE_ROLE(kind, list)                                                 \
    enum class kind##Role : int32_t{Unknown = 0, list(TIDEWIND_ROLE_MEMBER)};             \
    struct kind##RoleAttribute {};                                                        \
    template <>                                                                           \
    struct RoleEnum<kind##Role> {                                                         \
        using Marker = kind##RoleAttribute;                                               \
        static constexpr std::string_view EnumName = #kind "Role";                        \
        static constexpr std::string_view Names[] = {"Unknown" list(TIDEWIND_ROLE_NAME)}; \
        static constexpr int32_t Values[] = {0 list(TIDEWIND_ROLE_VALUE)};                \
    };

TIDEWIND_ROLE_KINDS(TIDEWIND_DECLARE_ROLE)

#undef TIDEWIND_DECLARE_ROLE
#undef TIDEWIND_ROLE_VALUE
#undef TIDEWIND_ROLE_NAME
#undef TIDEWIND_ROLE_MEMBER

// Views keep roles as plain ints; this is the one way from a member to its id.
template <class E>
constexpr int32_t RoleValue(E role) {
    return static_cast<int32_t>(role);
}

namespace detail {
template <class E>
constexpr bool RoleValuesDistinct() {
    constexpr auto& v = RoleEnum<E>::Values;
    for (size_t i = 0; i < std::size(v); ++i)
        for (size_t j = i + 1; j < std::size(v); ++j)
            if (v[i] == v[j]) return false;
    return true;
}
}  // namespace detail

#define TIDEWIND_CHECK_ROLE(kind, list)                     \
    static_assert(detail::RoleValuesDistinct<kind##Role>(), \
                  #kind "Role: two names hash to one id; rename one.");
TIDEWIND_ROLE_KINDS(TIDEWIND_CHECK_ROLE)
#undef TIDEWIND_CHECK_ROLE

}  // namespace tidewind
