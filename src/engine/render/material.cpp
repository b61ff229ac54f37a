/*
 * Keeps a material's values in a property list copied from its shader. The Declare methods add
 * entries to it, while the setters by id change only entries that exist. Values are packed into a
 * Vector4, so a float sits in x and GetFloat reads it from there.
 */
#include "engine/render/material.h"

namespace tidewind::engine {

Material::Material(std::string name) : Material(std::move(name), Shader::Find("UI/Default")) {}

Material::Material(std::string name, const Shader* shader) : _name(std::move(name)) {
    SetShader(shader);
}

// The fallback name matches the shader that SetShader picks for null.
Material::Material(const Shader* shader) : Material(shader ? shader->name() : "Standard", shader) {}

// The shader is shared by pointer, and cloning a clone adds the suffix again.
std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>(*this);
    copy->_name = _name + " (Clone)";
    return copy;
}

void Material::SetShader(const Shader* shader) {
    _shader = shader ? shader : Shader::Find("Standard");
    ShaderPropertyList next = _shader->properties();
    // Values are carried over by id, so a property added by a Declare method is lost here unless
    // the new shader has it too.
    for (auto& p : _properties.items())
        if (auto* q = next.Find(p.id)) q->value = p.value;
    _properties = std::move(next);
}

// Queue 0 counts as the material's own; any negative value falls back to the shader's.
int Material::renderQueue() const {
    return _renderQueue >= 0 ? _renderQueue : _shader->renderQueue();
}

void Material::DeclareFloat(std::string_view property, float value) {
    _properties.Set(Shader::PropertyToID(property), ShaderPropertyType::Float, {value, 0, 0, 0});
}

void Material::DeclareColor(std::string_view property, Color value) {
    _properties.Set(Shader::PropertyToID(property), ShaderPropertyType::Color, ToVector4(value));
}

void Material::DeclareVector(std::string_view property, Vector4 value) {
    _properties.Set(Shader::PropertyToID(property), ShaderPropertyType::Vector, value);
}

// An id the material does not have is ignored without a report.
void Material::SetValue(int id, Vector4 value) {
    if (auto* p = _properties.Find(id)) p->value = value;
}

void Material::SetFloat(int id, float value) {
    SetValue(id, {value, 0, 0, 0});
}

void Material::SetColor(int id, Color value) {
    SetValue(id, ToVector4(value));
}

void Material::SetVector(int id, Vector4 value) {
    SetValue(id, value);
}

float Material::GetFloat(int id) const {
    return _properties.GetVector(id).x;
}

Color Material::GetColor(int id) const {
    return ToColor(_properties.GetVector(id));
}

Vector4 Material::GetVector(int id) const {
    return _properties.GetVector(id);
}

}  // namespace tidewind::engine
