#pragma once
#include <memory>

#include "engine/object/component.h"
#include "engine/object/object.h"
#include "engine/render/mesh.h"

namespace tidewind::engine {

class Spline;

// A band laid along the spline of its object: a flat top `Width` wide at the
// path's height and two sides `Height` deep, into the MeshFilter of the same object.
// Only the part between the clip percents is laid; the mesh follows every rebuild
// of the spline and every clip change, after the frame's updates.
class SplineMesh : public Component {
public:
    float Width = 1;
    float Height = 0.25f;
    // One ring every this much path length at most.
    float SampleSpacing = 0.25f;

    double ClipFrom() const { return _clipFrom; }
    double ClipTo() const { return _clipTo; }
    void SetClipRange(double from, double to);
    // Lays the mesh now.
    void Rebuild();
    const MeshPtr& GetMesh() const { return _mesh; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

private:
    Spline* TheSpline() const;

    MeshPtr _mesh;
    double _clipFrom = 0, _clipTo = 1;
    bool _dirty = true;
    int _listener = 0;
    Handle<Spline> _listened;
};

}  // namespace tidewind::engine
