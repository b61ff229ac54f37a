#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"

namespace tidewind::engine {

// Geometry shared by the mesh filters and immediate draws that name it.
// Triangles are split into sub-meshes, one per material slot of a renderer.
// Every change moves version() on, so a backend knows to upload it again.
class Mesh {
public:
    static constexpr int kUvChannels = 8;

    explicit Mesh(std::string name = "Mesh") : _name(std::move(name)), _uid(NextUid()) {}
    Mesh(const Mesh& other) : Mesh(other._name) { *this = other; }
    // Keeps this mesh's own identity.
    Mesh& operator=(const Mesh& other);

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    uint64_t version() const { return _version; }
    // Unique for the run, so a cache keyed by address can tell a new mesh at an old address.
    uint64_t uid() const { return _uid; }

    const std::vector<Vector3>& vertices() const { return _vertices; }
    const std::vector<Vector3>& normals() const { return _normals; }
    const std::vector<Color>& colors() const { return _colors; }
    int vertexCount() const { return static_cast<int>(_vertices.size()); }
    void SetVertices(std::vector<Vector3> v);
    void SetNormals(std::vector<Vector3> n);
    void SetColors(std::vector<Color> c);

    // Channel 0 is the texture's; others carry whatever a shader wants (the
    // outline reads smoothed normals from channel 3).
    const std::vector<Vector4>& uvs(int channel) const { return _uvs[Channel(channel)]; }
    void SetUVs(int channel, const std::vector<Vector2>& uv);
    void SetUVs(int channel, const std::vector<Vector3>& uv);
    void SetUVs(int channel, std::vector<Vector4> uv);
    std::vector<Vector2> uv() const;

    int subMeshCount() const { return static_cast<int>(_subMeshes.size()); }
    // Fewer sub-meshes drop the last ones; more add empty ones.
    void SetSubMeshCount(int count);
    const std::vector<int>& GetTriangles(int subMesh) const;
    void SetTriangles(std::vector<int> triangles, int subMesh);
    // Every sub-mesh's triangles in one list.
    std::vector<int> triangles() const;
    // Replaces everything with one sub-mesh.
    void SetTriangles(std::vector<int> triangles) {
        SetSubMeshCount(1);
        SetTriangles(std::move(triangles), 0);
    }

    Bounds bounds() const { return _bounds; }
    void RecalculateBounds();
    // Face normals averaged over the triangles that share a vertex index.
    void RecalculateNormals();
    // Drops everything but the name.
    void Clear();

    // Unit shapes centred at the origin.
    static std::shared_ptr<Mesh> CreateCube(float size = 1);
    static std::shared_ptr<Mesh> CreateRoundedBox(Vector3 size, float radius, int segments = 3);
    // Facing -z (towards a camera looking down +z), in the x-y plane.
    static std::shared_ptr<Mesh> CreateQuad(float width = 1, float height = 1);
    // Around the y axis, capped.
    static std::shared_ptr<Mesh> CreateCylinder(float radius = 0.5f, float height = 2, int segments = 24);
    static std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, int segments = 16);
    // The shared built-in by name ("Cube", "Quad", "Cylinder", "Sphere", "RoundedBox"); null otherwise.
    static std::shared_ptr<Mesh> BuiltIn(std::string_view name);

private:
    static int Channel(int c) { return std::clamp(c, 0, kUvChannels - 1); }
    void Touch() { ++_version; }
    static uint64_t NextUid();

    std::string _name;
    uint64_t _uid;
    uint64_t _version = 1;
    std::vector<Vector3> _vertices, _normals;
    std::vector<Color> _colors;
    std::array<std::vector<Vector4>, kUvChannels> _uvs;
    std::vector<std::vector<int>> _subMeshes;
    Bounds _bounds;
};
using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace tidewind::engine
