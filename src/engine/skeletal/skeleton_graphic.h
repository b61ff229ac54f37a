#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/object/component.h"
#include "engine/skeletal/skeletal.h"
#include "engine/ui/animator.h"

namespace tidewind::engine {

// A skeletal graphic on a screen: one named animation with its length and event times,
// played on real time so it runs while the game is paused. Its pictures are the object's
// children; what the game reads of it is the track entry's events and completion.
class SkeletonGraphic : public Component {
public:
    std::string animation = "animation";
    float duration = 1;
    std::vector<float> events;
    // The skins it can wear; a skin's pictures are the child object of its name.
    std::vector<std::string> skins;
    // More named animations; each moves the graphic's pictures (children by path) as it plays.
    std::vector<AnimatorState> clips;

    SkeletonGraphic() = default;
    // A copy of a template takes its fields and starts with no animation of its own.
    SkeletonGraphic(const SkeletonGraphic& o)
        : Component(o),
          animation(o.animation),
          duration(o.duration),
          events(o.events),
          skins(o.skins),
          clips(o.clips) {}
    SkeletonGraphic& operator=(const SkeletonGraphic&) = delete;

    // None, with one log line, for a name the graphic does not hold.
    std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
    AnimationState& State();
    // Shows the named skin and hides the others; false, with one log line, for a skin it
    // does not hold (the one worn stays).
    bool SetSkin(const std::string& name);
    // The skin last set; empty before any.
    const std::string& Skin() const { return _skin; }

protected:
    void Update() override;

private:
    void Build();

    std::unique_ptr<SkeletonData> _data;
    std::unique_ptr<AnimationState> _state;
    std::string _skin;
};

void RegisterSkeletonGraphic();

}  // namespace tidewind::engine
