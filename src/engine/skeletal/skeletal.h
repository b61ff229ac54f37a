#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tidewind::engine {

// A small two-dimensional skeletal runtime: what the game asks of it is named
// animations with a duration and timed events, and track entries that report
// completion and events. Bones and drawing are content of the renderer.
struct SkeletalEvent {
    std::string name;
    float time = 0;  // seconds into the animation
};

struct SkeletalAnimation {
    std::string name;
    float duration = 0;
    std::vector<SkeletalEvent> events;  // in time order
};

class SkeletonData {
public:
    void AddAnimation(SkeletalAnimation animation);
    const SkeletalAnimation* FindAnimation(const std::string& name) const;

private:
    std::map<std::string, SkeletalAnimation> _animations;
};

// One animation playing on a track. Complete fires at the end of each pass
// (every loop for a looping entry); events fire as their time is passed.
class TrackEntry {
public:
    using Listener = std::function<void(TrackEntry&)>;
    using EventListener = std::function<void(TrackEntry&, const SkeletalEvent&)>;

    TrackEntry(const SkeletalAnimation& animation, bool loop) : _animation(animation), _loop(loop) {}

    const SkeletalAnimation& Animation() const { return _animation; }
    bool Loop() const { return _loop; }
    float TrackTime() const { return _trackTime; }
    // True once the animation has played through at least once.
    bool IsComplete() const { return _completed; }

    int AddCompleteListener(Listener listener);
    int AddEventListener(EventListener listener);
    void RemoveListener(int id);

    void Advance(float deltaTime);

private:
    void Notify(const SkeletalEvent* event);

    SkeletalAnimation _animation;
    bool _loop;
    float _trackTime = 0;
    bool _completed = false;
    std::map<int, Listener> _complete;
    std::map<int, EventListener> _events;
    int _nextId = 1;
};

// The tracks of one skeleton. Setting an animation replaces the track's entry and its queue;
// an added one waits until the entries before it have played once (plus its delay).
class AnimationState {
public:
    explicit AnimationState(const SkeletonData& data) : _data(&data) {}

    // None when the skeleton has no such animation.
    std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
    std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay);
    std::shared_ptr<TrackEntry> GetCurrent(int track) const;
    void ClearTrack(int track);
    void Update(float deltaTime);
    // Multiplies every step: 0 holds the skeleton still.
    float timeScale = 1;

private:
    struct Queued {
        std::shared_ptr<TrackEntry> entry;
        float delay = 0;
    };
    const SkeletonData* _data;
    std::map<int, std::shared_ptr<TrackEntry>> _tracks;
    std::map<int, std::vector<Queued>> _queues;
    // The tracks as a step began (a listener may change them); kept, so a step allocates nothing.
    std::vector<std::pair<int, std::shared_ptr<TrackEntry>>> _stepping;
    bool _inStep = false;
};

}  // namespace tidewind::engine
