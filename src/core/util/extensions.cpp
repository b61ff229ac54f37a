/*
 * Parses colour text and writes shader properties through one overloaded name. Each SetProperty
 * overload forwards to the block's setter for its type, so the static type of the argument alone
 * decides which setter runs. The functions keep no state between calls.
 */
#include "core/util/extensions.h"

#include <charconv>
#include <string>

namespace tidewind::Util::Extensions {

bool ToColor(std::string_view text, engine::Color& color) {
    // "RGBA(" then four numbers split by ", " then ")".
    if (text.size() < 6 || text.substr(0, 5) != "RGBA(" || text.back() != ')') return false;
    // Drops the five-character prefix and the closing bracket: "RGBA(1, 0, 0, 1)" has 16
    // characters and leaves the 10 of "1, 0, 0, 1".
    std::string_view rest = text.substr(5, text.size() - 6);
    float v[4];
    for (int i = 0; i < 4; ++i) {
        // The fourth number takes all that is left, so a fifth value ends up inside it and fails
        // the check below.
        size_t cut = i < 3 ? rest.find(", ") : rest.size();
        if (cut == std::string_view::npos) return false;
        std::string_view part = rest.substr(0, cut);
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v[i]);
        // The number must fill its part completely; from_chars skips no leading spaces, so "1,  0"
        // with two spaces fails.
        if (ec != std::errc() || end != part.data() + part.size()) return false;
        rest = i < 3 ? rest.substr(cut + 2) : std::string_view{};
    }
    // Written only once all four parts have parsed; a failed call leaves the caller's colour
    // unchanged.
    color = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace tidewind::Util::Extensions

namespace tidewind::Util::Extensions {

void SetProperty(engine::MaterialPropertyBlock& block, int id, float value) {
    block.SetFloat(id, value);
}
// A literal 1 lands here and 1.0f in the float overload, so the literal's type matters.
void SetProperty(engine::MaterialPropertyBlock& block, int id, int value) {
    block.SetInt(id, value);
}
void SetProperty(engine::MaterialPropertyBlock& block, int id, engine::Vector2 value) {
    block.SetVector(id, {value.x, value.y, 0, 0});
}
void SetProperty(engine::MaterialPropertyBlock& block, int id, engine::Vector3 value) {
    block.SetVector(id, {value.x, value.y, value.z, 0});
}
void SetProperty(engine::MaterialPropertyBlock& block, int id, engine::Vector4 value) {
    block.SetVector(id, value);
}
void SetProperty(engine::MaterialPropertyBlock& block, int id, engine::Color value) {
    block.SetColor(id, value);
}
void SetProperty(engine::MaterialPropertyBlock& block, int id, const engine::Matrix4x4& value) {
    block.SetMatrix(id, value);
}
void SetProperty(engine::MaterialPropertyBlock& block, int id, std::string_view textureName) {
    block.SetTexture(id, textureName);
}
void SetProperty(engine::MaterialPropertyBlock& block, int id, std::span<const float> values) {
    block.SetFloatArray(id, values);
}
void SetProperty(engine::MaterialPropertyBlock& block, int id, std::span<const engine::Vector4> values) {
    block.SetVectorArray(id, values);
}
void SetProperty(engine::MaterialPropertyBlock& block, int id, std::span<const engine::Matrix4x4> values) {
    block.SetMatrixArray(id, values);
}

}  // namespace tidewind::Util::Extensions
