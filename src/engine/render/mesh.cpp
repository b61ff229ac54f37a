/*
 * Stores mesh data and builds the ready-made shapes. The setters end in Touch, so a backend that
 * compares versions sees the change. The shape builders collect positions, normals, texture
 * coordinates and indices in local vectors and pass them to Build, which goes through the same
 * setters. Triangles are triples of indices into the vertex list, and nothing here makes the
 * normals, colours or texture coordinates match the vertex count, so that is up to the caller.
 */
#include "engine/render/mesh.h"

#include <cmath>

namespace tidewind::engine {

uint64_t Mesh::NextUid() {
    static uint64_t next = 1;
    return next++;
}

// _uid stays and the version counts on from this mesh's own, not the other's, so an upload cached
// for this mesh is seen to be stale. The copy constructor comes through here too, which leaves a
// new copy at version 2.
Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    _name = other._name;
    _vertices = other._vertices;
    _normals = other._normals;
    _colors = other._colors;
    _uvs = other._uvs;
    _subMeshes = other._subMeshes;
    _bounds = other._bounds;
    Touch();
    return *this;
}

// The bounds are refreshed with the positions, but normals stay as they were until they are set or
// recalculated.
void Mesh::SetVertices(std::vector<Vector3> v) {
    _vertices = std::move(v);
    RecalculateBounds();
    Touch();
}

void Mesh::SetNormals(std::vector<Vector3> n) {
    _normals = std::move(n);
    Touch();
}

void Mesh::SetColors(std::vector<Color> c) {
    _colors = std::move(c);
    Touch();
}

// Pads with zeros and leaves storing and the version change to the Vector4 overload.
void Mesh::SetUVs(int channel, const std::vector<Vector2>& uv) {
    std::vector<Vector4> v(uv.size());
    for (size_t i = 0; i < uv.size(); ++i) v[i] = {uv[i].x, uv[i].y, 0, 0};
    SetUVs(channel, std::move(v));
}

void Mesh::SetUVs(int channel, const std::vector<Vector3>& uv) {
    std::vector<Vector4> v(uv.size());
    for (size_t i = 0; i < uv.size(); ++i) v[i] = {uv[i].x, uv[i].y, uv[i].z, 0};
    SetUVs(channel, std::move(v));
}

// Channel clamps to 0..7, so channel 9 overwrites channel 7 and -1 overwrites channel 0.
void Mesh::SetUVs(int channel, std::vector<Vector4> uv) {
    _uvs[Channel(channel)] = std::move(uv);
    Touch();
}

std::vector<Vector2> Mesh::uv() const {
    std::vector<Vector2> out;
    out.reserve(_uvs[0].size());
    for (auto& v : _uvs[0]) out.push_back({v.x, v.y});
    return out;
}

void Mesh::SetSubMeshCount(int count) {
    _subMeshes.resize(static_cast<size_t>(std::max(0, count)));
    Touch();
}

// An index out of range gets a static empty list, so the returned reference is still valid.
const std::vector<int>& Mesh::GetTriangles(int subMesh) const {
    static const std::vector<int> none;
    return subMesh >= 0 && subMesh < subMeshCount() ? _subMeshes[subMesh] : none;
}

// A negative index changes nothing, not even the version. One past the end grows the list: with
// one sub-mesh, index 3 makes four and leaves 1 and 2 empty.
void Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
    if (subMesh < 0) return;
    if (subMesh >= subMeshCount()) _subMeshes.resize(static_cast<size_t>(subMesh) + 1);
    _subMeshes[subMesh] = std::move(triangles);
    Touch();
}

std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (auto& s : _subMeshes) all.insert(all.end(), s.begin(), s.end());
    return all;
}

void Mesh::RecalculateBounds() {
    if (_vertices.empty()) {
        _bounds = {};
        return;
    }
    // Starts from a real vertex, since starting from zero would pull the origin into the box of a
    // mesh that lies away from it.
    Vector3 lo = _vertices[0], hi = _vertices[0];
    for (auto& v : _vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    // Stored as centre and half size: x from 1 to 5 gives centre 3 and extent 2.
    _bounds = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// The cross products are summed before normalizing, so a larger triangle pulls a shared normal
// further its way. Vertices at one position with different indices are summed apart, which keeps
// the edges of split shapes such as the cube hard.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(_vertices.size());
    int count = vertexCount();
    for (auto& sub : _subMeshes)
        for (size_t t = 0; t + 2 < sub.size(); t += 3) {
            int a = sub[t], b = sub[t + 1], c = sub[t + 2];
            // A triangle with an index outside the vertex list is skipped, as it would read and
            // write past the arrays.
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
            // Clockwise front faces, as the left-handed engine winds them.
            Vector3 f = Vector3::Cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
            n[a] += f;
            n[b] += f;
            n[c] += f;
        }
    for (auto& v : n) v = v.normalized();
    SetNormals(std::move(n));
}

// The version moves on instead of starting over, so the emptied mesh is not taken for one already
// uploaded.
void Mesh::Clear() {
    _vertices.clear();
    _normals.clear();
    _colors.clear();
    for (auto& u : _uvs) u.clear();
    _subMeshes.clear();
    _bounds = {};
    Touch();
}

namespace {
// Appends a quad a-b-c-d (clockwise seen from the front) with one normal.
void AddFace(std::vector<Vector3>& v, std::vector<Vector3>& n, std::vector<Vector2>& uv, std::vector<int>& t,
             Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 normal) {
    // Read before the corners go in, so the indices point at this quad's own four: with 8 vertices
    // present, the triangles are 8, 9, 10 and 8, 10, 11.
    int base = static_cast<int>(v.size());
    v.insert(v.end(), {a, b, c, d});
    n.insert(n.end(), {normal, normal, normal, normal});
    uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshPtr Build(std::string name, std::vector<Vector3> v, std::vector<Vector3> n,
              const std::vector<Vector2>& uv, std::vector<int> t) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetUVs(0, uv);
    mesh->SetTriangles(std::move(t));
    return mesh;
}
// Rings from pole to pole, each with its seam vertex twice; `place` puts the
// vertex of each unit direction, whose normal stays the direction.
template <class Place>
MeshPtr SphereGrid(std::string name, int rings, int sectors, Place place) {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;
    for (int r = 0; r <= rings; ++r) {
        // Runs from 0 at +y to PI at -y. PI is multiplied in first, so this is not an integer
        // division.
        float phi = Mathf::PI * r / rings;
        // The extra vertex at s == sectors repeats the direction of s == 0 but has u = 1; without
        // it the last column would run the texture backwards to u = 0.
        for (int s = 0; s <= sectors; ++s) {
            float theta = 2 * Mathf::PI * s / sectors;
            Vector3 dir{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            v.push_back(place(dir));
            n.push_back(dir);
            uv.push_back({static_cast<float>(s) / sectors, 1 - static_cast<float>(r) / rings});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sectors; ++s) {
            // A ring holds sectors + 1 vertices, so b is the vertex below a on the next ring. With
            // 8 sectors, r = 1 and s = 2 give a = 11 and b = 20, and the triangles 11, 12, 20 and
            // 12, 21, 20.
            int a = r * (sectors + 1) + s, b = a + sectors + 1;
            t.insert(t.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    return Build(std::move(name), std::move(v), std::move(n), uv, std::move(t));
}
}  // namespace

// A corner belongs to three faces with different normals, so the faces cannot share vertices.
MeshPtr Mesh::CreateCube(float size) {
    float h = size * 0.5f;
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;
    // Split vertices: 24, four per face, eight positions.
    AddFace(v, n, uv, t, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, Vector3::back());
    AddFace(v, n, uv, t, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, Vector3::forward());
    AddFace(v, n, uv, t, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, Vector3::left());
    AddFace(v, n, uv, t, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, Vector3::right());
    AddFace(v, n, uv, t, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, Vector3::up());
    AddFace(v, n, uv, t, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, Vector3::down());
    return Build("Cube", std::move(v), std::move(n), uv, std::move(t));
}

MeshPtr Mesh::CreateRoundedBox(Vector3 size, float radius, int segments) {
    // A sphere pushed out to the box: each vertex is the inner box's corner on
    // its side plus the radius along the sphere's direction.
    segments = std::max(1, segments);
    Vector3 half = size * 0.5f;
    // A radius above the smallest half size would make the inner box negative. For a unit box with
    // radius 0.15 the inner corners lie at 0.35, and 0.35 + 0.15 reaches the face at 0.5.
    radius = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    Vector3 inner{half.x - radius, half.y - radius, half.z - radius};
    // Three segments give 8 rings and 16 sectors. Where neighbouring directions fall on opposite
    // sides of an axis, their cores jump from one inner corner to another, and the triangles
    // between them form the flat sides.
    return SphereGrid("RoundedBox", segments * 2 + 2, segments * 4 + 4, [&](Vector3 dir) {
        Vector3 core{dir.x >= 0 ? inner.x : -inner.x, dir.y >= 0 ? inner.y : -inner.y,
                     dir.z >= 0 ? inner.z : -inner.z};
        return core + dir * radius;
    });
}

MeshPtr Mesh::CreateQuad(float width, float height) {
    float w = width * 0.5f, h = height * 0.5f;
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;
    AddFace(v, n, uv, t, {-w, -h, 0}, {-w, h, 0}, {w, h, 0}, {w, -h, 0}, Vector3::back());
    return Build("Quad", std::move(v), std::move(n), uv, std::move(t));
}

MeshPtr Mesh::CreateCylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    float h = height * 0.5f;
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;
    // Each step adds a bottom vertex at 2i and a top one at 2i + 1; the last pair repeats the
    // first position with u = 1 to close the seam.
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * Mathf::PI * i / segments;
        Vector3 d{std::cos(a), 0, std::sin(a)};
        v.push_back({d.x * radius, -h, d.z * radius});
        v.push_back({d.x * radius, h, d.z * radius});
        n.push_back(d);
        n.push_back(d);
        uv.push_back({static_cast<float>(i) / segments, 0});
        uv.push_back({static_cast<float>(i) / segments, 1});
    }
    for (int i = 0; i < segments; ++i) {
        int a = i * 2;
        t.insert(t.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    // The caps get rim vertices of their own, because their normals point along y while the side's
    // point outwards.
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? h : -h;
        Vector3 normal = cap ? Vector3::up() : Vector3::down();
        // The rim follows right after the centre. With 24 segments the side uses 50 vertices, so
        // the bottom centre is 50 with its rim at 51 to 75, and the top centre is 76.
        int centre = static_cast<int>(v.size());
        v.push_back({0, y, 0});
        n.push_back(normal);
        uv.push_back({0.5f, 0.5f});
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * Mathf::PI * i / segments;
            v.push_back({std::cos(a) * radius, y, std::sin(a) * radius});
            n.push_back(normal);
            uv.push_back({0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
        }
        for (int i = 0; i < segments; ++i) {
            int a = centre + 1 + i;
            // The two caps face opposite ways, so the rim order is swapped to keep both clockwise
            // from outside.
            if (cap)
                t.insert(t.end(), {centre, a + 1, a});
            else
                t.insert(t.end(), {centre, a, a + 1});
        }
    }
    return Build("Cylinder", std::move(v), std::move(n), uv, std::move(t));
}

MeshPtr Mesh::CreateSphere(float radius, int segments) {
    segments = std::max(3, segments);
    // Sectors span 360 degrees and rings 180, so twice as many sectors gives equal angular steps:
    // 11.25 degrees for 16 segments.
    return SphereGrid("Sphere", segments, segments * 2, [&](Vector3 dir) { return dir * radius; });
}

MeshPtr Mesh::BuiltIn(std::string_view name) {
    // The first call builds all five, whatever name it asks for. Callers then share the same mesh,
    // so a change through one pointer shows for all of them.
    static const MeshPtr cube = CreateCube(), quad = CreateQuad(), cylinder = CreateCylinder(),
                         sphere = CreateSphere(), rounded = CreateRoundedBox(Vector3::one(), 0.15f);
    if (name == "Cube") return cube;
    if (name == "Quad") return quad;
    if (name == "Cylinder") return cylinder;
    if (name == "Sphere") return sphere;
    if (name == "RoundedBox") return rounded;
    return nullptr;
}

}  // namespace tidewind::engine
