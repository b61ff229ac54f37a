#pragma once
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace tidewind::engine {

// Meshes and materials by name, shared by everything that names them.
// A mesh is a built-in shape ("Cube", "Quad", ...) or a JSON resource
// {"vertices": [[x,y,z]...], "normals": [...], "uv": [[u,v]...], "triangles": [...]}
// ("subMeshes": [[...], ...] in place of "triangles"). A material is a JSON resource
// {"shader": "Standard", "color": [r,g,b,a], "renderQueue": 3000, "mainTexture": "...",
//  "floats": {"_X": 1}, "colors": {"_SideColor": [r,g,b,a]}}.
class RenderAssets {
public:
    // Null, with a log line, when missing or unreadable.
    static MeshPtr LoadMesh(std::string_view name);
    static MaterialPtr LoadMaterial(std::string_view path);
    // A material from its JSON, named `name`; unknown shaders fall back to "Standard" with a log line.
    static MaterialPtr MaterialFromJson(const nlohmann::json& j, std::string name);
    // Forgets the cache; for tests.
    static void Reset();
};

}  // namespace tidewind::engine
