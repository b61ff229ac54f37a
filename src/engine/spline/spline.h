#pragma once
#include <functional>
#include <map>
#include <vector>

#include "engine/math/math.h"

namespace tidewind::engine {

class SplineFollower;

enum class SplineDirection { Forward, Backward };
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

// A Catmull-Rom path through its control points, open or closed. A percent
// (0 start, 1 end) is a fraction of the path's length, so equal steps of
// percent cover equal distances. Samples are rebuilt lazily after any change,
// or at once with Rebuild.
class Spline {
public:
    using TriggerCallback = std::function<void(SplineFollower&)>;

    void SetPoints(std::vector<SplinePoint> points);
    // Grows the point list to hold `index`; new points start at the origin.
    void SetPoint(int index, SplinePoint point);
    const std::vector<SplinePoint>& GetPoints() const { return _points; }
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

    std::vector<Vector3> _positions;
    std::vector<Vector3> _normals;
    std::vector<double> _lengths;  // running length at each sample

    std::map<int, std::function<void()>> _rebuildListeners;
    int _nextListener = 1;
    std::vector<Trigger> _triggers;
    int _nextTrigger = 1;
};

// Moves along a spline at a speed in distance per second. On a closed spline,
// or with Loop, it wraps over the end; otherwise it stops at the end.
class SplineFollower {
public:
    enum class WrapMode { Default, Loop };

    Spline* spline = nullptr;
    float followSpeed = 0;
    bool follow = true;
    WrapMode wrapMode = WrapMode::Default;
    // Called after every move with the new sample.
    std::function<void(const SplineSample&)> onMove;

    double GetPercent() const { return _percent; }
    // Places the follower without firing triggers.
    void SetPercent(double percent);
    // One step of `deltaTime` seconds when following; fires passed triggers.
    void Update(float deltaTime);
    SplineSample Result() const;

private:
    double _percent = 0;
};

}  // namespace tidewind::engine
