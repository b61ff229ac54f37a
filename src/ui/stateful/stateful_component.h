#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/object/component.h"
#include "engine/ui/animation_sampler.h"
#include "engine/ui/ui_assets.h"
#include "engine/ui/ui_event.h"
#include "ui/stateful/references.h"
#include "ui/stateful/role_utils.h"
#include "ui/stateful/state_processor.h"
#include "ui/stateful/state_reference.h"

namespace tidewind::engine {
class RectTransform;
}

namespace tidewind {

// A phrase that a state shows; listed for the localization export only.
struct StatePhraseReference {
    int32_t Role = 0;
    std::string Identificator;
    Ref<engine::StyledText> StyledText;
    std::string Value() const;
};

// The root of every view: its parts by kind and role, and its states. Code asks for a part
// of a kind with a role; a missing part logs one line naming the view, kind, role and place.
class StatefulComponent : public engine::Component, public engine::IAnimationEventReceiver {
public:
    StatefulComponent() = default;
    // Copies the authored data; run-time state (processor, history, role table) starts afresh.
    StatefulComponent(const StatefulComponent& other);
    ~StatefulComponent() override;

    engine::UiEvent<const std::string&> AnimationEvent;
    std::vector<StatePhraseReference> PhrasesFromStates;
    std::vector<ButtonReference> Buttons;
    std::vector<TextReference> Texts;
    std::vector<AnimatorReference> Animators;
    std::vector<ContainerReference> Containers;
    std::vector<SliderReference> Sliders;
    std::vector<ToggleReference> Toggles;
    std::vector<InnerComponentReference> InnerComponents;
    std::vector<ImageReference> Images;
    std::vector<VideoPlayerReference> VideoPlayers;
    std::vector<DropdownReference> Dropdowns;
    std::vector<TextInputReference> TextsInputs;
    std::vector<ObjectReference> Objects;
    std::vector<StateReference> States;
    // Role to position in States; filled when the view wakes.
    std::unordered_map<int32_t, size_t> StateByRole;
    bool LocalizeOnEnable = true;
    bool ApplyInitialStateOnEnable = false;
    std::vector<int32_t> StateHistory;

    StateReference& InitialState() { return _initialState; }
    const StateReference& InitialState() const { return _initialState; }
    StateProcessor* processor() const { return _processor.get(); }
    engine::RectTransform* UiRect() const;

    // Lookups: the first entry with the role, or none after the missing-element line.
    AnimatorReference* GetAnimator(int32_t role);
    ButtonReference* GetButton(int32_t role);
    ContainerReference* GetContainer(int32_t role);
    bool TryGetContainer(int32_t role, ContainerReference*& entry);
    DropdownReference* GetDropdown(int32_t role);  // silent
    ImageReference* GetImageReference(int32_t role);
    engine::Image* GetImage(int32_t role);
    InnerComponentReference* GetInnerComponent(int32_t role);
    ObjectReference* GetObject(int32_t role);
    SliderReference* GetSlider(int32_t role);
    TextInputReference* GetTextInput(int32_t role);  // silent
    TextReference* GetText(int32_t role);
    ToggleReference* GetToggle(int32_t role);
    VideoPlayerReference* GetVideoPlayer(int32_t role);

    bool HasAnimator(int32_t role) const;
    bool HasButton(int32_t role) const;
    bool HasContainer(int32_t role) const;
    bool HasDropdown(int32_t role) const;
    bool HasImage(int32_t role) const;
    bool HasInnerComponent(int32_t role) const;
    bool HasObject(int32_t role) const;
    bool HasSlider(int32_t role) const;
    bool HasTextInput(int32_t role) const;
    bool HasText(int32_t role) const;
    bool HasToggle(int32_t role) const;
    bool HasVideoPlayer(int32_t role) const;

    // By reference kind; any kind but the twelve entry kinds throws "Type {0} is not supported".
    BaseReference* GetItem(std::type_index kind, int32_t role);
    bool HasItem(std::type_index kind, int32_t role) const;
    template <class R>
    R* GetItem(int32_t role) {
        return static_cast<R*>(GetItem(typeid(R), role));
    }
    // Authoring removal; false for an unsupported kind or an entry not in the list.
    bool DropItem(std::type_index kind, const BaseReference* entry);

    void SetText(int32_t role, const std::string& text);
    void SetRawTextByRole(int32_t role, const std::string& text) { SetText(role, text); }
    void SetRawTextValuesByRole(int32_t role, const std::vector<std::string>& values);
    void SetFormattedTextByRawRole(int32_t role, const std::vector<std::string>& args);
    void SetImageByRawRole(int32_t role, const engine::SpritePtr& sprite);
    void SetImageByRawRole(int32_t role, const std::string& spritePath);
    void SetButtonListenerByRawRole(int32_t role, std::function<void()> listener);
    void Localize();
    void OnAnimatorEvent(const std::string& eventName);
    // Authoring export: one "key"<tab>"text" line per localized text, then those of the inner
    // views, the containers' items and the state phrases.
    std::string CopyLocalization() const;

    // States: the first state with the role, its ancestors applied first; the seconds of
    // the clips it started, 0 when none or when the view lacks the state.
    float SetState(int32_t role);
    bool HasState(int32_t role) const;
    float ApplyState(StateReference& state);
    StateReference* FindState(int32_t role);

    void OnAnimationEvent(const engine::AnimationEvent& e) override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

    // The one missing-element line.
    void LogMissing(const char* kindWord, RoleUtils::Marker marker, int32_t role) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void EnsureProcessor();
    StateReference _initialState;
    std::unique_ptr<StateProcessor> _processor;
};

}  // namespace tidewind
