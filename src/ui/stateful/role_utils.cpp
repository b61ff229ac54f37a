/*
 * Keeps a run-time catalogue of the role enumerations, keyed by marker type, and answers name,
 * index and id lookups from it. The catalogue is built from the role lists on first use, can be
 * extended by AddTemporaryRole, and is rebuilt by Reset. Lookups for an unknown marker or id fall
 * back to Unknown or 0 instead of failing. Nothing here locks, so calls must not overlap with a
 * change to the catalogue.
 */
#include "ui/stateful/role_utils.h"

#include <cctype>
#include <map>

namespace tidewind {
namespace {

template <class E>
RoleCatalogueEntry MakeEntry() {
    RoleCatalogueEntry e;
    e.EnumName = std::string(RoleEnum<E>::EnumName);
    for (auto n : RoleEnum<E>::Names) e.Names.emplace_back(n);
    for (auto v : RoleEnum<E>::Values) e.Values.push_back(v);
    // Inverse of Values: the index found for an id addresses Names and Values alike.
    for (size_t i = 0; i < e.Values.size(); ++i) e.IndexByValue.emplace(e.Values[i], static_cast<int>(i));
    return e;
}

std::map<std::type_index, RoleCatalogueEntry> BuildCatalogue() {
    std::map<std::type_index, RoleCatalogueEntry> c;
#define TIDEWIND_ADD_KIND(kind, list) c.emplace(typeid(kind##RoleAttribute), MakeEntry<kind##Role>());
    TIDEWIND_ROLE_KINDS(TIDEWIND_ADD_KIND)
#undef TIDEWIND_ADD_KIND
    return c;
}

std::map<std::type_index, RoleCatalogueEntry>& Catalogue() {
    static std::map<std::type_index, RoleCatalogueEntry> catalogue = BuildCatalogue();
    return catalogue;
}

RoleCatalogueEntry* Find(RoleUtils::Marker marker) {
    auto& c = Catalogue();
    auto it = c.find(marker);
    return it == c.end() ? nullptr : &it->second;
}

// Static, because GetOptions returns a reference that must outlive the call.
const std::vector<std::string>& UnknownOnly() {
    static const std::vector<std::string> names{"Unknown"};
    return names;
}

bool IsSeparator(char ch) {
    // The explicit length of 41 keeps the final NUL as a separator; without it the view would end
    // before that character.
    static constexpr std::string_view separators{"_ ()[]{}<>,.;:/\\'\"`~!@#$%^&*-+=?|\t\n\r\f\v\a\b\0", 41};
    return separators.find(ch) != std::string_view::npos;
}

}  // namespace

const RoleCatalogueEntry* RoleUtils::GetRoleType(Marker marker) {
    return Find(marker);
}

const std::vector<std::string>& RoleUtils::GetOptions(Marker marker) {
    const auto* e = Find(marker);
    return e ? e->Names : UnknownOnly();
}

// Result 0 means either Unknown itself or nothing found.
int RoleUtils::GetIndex(Marker marker, int32_t roleId) {
    const auto* e = Find(marker);
    if (!e) return 0;
    auto it = e->IndexByValue.find(roleId);
    return it == e->IndexByValue.end() ? 0 : it->second;
}

int32_t RoleUtils::GetValue(Marker marker, int index) {
    const auto* e = Find(marker);
    if (!e || index < 0 || index >= static_cast<int>(e->Values.size())) return 0;
    return e->Values[index];
}

const std::string& RoleUtils::GetName(Marker marker, int32_t roleId) {
    const auto& names = GetOptions(marker);
    size_t index = static_cast<size_t>(GetIndex(marker, roleId));
    // A temporary role may have a value without a name; fall back to the first member.
    return index < names.size() ? names[index] : names.front();
}

std::string RoleUtils::GetName(const engine::Object* object) {
    return object ? object->name() : "null";
}

// On false, roleId keeps the caller's value.
bool RoleUtils::TryGetRoleId(Marker marker, std::string_view name, int32_t& roleId) {
    const auto* e = Find(marker);
    if (!e) return false;
    for (size_t i = 0; i < e->Names.size(); ++i)
        if (e->Names[i] == name) {
            roleId = e->Values[i];
            return true;
        }
    return false;
}

void RoleUtils::AddTemporaryRole(Marker marker, const std::string& name, int32_t value) {
    auto* e = Find(marker);
    if (!e) return;
    for (const auto& n : e->Names)
        if (n == name) return;
    e->Names.push_back(name);
    // The index is taken before the value is appended, so it is the new entry's position. emplace
    // does not overwrite: an id already present keeps its earlier index and name.
    e->IndexByValue.emplace(value, static_cast<int>(e->Values.size()));
    e->Values.push_back(value);
}

// Capitalises the first character of each part and keeps the rest: "gold_target" gives
// "GoldTarget", "RV" stays "RV". Text made only of separators gives an empty string.
std::string RoleUtils::CamelCase(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !IsSeparator(text[i])) ++i;
        if (i > start) {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[start])));
            out.append(text.substr(start + 1, i - start - 1));
        }
    }
    return out;
}

std::string RoleUtils::ClearName(std::string_view text) {
    std::string joined;
    size_t i = 0;
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (i < text.size()) {
        while (i < text.size() && blank(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !blank(text[i])) ++i;
        if (i > start) joined += CamelCase(text.substr(start, i - start));
    }
    std::erase(joined, ' ');
    return joined;
}

// Replaces all entries, so pointers and references obtained earlier from GetRoleType, GetOptions
// or GetName by role must not be used afterwards.
void RoleUtils::Reset() {
    Catalogue() = BuildCatalogue();
}

}  // namespace tidewind
