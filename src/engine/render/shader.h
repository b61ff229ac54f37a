#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace tidewind::engine {

enum class ShaderPropertyType { Float = 0, Color = 1, Vector = 2 };

// One named value a shader reads; colours and floats travel as four floats.
struct ShaderProperty {
    int id = -1;
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 value{};
};

inline Vector4 ToVector4(Color c) {
    return {c.r, c.g, c.b, c.a};
}
inline Color ToColor(Vector4 v) {
    return {v.x, v.y, v.z, v.w};
}

// A short list of properties by id; a linear scan beats a map at these sizes.
class ShaderPropertyList {
public:
    // Adds or replaces.
    void Set(int id, ShaderPropertyType type, Vector4 value);
    const ShaderProperty* Find(int id) const;
    ShaderProperty* Find(int id);
    // Zero when absent.
    Vector4 GetVector(int id) const {
        auto* p = Find(id);
        return p ? p->value : Vector4{};
    }
    bool Remove(int id);
    void Clear() { _items.clear(); }
    bool empty() const { return _items.empty(); }
    int size() const { return static_cast<int>(_items.size()); }
    const ShaderProperty& at(int i) const { return _items[i]; }
    const std::vector<ShaderProperty>& items() const { return _items; }

private:
    std::vector<ShaderProperty> _items;
};

// How a shader is drawn by a real backend; the scene description only names it.
// StencilMask: a mesh that draws nothing and cuts a hole where it shows in every
// UI graphic drawn with UICutout (a dark mask with lit objects seen through it).
enum class ShaderKind {
    Lit = 0,
    Unlit = 1,
    Conveyor = 2,
    OutlineFill = 3,
    OutlineMask = 4,
    UI = 5,
    StencilMask = 6,
    UICutout = 7
};

// A shader by name, with the properties it declares and their defaults. The
// built-in table holds every shader the game names; Find answers null otherwise.
class Shader {
public:
    // The same id for the same name for the whole run; never -1 for a name.
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);
    static const Shader* Find(std::string_view name);

    const std::string& name() const { return _name; }
    ShaderKind kind() const { return _kind; }
    int renderQueue() const { return _renderQueue; }
    const ShaderPropertyList& properties() const { return _properties; }

    Shader(std::string name, ShaderKind kind, int renderQueue, ShaderPropertyList properties)
        : _name(std::move(name)),
          _kind(kind),
          _renderQueue(renderQueue),
          _properties(std::move(properties)) {}

private:
    std::string _name;
    ShaderKind _kind;
    int _renderQueue;
    ShaderPropertyList _properties;
};

namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
// Queues above this draw after the opaque ones, far to near, blended.
constexpr int GeometryLast = 2500;
constexpr int Transparent = 3000;
constexpr int Overlay = 4000;
}  // namespace RenderQueue

// Ids of the properties the engine itself reads.
namespace ShaderIds {
int Color();
int SideColor();
int OutlineColor();
int OutlineWidth();
int ZTest();
}  // namespace ShaderIds

// Depth comparisons as the "_ZTest" property holds them.
namespace CompareFunction {
constexpr int Less = 2;
constexpr int Equal = 3;
constexpr int LessEqual = 4;
constexpr int Greater = 5;
constexpr int Always = 8;
}  // namespace CompareFunction

}  // namespace tidewind::engine
