#pragma once
#include <cmath>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "engine/math/math.h"
#include "engine/random/random.h"
#include "engine/render/material.h"
#include "engine/render/matrix4x4.h"

// The studio's general-purpose helpers, kept apart from the game's own
// `tidewind::Extensions`. Collection helpers take any indexable container
// (std::vector, std::array, ...); the pointer overloads treat null as missing.
namespace tidewind::Util::Extensions {

namespace detail {
template <class C>
using Element = std::remove_cvref_t<decltype(std::declval<C&>()[0])>;
}

// The element at a uniform index in [0, count); the default for an empty list.
template <class C>
detail::Element<C> GetRandom(const C& list) {
    if (list.size() == 0) return {};
    return list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}
template <class C>
detail::Element<C> GetRandom(const C* list) {
    return list ? GetRandom(*list) : detail::Element<C>{};
}

// Reads j, then i; writes i, then j. The container's own bounds checks apply.
template <class C>
void Swap(C& list, size_t i, size_t j) {
    auto b = list[j];
    auto a = list[i];
    list[i] = std::move(b);
    list[j] = std::move(a);
}

// Fisher-Yates from the end; draws nothing for fewer than two elements.
template <class C>
void Shuffle(C& list) {
    int n = static_cast<int>(list.size());
    while (n >= 2) {
        int j = engine::Random::Range(0, n);
        --n;
        Swap(list, static_cast<size_t>(n), static_cast<size_t>(j));
    }
}
template <class C>
void Shuffle(C* list) {
    if (list) Shuffle(*list);
}

// Shuffles until no position keeps an element equal to the one it held, up to
// 100 tries; then rotates the last shuffle one place toward the front.
template <class C>
void ShuffleDeranged(C& list) {
    size_t n = list.size();
    if (n < 2) return;
    C original = list;
    for (int attempt = 0; attempt < 100; ++attempt) {
        Shuffle(list);
        bool deranged = true;
        for (size_t i = 0; i < n && deranged; ++i)
            if (list[i] == original[i]) deranged = false;
        if (deranged) return;
    }
    auto first = std::move(list[0]);
    for (size_t i = 1; i < n; ++i) list[i - 1] = std::move(list[i]);
    list[n - 1] = std::move(first);
}
template <class C>
void ShuffleDeranged(C* list) {
    if (list) ShuffleDeranged(*list);
}

template <class C>
detail::Element<C> GetClamped(const C& list, long long index) {
    long long n = static_cast<long long>(list.size());
    if (n == 0) return {};
    return list[static_cast<size_t>(index < 0 ? 0 : index >= n ? n - 1 : index)];
}
template <class C>
detail::Element<C> GetClamped(const C* list, long long index) {
    return list ? GetClamped(*list, index) : detail::Element<C>{};
}

// index mod count; a negative index gives the default.
template <class C>
detail::Element<C> GetWrapped(const C& list, long long index) {
    long long n = static_cast<long long>(list.size());
    if (n == 0 || index < 0) return {};
    return list[static_cast<size_t>(index % n)];
}
template <class C>
detail::Element<C> GetWrapped(const C* list, long long index) {
    return list ? GetWrapped(*list, index) : detail::Element<C>{};
}

template <class T, class Items>
void AddRange(std::unordered_set<T>* set, const Items& items) {
    if (!set) return;
    for (const auto& item : items) set->insert(item);
}
template <class T, class Items>
void AddRange(std::unordered_set<T>& set, const Items& items) {
    AddRange(&set, items);
}

// v plus the normalised direction times value; a direction of length up to 1e-5 adds nothing.
inline engine::Vector3 Add(engine::Vector3 v, engine::Vector3 direction, float value) {
    return v + direction.normalized() * value;
}
inline engine::Vector2 Add(engine::Vector2 v, engine::Vector2 direction, float value) {
    return v + direction.normalized() * value;
}
inline engine::Vector2 AddX(engine::Vector2 v, float value) {
    return {v.x + value, v.y};
}
inline engine::Vector2 AddY(engine::Vector2 v, float value) {
    return {v.x, v.y + value};
}
inline engine::Vector3 AddX(engine::Vector3 v, float value) {
    return {v.x + value, v.y, v.z};
}
inline engine::Vector3 AddY(engine::Vector3 v, float value) {
    return {v.x, v.y + value, v.z};
}
inline engine::Vector3 AddZ(engine::Vector3 v, float value) {
    return {v.x, v.y, v.z + value};
}
inline engine::Vector2 WithX(engine::Vector2 v, float value) {
    return {value, v.y};
}
inline engine::Vector2 WithY(engine::Vector2 v, float value) {
    return {v.x, value};
}
inline engine::Vector3 WithX(engine::Vector3 v, float value) {
    return {value, v.y, v.z};
}
inline engine::Vector3 WithY(engine::Vector3 v, float value) {
    return {v.x, value, v.z};
}
inline engine::Vector3 WithZ(engine::Vector3 v, float value) {
    return {v.x, v.y, value};
}
inline float DistanceTo(engine::Vector2 from, engine::Vector2 to) {
    return engine::Vector2::Distance(from, to);
}
inline float DistanceTo(engine::Vector3 from, engine::Vector3 to) {
    return engine::Vector3::Distance(from, to);
}
inline engine::Vector3 AsVector3(engine::Vector3Int v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Shader properties of a renderer property block by property id; missing
// vector components are 0. A texture goes by its resource name.
void SetProperty(engine::MaterialPropertyBlock& block, int id, float value);
void SetProperty(engine::MaterialPropertyBlock& block, int id, int value);
void SetProperty(engine::MaterialPropertyBlock& block, int id, engine::Vector2 value);
void SetProperty(engine::MaterialPropertyBlock& block, int id, engine::Vector3 value);
void SetProperty(engine::MaterialPropertyBlock& block, int id, engine::Vector4 value);
void SetProperty(engine::MaterialPropertyBlock& block, int id, engine::Color value);
void SetProperty(engine::MaterialPropertyBlock& block, int id, const engine::Matrix4x4& value);
void SetProperty(engine::MaterialPropertyBlock& block, int id, std::string_view textureName);
void SetProperty(engine::MaterialPropertyBlock& block, int id, std::span<const float> values);
void SetProperty(engine::MaterialPropertyBlock& block, int id, std::span<const engine::Vector4> values);
void SetProperty(engine::MaterialPropertyBlock& block, int id, std::span<const engine::Matrix4x4> values);

// Parses the engine's colour text "RGBA(r, g, b, a)"; false when it does not parse.
bool ToColor(std::string_view text, engine::Color& color);

}  // namespace tidewind::Util::Extensions
