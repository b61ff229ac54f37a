/*
 * Gives property names integer ids and holds the table of built-in shaders. Both are created on
 * first use; filling the shader table passes its property names through Shader::PropertyToID, so
 * ids depend on which names are seen first and should not be stored between runs. Once built, the
 * shader table stays unchanged, while the name table can grow with every new name. The name table
 * has no lock, so names must not be added from two threads at once.
 */
#include "engine/render/shader.h"

#include <deque>
#include <memory>
#include <unordered_map>

namespace tidewind::engine {

// Replacing in place keeps an id from appearing twice, which lets Find and Remove stop at the
// first match.
void ShaderPropertyList::Set(int id, ShaderPropertyType type, Vector4 value) {
    if (auto* p = Find(id)) {
        p->type = type;
        p->value = value;
        return;
    }
    _items.push_back({id, type, value});
}

// The pointer leads into the vector: a Set that adds an entry, or a Remove, can leave it dangling.
const ShaderProperty* ShaderPropertyList::Find(int id) const {
    for (auto& p : _items)
        if (p.id == id) return &p;
    return nullptr;
}

ShaderProperty* ShaderPropertyList::Find(int id) {
    for (auto& p : _items)
        if (p.id == id) return &p;
    return nullptr;
}

bool ShaderPropertyList::Remove(int id) {
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i].id == id) {
            _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

namespace {
// An id is the index of its name in `names`, and `ids` maps back. A deque does not move its
// strings when it grows at the end, so references handed out by PropertyName stay valid.
struct PropertyNames {
    std::unordered_map<std::string, int> ids;
    std::deque<std::string> names;
};
// A function-local static is ready even when another file's static initialiser asks for an id
// first.
PropertyNames& Names() {
    static PropertyNames n;
    return n;
}

// The ids inside the given properties are ignored; each name is turned into its real id here.
ShaderPropertyList Props(std::initializer_list<std::pair<const char*, ShaderProperty>> list) {
    ShaderPropertyList out;
    for (auto& [name, p] : list) out.Set(Shader::PropertyToID(name), p.type, p.value);
    return out;
}
// The -1 is a placeholder that Props replaces.
ShaderProperty ColorProp(Color c) {
    return {-1, ShaderPropertyType::Color, ToVector4(c)};
}
// A float travels in x with the rest zero, so CompareFunction::Always becomes {8, 0, 0, 0}.
ShaderProperty FloatProp(float f) {
    return {-1, ShaderPropertyType::Float, {f, 0, 0, 0}};
}

// Each shader is allocated separately, so its address holds while the vector grows, and the table
// lives until the program ends. Callers can therefore keep the pointers Find returns.
const std::vector<std::unique_ptr<Shader>>& BuiltIn() {
    static const auto table = [] {
        std::vector<std::unique_ptr<Shader>> t;
        auto add = [&t](const char* name, ShaderKind kind, int queue, ShaderPropertyList props) {
            t.push_back(std::make_unique<Shader>(name, kind, queue, std::move(props)));
        };
        add("Standard", ShaderKind::Lit, RenderQueue::Geometry,
            Props({{"_Color", ColorProp(Color::white())}}));
        add("Unlit/Color", ShaderKind::Unlit, RenderQueue::Geometry,
            Props({{"_Color", ColorProp(Color::white())}}));
        // The warm-up list's short names: shaded by the light, and flat colour.
        add("Lit", ShaderKind::Lit, RenderQueue::Geometry, Props({{"_Color", ColorProp(Color::white())}}));
        add("Unlit", ShaderKind::Unlit, RenderQueue::Geometry,
            Props({{"_Color", ColorProp(Color::white())}}));
        // Queue 3000 lies above GeometryLast (2500), which puts this among the blended draws,
        // sorted far to near.
        add("Unlit/Transparent", ShaderKind::Unlit, RenderQueue::Transparent,
            Props({{"_Color", ColorProp(Color::white())}}));
        // The track: its sides take their own colour, so the warning tint can pulse them alone.
        add("Custom/Conveyor", ShaderKind::Conveyor, RenderQueue::Geometry,
            Props({{"_Color", ColorProp(Color::white())}, {"_SideColor", ColorProp(Color::white())}}));
        // Mask before fill, whatever order they are issued in: the mask marks the
        // mesh's own pixels and the fill then draws only around them.
        add("Custom/Outline Mask", ShaderKind::OutlineMask, RenderQueue::Transparent + 100,
            Props({{"_ZTest", FloatProp(CompareFunction::Always)}}));
        // Queue 3110 against the mask's 3100; keep the fill's number the higher one if either
        // changes.
        add("Custom/Outline Fill", ShaderKind::OutlineFill, RenderQueue::Transparent + 110,
            Props({{"_OutlineColor", ColorProp(Color::white())},
                   {"_OutlineWidth", FloatProp(2)},
                   {"_ZTest", FloatProp(CompareFunction::Always)}}));
        add("UI/Default", ShaderKind::UI, RenderQueue::Transparent,
            Props({{"_Color", ColorProp(Color::white())}}));
        // Holes through a UI mask over the world: seen from any depth, so what they
        // surround shows whole, and after the opaque world, which they leave alone.
        add("Custom/StencilMask", ShaderKind::StencilMask, RenderQueue::Transparent + 50,
            ShaderPropertyList{});
        // Differs from UI/Default only in its kind, which is what lets Custom/StencilMask meshes
        // cut holes in it.
        add("UI/Cutout", ShaderKind::UICutout, RenderQueue::Transparent,
            Props({{"_Color", ColorProp(Color::white())}}));
        add("Sprites/Default", ShaderKind::UI, RenderQueue::Transparent,
            Props({{"_Color", ColorProp(Color::white())}}));
        return t;
    }();
    return table;
}
}  // namespace

// The new id is the number of names so far: the first name gets 0, the next 1. Ids are therefore
// never negative, which leaves -1 free to mean no property.
int Shader::PropertyToID(std::string_view name) {
    auto& n = Names();
    std::string key(name);
    auto it = n.ids.find(key);
    if (it != n.ids.end()) return it->second;
    int id = static_cast<int>(n.names.size());
    n.names.push_back(key);
    n.ids.emplace(std::move(key), id);
    return id;
}

// An unknown id gives a shared empty string, so the returned reference is valid either way.
const std::string& Shader::PropertyName(int id) {
    static const std::string none;
    auto& n = Names();
    return id >= 0 && id < static_cast<int>(n.names.size()) ? n.names[id] : none;
}

// The match is exact, including case.
const Shader* Shader::Find(std::string_view name) {
    for (auto& s : BuiltIn())
        if (s->name() == name) return s.get();
    return nullptr;
}

namespace ShaderIds {
// Each of these looks its name up once and keeps the id, so later calls skip the string hashing.
int Color() {
    static const int id = Shader::PropertyToID("_Color");
    return id;
}
int SideColor() {
    static const int id = Shader::PropertyToID("_SideColor");
    return id;
}
int OutlineColor() {
    static const int id = Shader::PropertyToID("_OutlineColor");
    return id;
}
int OutlineWidth() {
    static const int id = Shader::PropertyToID("_OutlineWidth");
    return id;
}
int ZTest() {
    static const int id = Shader::PropertyToID("_ZTest");
    return id;
}
}  // namespace ShaderIds

}  // namespace tidewind::engine
