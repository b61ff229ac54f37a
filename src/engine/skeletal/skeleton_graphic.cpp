#include "engine/skeletal/skeleton_graphic.h"

#include <algorithm>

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
    for (size_t i = 0; i < events.size(); ++i)
        clip.events.push_back({"event" + std::to_string(i), events[i]});
    _data->AddAnimation(std::move(clip));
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
    for (auto* child : transform()->children()) {
        auto* picture = child->gameObject();
        if (std::find(skins.begin(), skins.end(), picture->name()) != skins.end())
            picture->SetActive(picture->name() == name);
    }
    _skin = name;
    return true;
}

void SkeletonGraphic::Update() {
    if (_state) _state->Update(Time::unscaledDeltaTime());
}

void RegisterSkeletonGraphic() {
    ComponentRegistry::Register<SkeletonGraphic>("SkeletonGraphic")
        .Field("animation", &SkeletonGraphic::animation)
        .Field("duration", &SkeletonGraphic::duration)
        .Field("events", &SkeletonGraphic::events)
        .Field("skins", &SkeletonGraphic::skins);
}

}  // namespace tidewind::engine
