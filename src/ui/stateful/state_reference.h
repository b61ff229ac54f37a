/*
 * Models a view's states as data: a StateReference holds a list of changes plus the roles of the
 * states it builds on. Each change is a StateDescription whose Type selects the target handle and,
 * for targets with several possible actions, the impact field that selects the values to use. Clip
 * runs travel as StateAnimationInfo records, which a state keeps in private play and stop lists
 * and a StateProcessor takes in Run and Stop. Targets are held as Ref handles, so a copied view
 * has to remap them before its states act on its own objects.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/animation_curve.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_assets.h"
#include "ui/stateful/references.h"

namespace tidewind::engine {
class CanvasGroup;
class Component;
class Graphic;
class HorizontalOrVerticalLayoutGroup;
class LayoutElement;
class RectTransform;
}  // namespace tidewind::engine

namespace tidewind {

// Declared rather than included: state_processor.h includes this header, and a reference parameter
// needs no full type.
class StateProcessor;
using AnimationClipPtr = std::shared_ptr<const engine::AnimationClip>;

// Object, Button, State, Component, Graphic and StyledTextInputField have one thing to set, so
// they have no impact enum; the other eight types also need their impact field read. Explicit
// numbers keep existing values stable when an entry is added or moved.
enum class StateDescriptionTargetType {
    Object = 0,
    Animator = 1,
    Image = 2,
    StyledText = 3,
    UiRect = 4,
    Button = 5,
    CanvasGroup = 6,
    Animation = 7,
    LayoutGroup = 8,
    State = 9,
    LayoutElement = 10,
    Component = 11,
    Graphic = 12,
    StyledTextInputField = 13
};
// Undefined is the default in StateDescription, so a new rect change names no action until one is
// chosen; the other impact enums default to their entry 0.
enum class UiRectImpactType {
    Undefined = -1,
    SetPosition = 0,
    SetSize = 1,
    SetRotation = 2,
    SetScale = 3,
    SetWidth = 4,
    SetHeight = 5,
    SetTop = 6,
    SetBottom = 7,
    SetLeft = 8,
    SetRight = 9,
    SetAnchors = 10,
    SetPivot = 11,
    ForceRebuildLayout = 12
};
enum class ImageImpactType { SetEnabled = 0, SetSprite = 1, SetColor = 2, SetMaterialFloatValue = 3 };
enum class StyledTextImpactType {
    SetColor = 0,
    SetPhrase = 1,
    SetFontSize = 2,
    SetHorizontalAlignment = 3,
    SetFont = 4,
    SetMaxFontSize = 5,
    SetFontMaterial = 6,
    SetText = 7
};
enum class AnimatorImpactType {
    SetBoolTrue = 0,
    SetBoolFalse = 1,
    SetTrigger = 2,
    ResetTrigger = 3,
    SetInteger = 4,
    SetFloat = 5
};
enum class AnimationImpactType { StartAnimation = 0, StopAnimation = 1 };
enum class CanvasGroupImpactType { SetAlpha = 0, SetInteractable = 1 };
enum class LayoutGroupImpactType { SetReverseArrangement = 0, BottomPadding = 1 };
enum class LayoutElementImpactType {
    LayoutElementPreferredWidth = 0,
    LayoutElementPreferredHeight = 1,
    LayoutElementMinWidth = 2,
    LayoutElementMinHeight = 3,
    LayoutElementFlexibleWidth = 4,
    LayoutElementFlexibleHeight = 5
};

// One change of a state. One flat record for every target type; only the fields of its
// Type matter.
struct StateDescription {
    StateDescriptionTargetType Type = StateDescriptionTargetType::Object;
    Ref<engine::GameObject> Object;
    bool ObjectIsActive = false;

    Ref<engine::RectTransform> UiRect;
    // The tidewind:: prefix is needed because the member has the same name as its type and hides
    // it inside the struct.
    tidewind::UiRectImpactType UiRectImpactType = tidewind::UiRectImpactType::Undefined;
    engine::Vector2 UiRectPosition, UiRectSize;
    // Scale starts at 1 on each axis because a zero default would collapse the target when only
    // the action is chosen.
    engine::Vector3 UiRectRotation, UiRectScale{1, 1, 1};
    float UiRectWidth = 0, UiRectHeight = 0, UiRectTop = 0, UiRectBottom = 0, UiRectLeft = 0, UiRectRight = 0;
    engine::Vector2 UiRectAnchorMin, UiRectAnchorMax, UiRectPivot{0.5f, 0.5f};

    Ref<engine::LayoutElement> LayoutElement;
    tidewind::LayoutElementImpactType LayoutElementImpactType =
        tidewind::LayoutElementImpactType::LayoutElementPreferredWidth;
    // One value per LayoutElementImpactType entry, under the same name; the scoped enum keeps the
    // two sets of names apart.
    float LayoutElementPreferredWidth = 0, LayoutElementPreferredHeight = 0, LayoutElementMinWidth = 0,
          LayoutElementMinHeight = 0, LayoutElementFlexibleWidth = 0, LayoutElementFlexibleHeight = 0;

    Ref<engine::CanvasGroup> CanvasGroup;
    tidewind::CanvasGroupImpactType CanvasGroupImpactType = tidewind::CanvasGroupImpactType::SetAlpha;
    float CanvasGroupAlpha = 1;
    bool CanvasGroupInteractable = true;

    Ref<engine::Image> Image;
    ImageImpactType ImageImpact = ImageImpactType::SetEnabled;
    bool ImageEnabled = false;
    engine::SpritePtr ImageSetSprite;
    engine::Color ImageSetColor = engine::Color::white();
    // Used as a pair by SetMaterialFloatValue: the parameter's name here and its number in the
    // next field.
    std::string ImageSetMaterialFloatParam;
    float ImageSetMaterialFloatValue = 0;
    engine::MaterialPtr ImageMaterialClone;  // run time only

    Ref<engine::StyledText> StyledText;
    StyledTextImpactType StyledTextImpact = StyledTextImpactType::SetColor;
    engine::Color StyledTextColor = engine::Color::white();
    std::string StyledTextPhraseCode;
    float StyledTextFontSize = 36, StyledTextMaxFontSize = 72;
    engine::FontAssetPtr StyledTextFont;
    engine::TextAlignment StyledTextTextHorizontalAlignment = engine::TextAlignment::Left;
    engine::MaterialPtr StyledTextFontMaterial;
    std::string StyledTextText;

    Ref<engine::Button> Button;
    bool ButtonInteractable = true;

    Ref<engine::Animator> Animator;
    AnimatorImpactType AnimImpact = AnimatorImpactType::SetBoolTrue;
    // Each animator action has its own parameter name, so the name to read depends on AnimImpact.
    // The two bool actions carry their value in the choice itself; the integer and float actions
    // also need the value field beside them.
    std::string AnimParamSetBoolTrue, AnimParamSetBoolFalse, AnimParamSetTrigger, AnimParamResetTrigger,
        AnimParamSetInteger;
    int AnimParamSetIntegerValue = 0;
    std::string AnimParamSetFloat;
    int AnimParamSetFloatValue = 0;  // stored as a whole number

    tidewind::AnimationImpactType AnimationImpactType = tidewind::AnimationImpactType::StartAnimation;
    AnimationClipPtr AnimationClip;
    Ref<engine::GameObject> AnimationTarget;
    bool IsStartTimeRandomized = false;

    Ref<engine::HorizontalOrVerticalLayoutGroup> LayoutGroup;
    tidewind::LayoutGroupImpactType LayoutGroupImpactType =
        tidewind::LayoutGroupImpactType::SetReverseArrangement;
    bool IsLayoutGroupReversed = false;
    int PaddingValue = 0;

    // The handle picks the view and StateRole the state, so both are needed to let one view's
    // state set a state on another view.
    Ref<StatefulComponent> InnerStatefulComponent;
    int32_t StateRole = 0;

    Ref<engine::Component> Component;
    bool ComponentIsEnabled = true;

    Ref<engine::Graphic> Graphic;
    engine::MaterialPtr GraphicMaterial;

    Ref<engine::StyledInputField> StyledTextInputField;
    bool StyledTextInputFieldInteractable = true;

    // Skipped when the target of its type is absent.
    bool IsEmpty() const;
};

// One clip that a state started.
struct StateAnimationInfo {
    bool IsFinished = false;
    AnimationClipPtr Clip;
    Ref<engine::GameObject> Target;
    // Measured on the clock of StateProcessor::Now, which is real time; comparing it with slowed
    // or stopped game time would give a wrong elapsed time.
    float StartTime = 0;
    float Duration = 0;
    int NextEventIndex = 0;

    // Timing and progress are left out, so a stop request matches a run whatever its start time.
    // The same clip on two targets counts as two runs.
    bool SameRun(const StateAnimationInfo& o) const { return Clip == o.Clip && Target == o.Target; }
};

struct StateNodeData {
    engine::Vector2 Position;
    // Order matters: with parents 5 and 8, state 8 is placed before 5, so where both change the
    // same thing 5 wins. Roles rather than pointers also mean that a copied view needs no
    // remapping here.
    std::vector<int32_t> ParentRoles;
};

// One authored state of a view: its changes and the states it builds on.
struct StateReference : BaseReference {
    StateNodeData NodeData;
    std::vector<StateDescription> Description;
    bool HasDuplicateRole = false;

    StateAnimationInfo& ScheduleForPlaying(StateAnimationInfo info);
    void ScheduleForStopping(StateAnimationInfo info);
    void HandleScheduledStates(StateProcessor& processor);
    bool dirty() const { return _dirty; }

private:
    std::vector<StateAnimationInfo> _toPlay, _toStop;
    bool _dirty = false;
};

}  // namespace tidewind
