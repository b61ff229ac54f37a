/*
 * Loads meshes and materials from JSON resources and hands out shared pointers to them. The two
 * load calls look in a process-wide cache first, then parse, and store only what parsed. A bad
 * vertex, index, uv or normal list fails the whole mesh, while a material skips a bad colour,
 * queue, texture or property and keeps the rest. MaterialFromJson does not touch the cache, so
 * each direct call builds a new material.
 */
#include "engine/render/render_assets.h"

#include <cstring>
#include <map>
#include <string>

#include "engine/log/log.h"
#include "engine/render/sprite_prefetch.h"
#include "engine/resources/resources.h"

namespace tidewind::engine {
namespace {
struct Cache {
    // std::less<> lets find take a string_view without building a string for it.
    std::map<std::string, MeshPtr, std::less<>> meshes;
    std::map<std::string, MaterialPtr, std::less<>> materials;
};
Cache& GetCache() {
    static Cache c;
    return c;
}

// On failure out may already hold the first values, so callers discard it.
bool ReadFloats(const nlohmann::json& j, float* out, size_t count) {
    if (!j.is_array() || j.size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool ReadColor(const nlohmann::json& j, Color& c) {
    float v[4] = {0, 0, 0, 1};
    // Three numbers leave alpha at 1 and four set it, so [1, 0, 0] reads as opaque red. A wrong
    // length is turned down before anything is written, so the first try cannot spoil the second,
    // and c changes only on success.
    if (!ReadFloats(j, v, 3) && !ReadFloats(j, v, 4)) return false;
    c = {v[0], v[1], v[2], v[3]};
    return true;
}

template <class V, size_t N>
bool ReadList(const nlohmann::json& j, std::vector<V>& out) {
    if (!j.is_array()) return false;
    out.clear();
    for (auto& e : j) {
        float v[4] = {0, 0, 0, 0};
        if (!ReadFloats(e, v, N)) return false;
        V value;
        // Copies raw floats, so V must be trivially copyable and begin with N floats in the list's
        // order.
        std::memcpy(&value, v, sizeof(float) * N);
        out.push_back(value);
    }
    return true;
}

// Accepts whole triangles only, with each index inside the vertex list: for 4 vertices,
// 0,1,2,0,2,3 passes and an index of 4 fails.
bool ReadIndices(const nlohmann::json& j, int vertexCount, std::vector<int>& out) {
    if (!j.is_array() || j.size() % 3 != 0) return false;
    out.clear();
    for (auto& e : j) {
        if (!e.is_number_integer()) return false;
        int i = e.get<int>();
        if (i < 0 || i >= vertexCount) return false;
        out.push_back(i);
    }
    return true;
}

MeshPtr MeshFromJson(const nlohmann::json& j, std::string_view name) {
    auto mesh = std::make_shared<Mesh>(std::string(name));
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    // The object test must come first, as value() throws on other JSON types. A missing list reads
    // as null, which ReadList rejects.
    if (!j.is_object() || !ReadList<Vector3, 3>(j.value("vertices", nlohmann::json()), v)) return nullptr;
    mesh->SetVertices(v);
    int count = static_cast<int>(v.size());
    if (j.contains("uv")) {
        if (!ReadList<Vector2, 2>(j["uv"], uv) || static_cast<int>(uv.size()) != count) return nullptr;
        mesh->SetUVs(0, uv);
    }
    std::vector<int> tris;
    if (j.contains("subMeshes") && j["subMeshes"].is_array()) {
        int index = 0;
        for (auto& sub : j["subMeshes"]) {
            if (!ReadIndices(sub, count, tris)) return nullptr;
            mesh->SetTriangles(tris, index++);
        }
    } else {
        if (!ReadIndices(j.value("triangles", nlohmann::json()), count, tris)) return nullptr;
        mesh->SetTriangles(tris);
    }
    if (j.contains("normals")) {
        if (!ReadList<Vector3, 3>(j["normals"], n) || static_cast<int>(n.size()) != count) return nullptr;
        mesh->SetNormals(n);
    } else {
        // Worked out from the triangles, so they must be set by now.
        mesh->RecalculateNormals();
    }
    return mesh;
}
}  // namespace

MeshPtr RenderAssets::LoadMesh(std::string_view name) {
    // Built-in names win, so a resource of the same name is never read.
    if (auto builtIn = Mesh::BuiltIn(name)) return builtIn;
    auto& cache = GetCache().meshes;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto json = Resources::LoadJson(name);
    MeshPtr mesh = json ? MeshFromJson(*json, name) : nullptr;
    // A failure is not cached: the next call reads the resource and warns again.
    if (!mesh) {
        Log::Warning("Mesh \"{}\" is missing or unreadable", name);
        return nullptr;
    }
    cache.emplace(std::string(name), mesh);
    return mesh;
}

MaterialPtr RenderAssets::MaterialFromJson(const nlohmann::json& j, std::string name) {
    if (!j.is_object()) return nullptr;
    std::string shaderName = j.value("shader", std::string("Standard"));
    const Shader* shader = Shader::Find(shaderName);
    if (!shader)
        Log::Warning("Material \"{}\" names unknown shader \"{}\"; drawn as Standard", name, shaderName);
    auto m = std::make_shared<Material>(std::move(name), shader);
    Color c;
    if (j.contains("color") && ReadColor(j["color"], c)) m->SetColor(c);
    if (j.contains("renderQueue") && j["renderQueue"].is_number_integer())
        m->SetRenderQueue(j["renderQueue"]);
    if (j.contains("mainTexture") && j["mainTexture"].is_string()) {
        m->SetMainTexture(j["mainTexture"]);
        // drawn once the material is: its picture is decoded ahead
        SpritePrefetch::Want(m->mainTexture(), SpriteUse::Texture);
    }
    if (j.contains("floats") && j["floats"].is_object())
        for (auto& [key, value] : j["floats"].items())
            if (value.is_number()) m->DeclareFloat(key, value.get<float>());
    if (j.contains("colors") && j["colors"].is_object())
        for (auto& [key, value] : j["colors"].items())
            if (ReadColor(value, c)) m->DeclareColor(key, c);
    return m;
}

MaterialPtr RenderAssets::LoadMaterial(std::string_view path) {
    auto& cache = GetCache().materials;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto json = Resources::LoadJson(path);
    auto slash = path.rfind('/');
    // The material is named by the last part of its path ("fx/Glow" gives "Glow"), while the cache
    // key is the whole path, so equal names in different folders stay apart.
    MaterialPtr m =
        json ? MaterialFromJson(*json, std::string(path.substr(slash == path.npos ? 0 : slash + 1)))
             : nullptr;
    if (!m) {
        Log::Warning("Material \"{}\" is missing or unreadable", path);
        return nullptr;
    }
    cache.emplace(std::string(path), m);
    return m;
}

// Pointers already given out stay valid; later loads make new objects, not shared with those.
void RenderAssets::Reset() {
    GetCache().meshes.clear();
    GetCache().materials.clear();
}

}  // namespace tidewind::engine
