/*
 * Plays named, timed animations on numbered tracks and tells listeners about timed events and the
 * end of each pass. AnimationState finds a name in its SkeletonData, copies that animation into a
 * TrackEntry, and on Update advances the current entries before moving queued ones up. It holds
 * the data by pointer, so the data must outlive it.
 */
#include "engine/skeletal/skeletal.h"

#include <cmath>

namespace tidewind::engine {

void SkeletonData::AddAnimation(SkeletalAnimation animation) {
    // The key is copied first because the move below empties the name. Adding a name again
    // replaces its animation.
    std::string key = animation.name;
    _animations[key] = std::move(animation);
}

const SkeletalAnimation* SkeletonData::FindAnimation(const std::string& name) const {
    auto it = _animations.find(name);
    return it == _animations.end() ? nullptr : &it->second;
}

int TrackEntry::AddCompleteListener(Listener listener) {
    int id = _nextId++;
    _complete.emplace(id, std::move(listener));
    return id;
}

int TrackEntry::AddEventListener(EventListener listener) {
    int id = _nextId++;
    _events.emplace(id, std::move(listener));
    return id;
}

// Both kinds of listener draw ids from one counter, so erasing from both maps removes at most one.
void TrackEntry::RemoveListener(int id) {
    _complete.erase(id);
    _events.erase(id);
}

// A null event means that a pass has completed.
void TrackEntry::Notify(const SkeletalEvent* event) {
    // Listeners may add or remove listeners: run copies.
    if (event) {
        auto listeners = _events;
        for (auto& [id, l] : listeners) l(*this, *event);
    } else {
        auto listeners = _complete;
        for (auto& [id, l] : listeners) l(*this);
    }
}

void TrackEntry::Advance(float deltaTime) {
    if (deltaTime <= 0) return;
    float d = _animation.duration;
    // The clock runs on after the end, because AnimationState::Update measures a queued entry's
    // delay by it.
    if (!_loop && _completed) {
        _trackTime += deltaTime;
        return;
    }
    float before = _trackTime;
    float after = before + deltaTime;
    _trackTime = after;
    // With no length there are no passes to walk: a looping entry fires everything on each step, a
    // non-looping one just once.
    if (d <= 0) {
        for (auto& e : _animation.events) Notify(&e);
        _completed = true;
        Notify(nullptr);
        return;
    }
    // Walk the passes this step crosses, firing events and each pass's end.
    double pass = std::floor(before / d);
    // With duration 1, looping, a step from 0.8 to 2.1 walks passes 0, 1 and 2 and completes
    // twice, at 1 and 2. A step landing exactly on a pass's end completes it.
    while (true) {
        double start = pass * d;
        double end = start + d;
        for (auto& e : _animation.events) {
            // The start of the step counts and its end does not: with duration 1, an event at 0.5
            // is skipped by a step from 0.25 to 0.5 and fired by the one starting at 0.5.
            double at = start + e.time;
            if (at >= before && at < after) Notify(&e);
        }
        if (after < end) break;
        _completed = true;
        Notify(nullptr);
        if (!_loop) break;
        pass += 1;
    }
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, const std::string& name, bool loop) {
    const SkeletalAnimation* animation = _data->FindAnimation(name);
    // An unknown name leaves the track and its queue as they were.
    if (!animation) return nullptr;
    auto entry = std::make_shared<TrackEntry>(*animation, loop);
    _tracks[track] = entry;
    _queues.erase(track);
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::AddAnimation(int track, const std::string& name, bool loop,
                                                         float delay) {
    // On an idle track the animation starts at once and the delay is not used.
    if (!_tracks.count(track) && !_queues.count(track)) return SetAnimation(track, name, loop);
    const SkeletalAnimation* animation = _data->FindAnimation(name);
    if (!animation) return nullptr;
    auto entry = std::make_shared<TrackEntry>(*animation, loop);
    _queues[track].push_back({entry, delay});
    return entry;
}

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const {
    auto it = _tracks.find(track);
    return it == _tracks.end() ? nullptr : it->second;
}

void AnimationState::ClearTrack(int track) {
    _tracks.erase(track);
    _queues.erase(track);
}

void AnimationState::Update(float deltaTime) {
    deltaTime *= timeScale;
    if (deltaTime <= 0) return;
    // a step inside a listener of a step takes a list of its own
    std::vector<std::pair<int, std::shared_ptr<TrackEntry>>> own;
    auto& tracks = _inStep ? own : _stepping;
    const bool outer = !_inStep;
    _inStep = true;
    // A destructor does the reset, so it also happens when a listener throws.
    struct EndStep {
        AnimationState* self;
        bool outer;
        ~EndStep() {
            if (!outer) return;
            self->_stepping.clear();
            self->_inStep = false;
        }
    } endStep{this, outer};
    // The list shares ownership, so an entry that a listener replaces lives until its Advance
    // returns.
    tracks.assign(_tracks.begin(), _tracks.end());
    for (auto& [track, entry] : tracks) {
        entry->Advance(deltaTime);
        // The next queued entry starts once this one has played through and its delay passed.
        auto q = _queues.find(track);
        // Looked up after Advance, since listeners may have changed the maps; if the track now
        // holds another entry, the queue is left alone.
        auto now = _tracks.find(track);
        if (q == _queues.end() || q->second.empty() || now == _tracks.end() || now->second != entry) continue;
        const Queued& next = q->second.front();
        // With duration 2 and delay 0.5 the next entry takes over once track time reaches 2.5. It
        // starts from 0; time beyond that is not carried over.
        if (!entry->IsComplete() || entry->TrackTime() < entry->Animation().duration + next.delay) continue;
        // `next` refers into the queue, so its entry is copied out before the erase.
        now->second = next.entry;
        q->second.erase(q->second.begin());
        if (q->second.empty()) _queues.erase(q);
    }
}

}  // namespace tidewind::engine
