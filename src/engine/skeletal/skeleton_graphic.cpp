/*
 * Drives an AnimationState from a component's fields and poses the child pictures to match. The
 * state is built on the first call to State or SetAnimation, and Update does nothing before that.
 * Update advances the tracks first, so listeners run before the clip named by track 0's entry is
 * sampled.
 */
#include "engine/skeletal/skeleton_graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "engine/object/transform.h"
#include "engine/time/time.h"

namespace tidewind::engine {

void SkeletonGraphic::Build() {
    if (_state) return;
    _data = std::make_unique<SkeletonData>();
    SkeletalAnimation clip{animation, duration, {}};
    // Events are named by position: times {0.2, 0.5} become event0 and event1.
    for (size_t i = 0; i < events.size(); ++i)
        clip.events.push_back({"event" + std::to_string(i), events[i]});
    _data->AddAnimation(std::move(clip));
    // A clip with the same name as `animation` replaces it, and its events with it.
    for (const auto& c : clips) _data->AddAnimation({c.name, c.duration, {}});
    // The state keeps a pointer to the data, so the data is filled first and must stay in place.
    _state = std::make_unique<AnimationState>(*_data);
}

AnimationState& SkeletonGraphic::State() {
    Build();
    return *_state;
}

std::shared_ptr<TrackEntry> SkeletonGraphic::SetAnimation(int track, const std::string& name, bool loop) {
    auto entry = State().SetAnimation(track, name, loop);
    if (!entry) Log::Warning("[SkeletonGraphic] {} has no animation \"{}\"", gameObject()->name(), name);
    return entry;
}

bool SkeletonGraphic::SetSkin(const std::string& name) {
    if (std::find(skins.begin(), skins.end(), name) == skins.end()) {
        Log::Warning("[SkeletonGraphic] {} has no skin \"{}\"", gameObject()->name(), name);
        return false;
    }
    // Children whose names are not in `skins` are left as they are, so shared pictures stay
    // visible.
    for (auto* child : transform()->children()) {
        auto* picture = child->gameObject();
        if (std::find(skins.begin(), skins.end(), picture->name()) != skins.end())
            picture->SetActive(picture->name() == name);
    }
    _skin = name;
    return true;
}

void SkeletonGraphic::Update() {
    if (!_state) return;
    _state->Update(Time::unscaledDeltaTime());
    // Track 0 poses the pictures, even while held still by a time scale of 0.
    auto entry = _state->GetCurrent(0);
    if (!entry) return;
    for (const auto& c : clips) {
        if (c.name != entry->Animation().name) continue;
        float d = c.duration, time = entry->TrackTime();
        bool ended = !entry->Loop() && time >= d;
        // Progress from 0 to 1. For a duration of 2, a looping entry at time 5 gives 0.5, and a
        // non-looping one gives 0.5 at time 1 and 1 from time 2 on. A zero duration gives 1, which
        // avoids the division.
        float t = d <= 0 || ended ? 1 : entry->Loop() ? std::fmod(time, d) / d : time / d;
        SampleAnimatorState(transform(), c, t, ended);
        break;
    }
}

void RegisterSkeletonGraphic() {
    ComponentRegistry::Register<SkeletonGraphic>("SkeletonGraphic")
        .Field("animation", &SkeletonGraphic::animation)
        .Field("duration", &SkeletonGraphic::duration)
        .Field("events", &SkeletonGraphic::events)
        .Field("skins", &SkeletonGraphic::skins)
        .Reader([](SkeletonGraphic& g, const nlohmann::json& j, TemplateReader& reader) {
            // Clips need the template reader to be parsed, so they bypass Field; without the key
            // they keep their value.
            if (auto it = j.find("clips"); it != j.end()) g.clips = ReadAnimatorStates(*it, reader, "SkeletonGraphic");
        });
}

}  // namespace tidewind::engine
