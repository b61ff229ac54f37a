#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/matrix4x4.h"
#include "engine/render/shader.h"

namespace tidewind::engine {

// A shader with values for its properties, shared by every renderer (and UI
// graphic) that names it; per-renderer differences go in property blocks.
// Only declared properties take a value, as a shader only has the properties it
// declares: the shader's own, plus any Declare* adds.
class Material {
public:
    // The UI's shared default.
    explicit Material(std::string name = "Default UI Material");
    // A null shader draws as the lit default.
    Material(std::string name, const Shader* shader);
    explicit Material(const Shader* shader);
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    // A per-object copy; named as the engine marks its copies.
    std::shared_ptr<Material> Clone() const;

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const Shader* shader() const { return _shader; }
    // Declares the new shader's properties; values of ids both share are kept.
    void SetShader(const Shader* shader);

    // The material's own queue, else its shader's.
    int renderQueue() const;
    // -1 goes back to the shader's queue.
    void SetRenderQueue(int queue) { _renderQueue = queue; }
    bool isTransparent() const { return renderQueue() > RenderQueue::GeometryLast; }

    // "_Color".
    Color color() const { return GetColor(ShaderIds::Color()); }
    void SetColor(Color c) { SetColor(ShaderIds::Color(), c); }
    // A texture or sprite by resource name; empty for none.
    const std::string& mainTexture() const { return _mainTexture; }
    void SetMainTexture(std::string name) { _mainTexture = std::move(name); }

    void DeclareFloat(std::string_view property, float value);
    void DeclareColor(std::string_view property, Color value);
    void DeclareVector(std::string_view property, Vector4 value);
    bool HasProperty(std::string_view property) const { return HasProperty(Shader::PropertyToID(property)); }
    bool HasProperty(int id) const { return _properties.Find(id) != nullptr; }

    void SetFloat(std::string_view property, float value) { SetFloat(Shader::PropertyToID(property), value); }
    void SetFloat(int id, float value);
    void SetInt(std::string_view property, int value) { SetFloat(property, static_cast<float>(value)); }
    void SetInt(int id, int value) { SetFloat(id, static_cast<float>(value)); }
    void SetColor(std::string_view property, Color value) { SetColor(Shader::PropertyToID(property), value); }
    void SetColor(int id, Color value);
    void SetVector(std::string_view property, Vector4 value) {
        SetVector(Shader::PropertyToID(property), value);
    }
    void SetVector(int id, Vector4 value);

    // Zero for a property the material does not have.
    float GetFloat(std::string_view property) const { return GetFloat(Shader::PropertyToID(property)); }
    float GetFloat(int id) const;
    int GetInt(int id) const { return static_cast<int>(GetFloat(id)); }
    Color GetColor(std::string_view property) const { return GetColor(Shader::PropertyToID(property)); }
    Color GetColor(int id) const;
    Vector4 GetVector(std::string_view property) const { return GetVector(Shader::PropertyToID(property)); }
    Vector4 GetVector(int id) const;

    const ShaderPropertyList& properties() const { return _properties; }

private:
    void SetValue(int id, Vector4 value);

    std::string _name;
    const Shader* _shader = nullptr;
    int _renderQueue = -1;
    std::string _mainTexture;
    ShaderPropertyList _properties;
};
using MaterialPtr = std::shared_ptr<Material>;

namespace detail {
// Values of one kind by id. Clear only frees the slots, so a block reused with
// the same ids keeps every buffer it grew and allocates nothing.
template <class T>
class PropertySlots {
public:
    void Clear() {
        for (auto& s : _slots) s.used = false;
    }
    bool empty() const {
        for (auto& s : _slots)
            if (s.used) return false;
        return true;
    }
    // The slot for id, marked used; its old value is left for the caller to overwrite.
    T& Use(int id) {
        for (auto& s : _slots)
            if (s.id == id) return Take(s);
        for (auto& s : _slots)
            if (!s.used) {
                s.id = id;
                return Take(s);
            }
        _slots.push_back({id, true, T{}});
        return _slots.back().value;
    }
    const T* Find(int id) const {
        for (auto& s : _slots)
            if (s.used && s.id == id) return &s.value;
        return nullptr;
    }

private:
    struct Slot {
        int id = -1;
        bool used = false;
        T value{};
    };
    static T& Take(Slot& s) {
        s.used = true;
        return s.value;
    }
    std::vector<Slot> _slots;
};
}  // namespace detail

// Per-renderer (or per-draw) values that override a shared material's without
// touching it. Any property id is accepted; a shader that lacks it ignores it.
// Textures go by resource name, as materials name theirs.
class MaterialPropertyBlock {
public:
    // Keeps its storage, so a reused block allocates nothing.
    void Clear() {
        _properties.Clear();
        _textures.Clear();
        _matrices.Clear();
        _floatArrays.Clear();
        _vectorArrays.Clear();
        _matrixArrays.Clear();
    }
    bool IsEmpty() const {
        return _properties.empty() && _textures.empty() && _matrices.empty() && _floatArrays.empty() &&
               _vectorArrays.empty() && _matrixArrays.empty();
    }

    void SetFloat(int id, float value) { _properties.Set(id, ShaderPropertyType::Float, {value, 0, 0, 0}); }
    void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    void SetInt(int id, int value) { SetFloat(id, static_cast<float>(value)); }
    void SetColor(int id, Color value) { _properties.Set(id, ShaderPropertyType::Color, ToVector4(value)); }
    void SetColor(std::string_view name, Color value) { SetColor(Shader::PropertyToID(name), value); }
    void SetVector(int id, Vector4 value) { _properties.Set(id, ShaderPropertyType::Vector, value); }
    void SetVector(std::string_view name, Vector4 value) { SetVector(Shader::PropertyToID(name), value); }
    void SetMatrix(int id, const Matrix4x4& value) { _matrices.Use(id) = value; }
    void SetTexture(int id, std::string_view textureName) { _textures.Use(id).assign(textureName); }
    void SetFloatArray(int id, std::span<const float> values) { Assign(_floatArrays.Use(id), values); }
    void SetVectorArray(int id, std::span<const Vector4> values) { Assign(_vectorArrays.Use(id), values); }
    void SetMatrixArray(int id, std::span<const Matrix4x4> values) { Assign(_matrixArrays.Use(id), values); }

    bool HasProperty(int id) const {
        return _properties.Find(id) || _textures.Find(id) || _matrices.Find(id) || _floatArrays.Find(id) ||
               _vectorArrays.Find(id) || _matrixArrays.Find(id);
    }
    bool HasFloat(int id) const { return Has(id, ShaderPropertyType::Float); }
    bool HasColor(int id) const { return Has(id, ShaderPropertyType::Color); }
    bool HasVector(int id) const { return Has(id, ShaderPropertyType::Vector); }
    bool HasMatrix(int id) const { return _matrices.Find(id) != nullptr; }
    bool HasTexture(int id) const { return _textures.Find(id) != nullptr; }
    // Zero (empty) when the block does not hold the property.
    float GetFloat(int id) const { return _properties.GetVector(id).x; }
    int GetInt(int id) const { return static_cast<int>(GetFloat(id)); }
    Color GetColor(int id) const { return ToColor(_properties.GetVector(id)); }
    Vector4 GetVector(int id) const { return _properties.GetVector(id); }
    Matrix4x4 GetMatrix(int id) const {
        auto* m = _matrices.Find(id);
        return m ? *m : Matrix4x4::zero();
    }
    std::string_view GetTexture(int id) const {
        auto* t = _textures.Find(id);
        return t ? std::string_view(*t) : std::string_view();
    }
    std::span<const float> GetFloatArray(int id) const { return View(_floatArrays.Find(id)); }
    std::span<const Vector4> GetVectorArray(int id) const { return View(_vectorArrays.Find(id)); }
    std::span<const Matrix4x4> GetMatrixArray(int id) const { return View(_matrixArrays.Find(id)); }

    const ShaderPropertyList& properties() const { return _properties; }
    // Copies into this block's storage.
    void CopyFrom(const MaterialPropertyBlock& other) { *this = other; }

private:
    bool Has(int id, ShaderPropertyType type) const {
        auto* p = _properties.Find(id);
        return p && p->type == type;
    }
    template <class T>
    static void Assign(std::vector<T>& dest, std::span<const T> values) {
        dest.assign(values.begin(), values.end());
    }
    template <class T>
    static std::span<const T> View(const std::vector<T>* values) {
        return values ? std::span<const T>(*values) : std::span<const T>();
    }
    ShaderPropertyList _properties;
    detail::PropertySlots<std::string> _textures;
    detail::PropertySlots<Matrix4x4> _matrices;
    detail::PropertySlots<std::vector<float>> _floatArrays;
    detail::PropertySlots<std::vector<Vector4>> _vectorArrays;
    detail::PropertySlots<std::vector<Matrix4x4>> _matrixArrays;
};

}  // namespace tidewind::engine
