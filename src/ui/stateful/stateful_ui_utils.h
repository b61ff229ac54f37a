#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace tidewind::engine {
class Component;
class GameObject;
class RectTransform;
class Transform;
}  // namespace tidewind::engine

namespace tidewind {

// Small value helpers of the view layer.
namespace StatefulUiUtils {
using engine::Color;
using engine::Vector2;
using engine::Vector3;

inline Color ChangeR(Color c, float v) {
    return c.r = v, c;
}
inline Color ChangeG(Color c, float v) {
    return c.g = v, c;
}
inline Color ChangeB(Color c, float v) {
    return c.b = v, c;
}
inline Color ChangeA(Color c, float v) {
    return c.a = v, c;
}
inline Vector2 ChangeX(Vector2 p, float v) {
    return p.x = v, p;
}
inline Vector2 ChangeY(Vector2 p, float v) {
    return p.y = v, p;
}
inline Vector3 ChangeX(Vector3 p, float v) {
    return p.x = v, p;
}
inline Vector3 ChangeY(Vector3 p, float v) {
    return p.y = v, p;
}
inline Vector3 ChangeZ(Vector3 p, float v) {
    return p.z = v, p;
}
inline Vector2 ModifyX(Vector2 p, float d) {
    return p.x += d, p;
}
inline Vector2 ModifyY(Vector2 p, float d) {
    return p.y += d, p;
}
inline Vector3 ModifyX(Vector3 p, float d) {
    return p.x += d, p;
}
inline Vector3 ModifyY(Vector3 p, float d) {
    return p.y += d, p;
}
inline Vector3 ModifyZ(Vector3 p, float d) {
    return p.z += d, p;
}
inline float DistanceTo(float a, float b) {
    return a > b ? a - b : b - a;
}
inline int DistanceTo(int a, int b) {
    return a > b ? a - b : b - a;
}
inline float DistanceTo(Vector3 a, Vector3 b) {
    return Vector3::Distance(a, b);
}
// Between world positions; 0 when either side is absent.
float DistanceTo(const engine::Transform* a, const engine::Transform* b);
float DistanceTo(const engine::GameObject* a, const engine::GameObject* b);
float DistanceTo(const engine::Component* a, const engine::Component* b);
float DistanceTo(Vector3 a, const engine::Component* b);

inline bool IsEmpty(std::string_view text) {
    return text.empty();
}
inline bool IsNonEmpty(std::string_view text) {
    return !text.empty();
}
bool ContainsIgnoreCase(std::string_view source, std::string_view text);

template <class T>
int IndexOf(const std::vector<T>& list, const T& item) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == item) return static_cast<int>(i);
    return -1;
}
template <class T, class P>
bool TryFindValue(const std::vector<T>& list, P&& predicate, T& value) {
    for (const auto& e : list)
        if (predicate(e)) {
            value = e;
            return true;
        }
    value = T{};
    return false;
}

// Authoring names: "superHardLevel" -> "Super Hard Level" (a blank before an upper-case
// letter that follows a letter that is not upper-case).
std::string SplitPascalCase(std::string_view text);
// "next_levelButton" -> "Next Level Button"; words in capitals ("RV") stay as they are.
std::string TitleCase(std::string_view text);

// "/Root/Parent/Object": the object's place in its scene, for error lines.
std::string GetScenePath(const engine::GameObject* object);

// Edge insets of a rectangle, each keeping the other coordinate of its corner.
void SetTop(engine::RectTransform* rect, float value);
void SetBottom(engine::RectTransform* rect, float value);
void SetLeft(engine::RectTransform* rect, float value);
void SetRight(engine::RectTransform* rect, float value);
// Rebuilds at once every running layout group in the object and below it.
void ForceRebuildLayout(engine::GameObject* object);

// Composite formatting with numbered placeholders ({0}, {1}, ...; "{{" and "}}" for braces;
// anything after a ':' in a placeholder is ignored, the arguments being texts). A placeholder
// without an argument or a stray brace logs one warning and the text is left as written.
std::string FormatComposite(const std::string& format, const std::vector<std::string>& args);
}  // namespace StatefulUiUtils

// Edit distance between two texts, for the authoring tools' suggestions: insertions, deletions
// and substitutions cost 1 each, over UTF-16 code units.
namespace LevenshteinDistance {
int Calculate(std::string_view a, std::string_view b);
inline int DistanceTo(std::string_view a, std::string_view b) {
    return Calculate(a, b);
}
}  // namespace LevenshteinDistance

}  // namespace tidewind
