#pragma once
#include <functional>
#include <map>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/object/object.h"

namespace tidewind::engine {

class SplineFollower;

enum class SplineDirection { Forward, Backward };
// Points are kept relative to the spline's own transform; World converts on the way in and out.
enum class SplineSpace { Local, World };
// CatmullRom curves through the points; Linear joins them with straight spans.
enum class SplineType { CatmullRom, Linear };

// A control point in world space; `normal` is the up the path carries there.
struct SplinePoint {
    Vector3 position;
    Vector3 normal = Vector3::up();
};

struct SplineSample {
    Vector3 position;
    Vector3 up = Vector3::up();
    Vector3 forward = Vector3::forward();
    double percent = 0;
    Quaternion rotation() const { return Quaternion::LookRotation(forward, up); }
};

// A Catmull-Rom path through its control points, open or closed, as a
// component: the path moves with its object. A percent (0 start, 1 end) is a
// fraction of the path's length, so equal steps of percent cover equal
// distances. Samples (in world space) are rebuilt lazily after any change of
// the points or of the object's pose, or at once with Rebuild.
class Spline : public Component {
public:
    using TriggerCallback = std::function<void(SplineFollower&)>;

    Spline() = default;
    // A copy takes the path, not the listeners or triggers.
    Spline(const Spline& other);

    void SetPoints(std::vector<SplinePoint> points, SplineSpace space = SplineSpace::Local);
    // Grows the point list to hold `index`; new points start at the origin.
    void SetPoint(int index, SplinePoint point, SplineSpace space = SplineSpace::Local);
    std::vector<SplinePoint> GetPoints(SplineSpace space = SplineSpace::Local) const;
    int PointCount() const { return static_cast<int>(_points.size()); }

    // Closed: the last point joins the first and percent 1 is percent 0's place.
    void SetClosed(bool closed);
    bool IsClosed() const { return _closed; }

    void SetType(SplineType type);
    SplineType GetType() const { return _type; }
    // Samples per span between two control points.
    void SetResolution(int samplesPerSpan);

    void Rebuild();
    // Called after each rebuild; the id removes it.
    int AddRebuildListener(std::function<void()> listener);
    void RemoveRebuildListener(int id);

    float CalculateLength(double from = 0.0, double to = 1.0);
    SplineSample Evaluate(double percent);
    Vector3 EvaluatePosition(double percent) { return Evaluate(percent).position; }
    // The percent of the path point nearest to `point`, searched between from and to.
    double Project(Vector3 point, double from = 0.0, double to = 1.0);
    // Moves from `start` by `distance` without passing either end; `moved`
    // receives the distance actually covered.
    double Travel(double start, float distance, SplineDirection direction, float* moved = nullptr);

    // Triggers fire for a follower passing their percent moving forward.
    int AddTrigger(double percent, TriggerCallback callback, int group = 0);
    void RemoveTriggerGroup(int group);
    // Fires, in percent order, the triggers in (from, to] (wrapping when to < from).
    void FireTriggers(double from, double to, SplineFollower& follower);

private:
    void EnsureBuilt();
    SplinePoint ToLocal(SplinePoint p) const;
    SplinePoint ToWorld(SplinePoint p) const;
    struct Pose {
        Vector3 position, scale = Vector3::one();
        Quaternion rotation;
        bool operator==(const Pose&) const = default;
    };
    Pose CurrentPose() const;
    Vector3 SpanPoint(int span, float t) const;
    Vector3 SpanNormal(int span, float t) const;
    int SpanCount() const;
    // The sample segment holding the arc length `s` and the fraction inside it.
    size_t Locate(double s, float& fraction) const;

    struct Trigger {
        double percent;
        int group;
        int id;
        TriggerCallback callback;
    };

    std::vector<SplinePoint> _points;
    bool _closed = false;
    SplineType _type = SplineType::CatmullRom;
    int _resolution = 10;
    bool _dirty = true;
    Pose _builtPose;

    std::vector<SplinePoint> _world;  // the points as last built
    std::vector<Vector3> _positions;
    std::vector<Vector3> _normals;
    std::vector<double> _lengths;  // running length at each sample

    std::map<int, std::function<void()>> _rebuildListeners;
    int _nextListener = 1;
    std::vector<Trigger> _triggers;
    int _nextTrigger = 1;
};

// Moves its object along a spline at a speed in distance per second, each
// frame on game time. On a closed spline, or with Loop, it wraps over the end;
// otherwise it stops at the end.
class SplineFollower : public Component {
public:
    enum class WrapMode { Default, Loop };

    SplineFollower() = default;
    // A clone rides the same spline (or the clone's, when it is in the cloned
    // tree); the move callback stays with the original.
    SplineFollower(const SplineFollower& other);

    Spline* GetSpline() const { return _spline.Get(); }
    void SetSpline(Spline* spline) { _spline = spline; }
    float followSpeed = 0;
    bool follow = true;
    WrapMode wrapMode = WrapMode::Default;
    // Called after every move with the new sample.
    std::function<void(const SplineSample&)> onMove;

    double GetPercent() const { return _percent; }
    // Places the follower without firing triggers.
    void SetPercent(double percent);
    // One step of `deltaTime` seconds when following; fires passed triggers.
    void Step(float deltaTime);
    SplineSample Result() const;

    void RemapReferences(const ObjectRemap& remap) override { remap.Remap(_spline); }

protected:
    void Update() override;

private:
    friend void RegisterSplineComponents();
    // Puts the object at the sample, facing along the path.
    void Place();

    Handle<Spline> _spline;
    double _percent = 0;
};

// Declares Spline and SplineFollower to the template registry.
void RegisterSplineComponents();

}  // namespace tidewind::engine
