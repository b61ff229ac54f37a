#include "engine/spline/spline_mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/render/renderer.h"
#include "engine/spline/spline.h"

namespace tidewind::engine {

Spline* SplineMesh::TheSpline() const {
    return GetComponent<Spline>();
}

void SplineMesh::Awake() {
    _mesh = std::make_shared<Mesh>("Spline Mesh");
    auto* filter = GetComponent<MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<MeshFilter>();
    filter->sharedMesh = _mesh;
    if (auto* spline = TheSpline()) {
        _listened = spline;
        _listener = spline->AddRebuildListener([this] { _dirty = true; });
    }
    _dirty = true;
}

void SplineMesh::OnDestroy() {
    if (auto* spline = _listened.Get()) spline->RemoveRebuildListener(_listener);
}

void SplineMesh::SetClipRange(double from, double to) {
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, from, 1.0);
    if (from == _clipFrom && to == _clipTo) return;
    _clipFrom = from;
    _clipTo = to;
    _dirty = true;
}

void SplineMesh::LateUpdate() {
    // a spline changed by hand rebuilds lazily: asking for its length brings it up to date
    if (auto* spline = TheSpline()) spline->CalculateLength();
    if (_dirty) Rebuild();
}

void SplineMesh::Rebuild() {
    _dirty = false;
    if (!_mesh) return;
    auto* spline = TheSpline();
    std::vector<Vector3> v, n;
    std::vector<int> tris;
    float length = spline ? spline->CalculateLength(_clipFrom, _clipTo) : 0;
    if (spline && spline->PointCount() >= 2 && length > 1e-4f) {
        int rings = std::max(2, static_cast<int>(std::ceil(length / std::max(SampleSpacing, 0.01f))) + 1);
        auto* t = transform();
        float w = Width * 0.5f;
        // Per ring: top left, top right, right side top and bottom, left side top and bottom.
        for (int i = 0; i < rings; ++i) {
            double p = _clipFrom + (_clipTo - _clipFrom) * i / (rings - 1);
            SplineSample s = spline->Evaluate(p);
            // The samples' own directions turn in steps; a central difference turns smoothly,
            // and over the seam of a closed path both ends get the same one.
            double h = 0.5 * SampleSpacing / spline->CalculateLength();
            auto at = [&](double q) {
                if (spline->IsClosed()) q -= std::floor(q);
                return spline->EvaluatePosition(std::clamp(q, 0.0, 1.0));
            };
            Vector3 tangent = at(p + h) - at(p - h);
            Vector3 f = tangent.sqrMagnitude() > 1e-12f ? tangent.normalized() : s.forward.normalized();
            Vector3 up = Vector3::ProjectOnPlane(s.up, f);
            up = up.sqrMagnitude() > 1e-10f ? up.normalized() : Vector3::up();
            Vector3 right = Vector3::Cross(up, f).normalized();
            auto local = [&](Vector3 world) { return t ? t->InverseTransformPoint(world) : world; };
            auto localDir = [&](Vector3 dir) {
                return t ? (t->InverseTransformPoint(s.position + dir) - t->InverseTransformPoint(s.position))
                               .normalized()
                         : dir;
            };
            Vector3 tl = s.position - right * w, tr = s.position + right * w;
            Vector3 down = up * -Height;
            Vector3 nu = localDir(up), nr = localDir(right);
            for (auto [pos, normal] :
                 {std::pair{tl, nu}, {tr, nu}, {tr, nr}, {tr + down, nr}, {tl, -nr}, {tl + down, -nr}}) {
                v.push_back(local(pos));
                n.push_back(normal);
            }
        }
        for (int i = 0; i + 1 < rings; ++i) {
            int a = i * 6, b = a + 6;
            // quads as two triangles each, wound to face out (left-handed, clockwise)
            auto quad = [&](int p0, int p1, int q0, int q1) {
                tris.insert(tris.end(), {p0, q0, p1, p1, q0, q1});
            };
            quad(a + 0, a + 1, b + 0, b + 1);  // top
            quad(a + 2, a + 3, b + 2, b + 3);  // right side
            quad(a + 5, a + 4, b + 5, b + 4);  // left side
        }
    }
    _mesh->Clear();
    _mesh->SetVertices(std::move(v));
    _mesh->SetNormals(std::move(n));
    _mesh->SetTriangles(std::move(tris));
}

}  // namespace tidewind::engine
