/*
 * Turns control points into a table of world-space samples with running lengths, and answers
 * position, projection and travel queries from it as fractions of the curve's length. Points are
 * stored in local space; setters only mark the table dirty, and queries rebuild it when it is
 * dirty or the transform's pose has changed. A SplineFollower advances its own fraction, places
 * its object through Evaluate and then has the spline fire the triggers it passed.
 */
#include "engine/spline/spline.h"

#include <algorithm>
#include <cmath>

#include "engine/object/transform.h"
#include "engine/time/time.h"

namespace tidewind::engine {

// Triggers, rebuild listeners and built samples stay with the original; the copy samples its own
// curve.
Spline::Spline(const Spline& other)
    : Component(other),
      _points(other._points),
      _closed(other._closed),
      _type(other._type),
      _resolution(other._resolution) {}

SplinePoint Spline::ToLocal(SplinePoint p) const {
    const Transform* t = transform();
    if (!t) return p;
    return {t->InverseTransformPoint(p.position), t->InverseTransformDirection(p.normal)};
}

SplinePoint Spline::ToWorld(SplinePoint p) const {
    const Transform* t = transform();
    if (!t) return p;
    return {t->TransformPoint(p.position), t->TransformDirection(p.normal)};
}

// Scale is part of the pose because the samples and their lengths are in world space, so scaling
// the object changes them.
Spline::Pose Spline::CurrentPose() const {
    const Transform* t = transform();
    if (!t) return {};
    return {t->position(), t->lossyScale(), t->rotation()};
}

void Spline::SetPoints(std::vector<SplinePoint> points, SplineSpace space) {
    _points = std::move(points);
    // Converted with the pose of this moment; from then on the points move with the transform.
    if (space == SplineSpace::World)
        for (auto& p : _points) p = ToLocal(p);
    _dirty = true;
}

void Spline::SetPoint(int index, SplinePoint point, SplineSpace space) {
    if (index < 0) return;
    // Setting index 4 on two points grows the list to five and leaves points 2 and 3 at their
    // defaults.
    if (index >= PointCount()) _points.resize(static_cast<size_t>(index) + 1);
    _points[static_cast<size_t>(index)] = space == SplineSpace::World ? ToLocal(point) : point;
    _dirty = true;
}

std::vector<SplinePoint> Spline::GetPoints(SplineSpace space) const {
    std::vector<SplinePoint> points = _points;
    if (space == SplineSpace::World)
        for (auto& p : points) p = ToWorld(p);
    return points;
}

void Spline::SetClosed(bool closed) {
    if (_closed == closed) return;
    _closed = closed;
    _dirty = true;
}

void Spline::SetType(SplineType type) {
    if (_type == type) return;
    _type = type;
    _dirty = true;
}

void Spline::SetResolution(int samplesPerSpan) {
    // At least 1, since Rebuild divides by it.
    _resolution = std::max(1, samplesPerSpan);
    _dirty = true;
}

// Four points make three spans when open and four when closed, the last one leading back to the
// first point.
int Spline::SpanCount() const {
    int n = PointCount();
    if (n < 2) return 0;
    return _closed ? n : n - 1;
}

Vector3 Spline::SpanPoint(int span, float t) const {
    int n = PointCount();
    // With four closed points, -1 becomes 3 and 4 becomes 0; the extra + n is needed because %
    // keeps the sign in C++. An open curve repeats its end points instead.
    auto at = [&](int i) {
        if (_closed) return _world[static_cast<size_t>(((i % n) + n) % n)].position;
        return _world[static_cast<size_t>(std::clamp(i, 0, n - 1))].position;
    };
    Vector3 p1 = at(span), p2 = at(span + 1);
    if (_type == SplineType::Linear) return Vector3::LerpUnclamped(p1, p2, t);
    Vector3 p0 = at(span - 1), p3 = at(span + 2);
    float t2 = t * t, t3 = t2 * t;
    // A Catmull-Rom curve: it gives p1 at t = 0 and p2 at t = 1, so it runs through the control
    // points and neighbouring spans join without a gap.
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

// The blend is not normalized here; Evaluate does that after projecting it.
Vector3 Spline::SpanNormal(int span, float t) const {
    int n = PointCount();
    Vector3 a = _world[static_cast<size_t>(span % n)].normal;
    Vector3 b = _world[static_cast<size_t>((span + 1) % n)].normal;
    return Vector3::LerpUnclamped(a, b, t);
}

void Spline::Rebuild() {
    // The flag and the pose are set before the listeners run, so a listener that queries the
    // spline does not start another rebuild.
    _dirty = false;
    _builtPose = CurrentPose();
    _world = GetPoints(SplineSpace::World);
    _positions.clear();
    _normals.clear();
    _lengths.clear();
    int spans = SpanCount();
    // A single point has no span, but gets one sample so that Evaluate can return its position.
    if (PointCount() == 1) {
        _positions.push_back(_world[0].position);
        _normals.push_back(_world[0].normal);
        _lengths.push_back(0);
    }
    for (int span = 0; span < spans; ++span) {
        // Later spans skip k = 0, which is the previous span's last sample. Three open points at
        // resolution 10 give 21 samples.
        for (int k = span == 0 ? 0 : 1; k <= _resolution; ++k) {
            float t = static_cast<float>(k) / static_cast<float>(_resolution);
            Vector3 p = SpanPoint(span, t);
            // Lengths never decrease along the table, which the binary search in Locate relies on.
            double len = _positions.empty() ? 0.0 : _lengths.back() + Vector3::Distance(_positions.back(), p);
            _positions.push_back(p);
            _normals.push_back(SpanNormal(span, t));
            _lengths.push_back(len);
        }
    }
    // Listeners may add more of themselves; run a copy.
    auto listeners = _rebuildListeners;
    for (auto& [id, listener] : listeners) listener();
}

void Spline::EnsureBuilt() {
    if (_dirty || (transform() && CurrentPose() != _builtPose)) Rebuild();
}

int Spline::AddRebuildListener(std::function<void()> listener) {
    int id = _nextListener++;
    _rebuildListeners.emplace(id, std::move(listener));
    return id;
}

void Spline::RemoveRebuildListener(int id) {
    _rebuildListeners.erase(id);
}

float Spline::CalculateLength(double from, double to) {
    EnsureBuilt();
    if (_lengths.empty()) return 0;
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    // On a curve of length 8, from 0.25 to 0.75 gives 4, and so does the reverse.
    return static_cast<float>(std::fabs(to - from) * _lengths.back());
}

// Needs at least two samples; returns the index where the segment starts and sets `fraction` to
// the place within it.
size_t Spline::Locate(double s, float& fraction) const {
    // First sample whose running length passes s; the segment ends there.
    auto it = std::upper_bound(_lengths.begin(), _lengths.end(), s);
    // For lengths {0, 2, 5}, s = 3 gives the segment from 1 to 2 at a fraction of one third. At s
    // = 5 the search runs off the end, and the clamp brings it back to the last segment at
    // fraction 1.
    size_t hi = std::clamp<size_t>(static_cast<size_t>(it - _lengths.begin()), 1, _lengths.size() - 1);
    size_t lo = hi - 1;
    double span = _lengths[hi] - _lengths[lo];
    fraction = span > 0 ? static_cast<float>(std::clamp((s - _lengths[lo]) / span, 0.0, 1.0)) : 0.0f;
    return lo;
}

SplineSample Spline::Evaluate(double percent) {
    EnsureBuilt();
    SplineSample sample;
    sample.percent = std::clamp(percent, 0.0, 1.0);
    if (_positions.empty()) return sample;
    if (_positions.size() == 1) {
        sample.position = _positions[0];
        sample.up = _normals[0].normalized();
        return sample;
    }
    float f;
    size_t lo = Locate(sample.percent * _lengths.back(), f);
    sample.position = Vector3::LerpUnclamped(_positions[lo], _positions[lo + 1], f);
    // A zero-length segment has no direction: look for the nearest one that has.
    Vector3 forward;
    for (size_t i = lo; i + 1 < _positions.size() && forward.sqrMagnitude() == 0; ++i)
        forward = (_positions[i + 1] - _positions[i]).normalized();
    // Earlier segments are tried only when no later one has a direction. If all samples coincide,
    // the default forward stays.
    for (size_t i = lo; i > 0 && forward.sqrMagnitude() == 0; --i)
        forward = (_positions[i] - _positions[i - 1]).normalized();
    if (forward.sqrMagnitude() > 0) sample.forward = forward;
    Vector3 up =
        Vector3::ProjectOnPlane(Vector3::LerpUnclamped(_normals[lo], _normals[lo + 1], f), sample.forward);
    // A normal parallel to the curve projects to almost nothing and cannot be normalized, so the
    // default up is kept.
    if (up.sqrMagnitude() > 1e-10f) sample.up = up.normalized();
    return sample;
}

double Spline::Project(Vector3 point, double from, double to) {
    EnsureBuilt();
    if (_positions.empty()) return 0;
    if (_positions.size() == 1 || _lengths.back() <= 0) return std::clamp(from, 0.0, 1.0);
    double total = _lengths.back();
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    // Swapped bounds mean the same range, not one that wraps past the end of a closed curve.
    if (to < from) std::swap(from, to);
    double best = from, bestDistance = -1;
    for (size_t i = 0; i + 1 < _positions.size(); ++i) {
        double p0 = _lengths[i] / total, p1 = _lengths[i + 1] / total;
        // Besides saving work, this keeps the lower bound of the clamp below from exceeding the
        // upper one, which std::clamp requires.
        if (p1 < from || p0 > to) continue;
        Vector3 a = _positions[i], ab = _positions[i + 1] - a;
        float sq = ab.sqrMagnitude();
        float t = sq > 0 ? std::clamp(Vector3::Dot(point - a, ab) / sq, 0.0f, 1.0f) : 0.0f;
        // In a segment from 0.2 to 0.4, t = 0.5 gives 0.3; with `from` at 0.35 it becomes 0.35.
        double percent = std::clamp(p0 + (p1 - p0) * t, std::max(p0, from), std::min(p1, to));
        double d = (EvaluatePosition(percent) - point).sqrMagnitude();
        // A negative distance means nothing was measured yet. On a tie the lower percent stays.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = percent;
        }
    }
    return best;
}

double Spline::Travel(double start, float distance, SplineDirection direction, float* moved) {
    EnsureBuilt();
    start = std::clamp(start, 0.0, 1.0);
    double total = _lengths.empty() ? 0.0 : _lengths.back();
    if (total <= 0 || distance <= 0) {
        if (moved) *moved = 0;
        return start;
    }
    // Travel stops at the ends even on a closed curve: on length 10, going 3 forward from 0.9
    // reaches 1 and reports 1 as moved.
    double delta = distance / total;
    double reached =
        direction == SplineDirection::Forward ? std::min(1.0, start + delta) : std::max(0.0, start - delta);
    if (moved) *moved = static_cast<float>(std::fabs(reached - start) * total);
    return reached;
}

int Spline::AddTrigger(double percent, TriggerCallback callback, int group) {
    int id = _nextTrigger++;
    Trigger trigger{std::clamp(percent, 0.0, 1.0), group, id, std::move(callback)};
    // Keeps triggers sorted by percent, with equal ones in the order they were added.
    auto at = std::upper_bound(_triggers.begin(), _triggers.end(), trigger.percent,
                               [](double p, const Trigger& t) { return p < t.percent; });
    _triggers.insert(at, std::move(trigger));
    return id;
}

void Spline::RemoveTriggerGroup(int group) {
    std::erase_if(_triggers, [group](const Trigger& t) { return t.group == group; });
}

void Spline::FireTriggers(double from, double to, SplineFollower& follower) {
    if (_triggers.empty() || from == to) return;
    // Callbacks may add or remove triggers: fire from a copy of the ones passed.
    std::vector<TriggerCallback> passed;
    // The start is left out and the end included, so a trigger that one step lands on is not fired
    // again by the next.
    auto collect = [&](double lo, double hi) {
        for (auto& t : _triggers)
            if (t.percent > lo && t.percent <= hi) passed.push_back(t.callback);
    };
    if (to > from) {
        collect(from, to);
    } else {
        // A smaller `to` is read as a wrap: 0.9 to 0.1 fires what lies above 0.9, then what lies
        // up to 0.1. The lower bound of -1 lets a trigger at 0 take part.
        collect(from, 1.0);
        collect(-1.0, to);
    }
    for (auto& cb : passed) cb(follower);
}

// A jump, not a movement: the object is placed but no triggers fire.
void SplineFollower::SetPercent(double percent) {
    _percent = std::clamp(percent, 0.0, 1.0);
    Place();
}

// The copy follows the same spline from the same place, but onMove is not carried over.
SplineFollower::SplineFollower(const SplineFollower& other)
    : Component(other),
      followSpeed(other.followSpeed),
      follow(other.follow),
      wrapMode(other.wrapMode),
      _spline(other._spline),
      _percent(other._percent) {}

void SplineFollower::Update() {
    Step(Time::deltaTime());
}

void SplineFollower::Place() {
    Transform* t = transform();
    if (!t && !onMove) return;
    SplineSample sample = Result();
    if (t) t->SetPositionAndRotation(sample.position, sample.rotation());
    if (onMove) onMove(sample);
}

void SplineFollower::Step(float deltaTime) {
    Spline* spline = GetSpline();
    if (!follow || !spline || followSpeed == 0 || deltaTime <= 0) return;
    float total = spline->CalculateLength();
    if (total <= 0) return;
    double before = _percent;
    double delta = static_cast<double>(followSpeed) * deltaTime / total;
    double next = before + delta;
    bool wraps = spline->IsClosed() || wrapMode == WrapMode::Loop;
    if (wraps) {
        // Floor wraps both ways: 1.25 becomes 0.25 and -0.25 becomes 0.75.
        next -= std::floor(next);
    } else {
        next = std::clamp(next, 0.0, 1.0);
    }
    _percent = next;
    Place();
    // Fired after Place, so callbacks see the follower at its new position. Backward movement
    // fires none, since FireTriggers would take the falling percent for a wrap.
    if (followSpeed > 0) spline->FireTriggers(before, next, *this);
}

SplineSample SplineFollower::Result() const {
    Spline* spline = GetSpline();
    if (!spline) return {};
    return spline->Evaluate(_percent);
}

}  // namespace tidewind::engine
