/*
 * Declares the three spline components to the template registry. SplineFollower and SplineMesh are
 * described as named fields bound to members, while a Spline goes through ReadSpline, which hands
 * the JSON values to the public setters. A setting of the wrong JSON type is passed over, and the
 * ones after it are still read.
 */
#include "engine/object/component_registry.h"
#include "engine/spline/spline.h"
#include "engine/spline/spline_mesh.h"

namespace tidewind::engine {
namespace {
// {"points": [[x, y, z] or {"position": [x, y, z], "normal": [x, y, z]}, ...],
//  "closed": bool, "interpolation": 0 CatmullRom | 1 Linear, "resolution": int}
void ReadSpline(Spline& spline, const nlohmann::json& j, TemplateReader& reader) {
    if (auto it = j.find("closed"); it != j.end() && it->is_boolean()) spline.SetClosed(it->get<bool>());
    if (auto it = j.find("interpolation"); it != j.end() && it->is_number_integer()) {
        int type = it->get<int>();
        if (type == 0 || type == 1)
            spline.SetType(static_cast<SplineType>(type));
        else
            reader.Warn(fmt::format("spline interpolation {} is unknown; CatmullRom kept", type));
    }
    if (auto it = j.find("resolution"); it != j.end() && it->is_number_integer())
        spline.SetResolution(it->get<int>());
    auto points = j.find("points");
    // Without points the spline keeps those it has; the settings above are already applied.
    if (points == j.end()) return;
    if (!points->is_array()) {
        reader.Warn("spline points are not a list; none kept");
        return;
    }
    std::vector<SplinePoint> list;
    for (const auto& p : *points) {
        SplinePoint point;
        // One operand is a value, so both branches give a temporary, which the reference keeps
        // alive through the iteration.
        const nlohmann::json& position = p.is_object() ? p.value("position", nlohmann::json()) : p;
        if (!FieldIO<Vector3>::Read(position, point.position, reader)) {
            reader.Warn(fmt::format("spline point {} is not a position; skipped", p.dump()));
            continue;
        }
        if (p.is_object() && p.contains("normal")) FieldIO<Vector3>::Read(p["normal"], point.normal, reader);
        // Skipped entries leave no gap: if the second of three is bad, the third becomes point 1.
        list.push_back(point);
    }
    spline.SetPoints(std::move(list));
}
}  // namespace

void RegisterSplineComponents() {
    ComponentRegistry::Register<Spline>("Spline").Reader(ReadSpline);
    // _spline and _percent are private and can be named here because SplineFollower makes this
    // function a friend.
    ComponentRegistry::Register<SplineFollower>("SplineFollower")
        .Field("spline", &SplineFollower::_spline)
        .Field("followSpeed", &SplineFollower::followSpeed)
        .Field("follow", &SplineFollower::follow)
        .Field("wrapMode", &SplineFollower::wrapMode)
        .Field("percent", &SplineFollower::_percent);
    ComponentRegistry::Register<SplineMesh>("SplineMesh")
        .Field("Width", &SplineMesh::Width)
        .Field("Height", &SplineMesh::Height)
        .Field("SampleSpacing", &SplineMesh::SampleSpacing);
}

}  // namespace tidewind::engine
