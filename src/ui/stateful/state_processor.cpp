/*
 * Applies a view's states to its UI objects and plays the animation clips they start. Apply
 * collects the ancestors named by parent roles, applies their descriptions before the state's own,
 * and returns the longest non-looping clip length among them. ApplyAnimation shows a clip's pose
 * at once but only queues the clip on its state; the next OnUpdate moves the queues into _running,
 * samples the entries, sends due events and drops the finished ones. An event handler may set
 * states on the same view, so Apply can be entered from within OnUpdate or from within another
 * Apply.
 */
#include "ui/stateful/state_processor.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <unordered_set>

#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/random/random.h"
#include "engine/time/time.h"
#include "engine/ui/animation_sampler.h"
#include "engine/ui/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "ui/stateful/localization.h"
#include "ui/stateful/stateful_component.h"
#include "ui/stateful/stateful_ui_utils.h"

namespace tidewind {
using engine::Log;
using Target = StateDescriptionTargetType;

namespace {

// Deeper than any authored view nests; past it a state that sets itself again is a loop.
constexpr int MaxNesting = 16;

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ApplyChanges skips empty targets first, so this helper and those below use the handle without a
// check. The description is mutable here because the material case stores its copy in it.
void ApplyImage(StateDescription& d) {
    auto* image = d.Image.Get();
    switch (d.ImageImpact) {
        case ImageImpactType::SetEnabled:
            image->SetEnabled(d.ImageEnabled);
            break;
        case ImageImpactType::SetSprite:
            image->sprite = d.ImageSetSprite;
            break;
        case ImageImpactType::SetColor:
            image->color = d.ImageSetColor;
            break;
        case ImageImpactType::SetMaterialFloatValue: {
            engine::MaterialPtr current = image->material();
            // A material without the parameter is left as it is, and no copy is made for it.
            if (!current->HasProperty(d.ImageSetMaterialFloatParam)) return;
            // The copy is remembered in the description, so later runs go straight to SetFloat. A
            // name ending in "(Clone)" is taken as the image's own copy; reusing it lets several
            // descriptions set different parameters on one material.
            if (!d.ImageMaterialClone) {
                // Never write into the shared material: settle on a per-object copy once.
                if (EndsWith(current->name(), "(Clone)")) {
                    d.ImageMaterialClone = current;
                } else {
                    d.ImageMaterialClone = current->Clone();
                    image->SetMaterial(d.ImageMaterialClone);
                }
            }
            d.ImageMaterialClone->SetFloat(d.ImageSetMaterialFloatParam, d.ImageSetMaterialFloatValue);
            break;
        }
    }
}

void ApplyStyledText(const StateDescription& d) {
    auto* t = d.StyledText.Get();
    switch (d.StyledTextImpact) {
        case StyledTextImpactType::SetColor:
            t->color = d.StyledTextColor;
            break;
        case StyledTextImpactType::SetPhrase:
            // "---" is handed over as the default text for the phrase.
            t->text = LocalizationUtils::GetPhrase(d.StyledTextPhraseCode, "---");
            break;
        case StyledTextImpactType::SetFontSize:
            t->fontSize = d.StyledTextFontSize;
            break;
        case StyledTextImpactType::SetHorizontalAlignment:
            t->horizontalAlignment = d.StyledTextTextHorizontalAlignment;
            break;
        case StyledTextImpactType::SetFont:
            t->font = d.StyledTextFont;
            break;
        case StyledTextImpactType::SetMaxFontSize:
            t->fontSizeMax = d.StyledTextMaxFontSize;
            break;
        case StyledTextImpactType::SetFontMaterial:
            t->fontSharedMaterial = d.StyledTextFontMaterial;
            break;
        case StyledTextImpactType::SetText:
            t->text = d.StyledTextText;
            break;
    }
}

void ApplyUiRect(const StateDescription& d) {
    auto* r = d.UiRect.Get();
    using I = UiRectImpactType;
    switch (d.UiRectImpactType) {
        case I::Undefined:
            break;
        case I::SetPosition:
            r->SetAnchoredPosition(d.UiRectPosition);
            break;
        case I::SetSize:
            r->SetSizeDelta(d.UiRectSize);
            break;
        case I::SetRotation:
            r->SetRotation(engine::Quaternion::Euler(d.UiRectRotation));
            break;
        case I::SetScale:
            r->SetLocalScale(d.UiRectScale);
            break;
        case I::SetWidth:
            // Width and height share one size vector, so the other component is read back and
            // kept.
            r->SetSizeDelta({d.UiRectWidth, r->sizeDelta().y});
            break;
        case I::SetHeight:
            r->SetSizeDelta({r->sizeDelta().x, d.UiRectHeight});
            break;
        case I::SetTop:
            StatefulUiUtils::SetTop(r, d.UiRectTop);
            break;
        case I::SetBottom:
            StatefulUiUtils::SetBottom(r, d.UiRectBottom);
            break;
        case I::SetLeft:
            StatefulUiUtils::SetLeft(r, d.UiRectLeft);
            break;
        case I::SetRight:
            StatefulUiUtils::SetRight(r, d.UiRectRight);
            break;
        case I::SetAnchors:
            r->SetAnchorMin(d.UiRectAnchorMin);
            r->SetAnchorMax(d.UiRectAnchorMax);
            break;
        case I::SetPivot:
            r->SetPivot(d.UiRectPivot);
            break;
        case I::ForceRebuildLayout:
            StatefulUiUtils::ForceRebuildLayout(r->gameObject());
            break;
    }
}

void ApplyAnimator(const StateDescription& d) {
    auto* a = d.Animator.Get();
    switch (d.AnimImpact) {
        case AnimatorImpactType::SetBoolTrue:
            a->SetBool(d.AnimParamSetBoolTrue, true);
            break;
        case AnimatorImpactType::SetBoolFalse:
            a->SetBool(d.AnimParamSetBoolFalse, false);
            break;
        case AnimatorImpactType::SetTrigger:
            a->SetTrigger(d.AnimParamSetTrigger);
            break;
        case AnimatorImpactType::ResetTrigger:
            a->ResetTrigger(d.AnimParamResetTrigger);
            break;
        case AnimatorImpactType::SetInteger:
            a->SetInteger(d.AnimParamSetInteger, d.AnimParamSetIntegerValue);
            break;
        case AnimatorImpactType::SetFloat:
            a->SetFloat(d.AnimParamSetFloat, float(d.AnimParamSetFloatValue));
            break;
    }
}

void ApplyLayoutElement(const StateDescription& d) {
    auto* e = d.LayoutElement.Get();
    using I = LayoutElementImpactType;
    switch (d.LayoutElementImpactType) {
        case I::LayoutElementPreferredWidth:
            e->preferredWidth = d.LayoutElementPreferredWidth;
            break;
        case I::LayoutElementPreferredHeight:
            e->preferredHeight = d.LayoutElementPreferredHeight;
            break;
        case I::LayoutElementMinWidth:
            e->minWidth = d.LayoutElementMinWidth;
            break;
        case I::LayoutElementMinHeight:
            e->minHeight = d.LayoutElementMinHeight;
            break;
        case I::LayoutElementFlexibleWidth:
            e->flexibleWidth = d.LayoutElementFlexibleWidth;
            break;
        case I::LayoutElementFlexibleHeight:
            e->flexibleHeight = d.LayoutElementFlexibleHeight;
            break;
    }
}

}  // namespace

// Checks only the target that belongs to Type; the other handles may be unset. An animation needs
// both its clip and its target object.
bool StateDescription::IsEmpty() const {
    switch (Type) {
        case Target::Object:
            return !Object;
        case Target::Animator:
            return !Animator;
        case Target::Image:
            return !Image;
        case Target::StyledText:
            return !StyledText;
        case Target::UiRect:
            return !UiRect;
        case Target::Button:
            return !Button;
        case Target::CanvasGroup:
            return !CanvasGroup;
        case Target::Animation:
            return !AnimationClip || !AnimationTarget;
        case Target::LayoutGroup:
            return !LayoutGroup;
        case Target::State:
            return !InnerStatefulComponent;
        case Target::LayoutElement:
            return !LayoutElement;
        case Target::Component:
            return !Component;
        case Target::Graphic:
            return !Graphic;
        case Target::StyledTextInputField:
            return !StyledTextInputField;
    }
    // A Type with no case above counts as empty, which makes ApplyChanges skip the description.
    return true;
}

// The returned reference points into _toPlay and holds only until the next clip is queued on this
// state or the queue is cleared.
StateAnimationInfo& StateReference::ScheduleForPlaying(StateAnimationInfo info) {
    _dirty = true;
    _toPlay.push_back(std::move(info));
    return _toPlay.back();
}

void StateReference::ScheduleForStopping(StateAnimationInfo info) {
    _dirty = true;
    _toStop.push_back(std::move(info));
}

// Starts come before stops, so a clip queued for both since the last update ends up stopped,
// whichever was asked for first.
void StateReference::HandleScheduledStates(StateProcessor& processor) {
    if (!_dirty) return;
    for (auto& info : _toPlay) processor.Run(info);
    _toPlay.clear();
    for (auto& info : _toStop) processor.Stop(info);
    _toStop.clear();
    _dirty = false;
}

void NodesSearcher::GetParents(const StateReference& state, StatefulComponent& view,
                               std::vector<StateReference*>& out) {
    // Shared scratch: one search at a time on the main thread, nothing allocated per call.
    static std::vector<StateReference*> list;
    static std::deque<const StateReference*> queue;
    static std::unordered_set<const StateReference*> visited;
    list.clear();
    queue.clear();
    visited.clear();
    // Seeding the set with the state itself keeps it out of its own ancestors when parent roles
    // lead back to it.
    visited.insert(&state);
    queue.push_back(&state);
    while (!queue.empty()) {
        const StateReference* next = queue.front();
        queue.pop_front();
        for (int32_t role : next->NodeData.ParentRoles) {
            if (role == 0) continue;
            auto it = view.StateByRole.find(role);
            // A parent role that the view does not have, or whose index is out of range, is
            // ignored and the search goes on.
            if (it == view.StateByRole.end() || it->second >= view.States.size()) continue;
            StateReference* parent = &view.States[it->second];
            // A parent reached by two paths is listed once, which also ends the search when
            // parents form a cycle.
            if (!visited.insert(parent).second) continue;
            list.push_back(parent);
            queue.push_back(parent);
        }
    }
    // Reversed so that far ancestors are applied first and near ones can override them: with
    // parents B and C, and D above B, the search finds B, C, D and returns D, C, B. The result is
    // copied out because a nested Apply reuses the static list while the caller is still walking
    // its own.
    out.assign(list.rbegin(), list.rend());
}

float StateProcessor::Now() {
    return engine::Time::unscaledTime();
}

float StateProcessor::Apply(StateReference& state) {
    // Calls entered at depth 0 to 15 proceed; one more level is logged and returns 0, which breaks
    // the loop.
    if (_depth >= MaxNesting) {
        Log::Error("View " + _view.name() + " sets states in a loop; state with role " +
                   RoleUtils::GetName(RoleUtils::StateRoleType(), state.Role) + " not applied");
        return 0;
    }
    ++_depth;
    std::vector<StateReference*> nested;
    // The outermost call reuses _applying to save an allocation. A nested call needs its own
    // vector, since overwriting _applying would change the list the outer loop is reading.
    std::vector<StateReference*>& ancestors = _depth == 1 ? _applying : nested;
    NodesSearcher::GetParents(state, _view, ancestors);
    float longest = 0;
    for (size_t i = 0; i < ancestors.size(); ++i) longest = std::max(longest, ApplyChanges(*ancestors[i]));
    longest = std::max(longest, ApplyChanges(state));
    --_depth;
    return longest;
}

// Descriptions run in order, so when two change the same property of one target, the later one
// wins.
float StateProcessor::ApplyChanges(StateReference& state) {
    float longest = 0;
    for (auto& d : state.Description) {
        if (d.IsEmpty()) continue;
        switch (d.Type) {
            case Target::Object:
                d.Object->SetActive(d.ObjectIsActive);
                break;
            case Target::Animator:
                ApplyAnimator(d);
                break;
            case Target::Image:
                ApplyImage(d);
                break;
            case Target::StyledText:
                ApplyStyledText(d);
                break;
            case Target::UiRect:
                ApplyUiRect(d);
                break;
            case Target::Button:
                d.Button->interactable = d.ButtonInteractable;
                break;
            case Target::CanvasGroup:
                if (d.CanvasGroupImpactType == CanvasGroupImpactType::SetAlpha)
                    d.CanvasGroup->alpha = d.CanvasGroupAlpha;
                else
                    d.CanvasGroup->interactable = d.CanvasGroupInteractable;
                break;
            case Target::Animation:
                longest = std::max(longest, ApplyAnimation(state, d));
                break;
            case Target::LayoutGroup:
                if (d.LayoutGroupImpactType == LayoutGroupImpactType::SetReverseArrangement)
                    d.LayoutGroup->SetReverseArrangement(d.IsLayoutGroupReversed);
                else
                    d.LayoutGroup->padding().bottom = d.PaddingValue;
                break;
            case Target::State:
                // The inner component's result is not added to longest, so the returned time
                // covers only clips started by this view's own descriptions.
                d.InnerStatefulComponent->SetState(d.StateRole);
                break;
            case Target::LayoutElement:
                ApplyLayoutElement(d);
                break;
            case Target::Component:
                d.Component->SetEnabled(d.ComponentIsEnabled);
                break;
            case Target::Graphic:
                d.Graphic->SetMaterial(d.GraphicMaterial);
                break;
            case Target::StyledTextInputField:
                d.StyledTextInputField->interactable = d.StyledTextInputFieldInteractable;
                break;
        }
    }
    return longest;
}

float StateProcessor::ApplyAnimation(StateReference& state, const StateDescription& d) {
    StateAnimationInfo info;
    info.Clip = d.AnimationClip;
    info.Target = d.AnimationTarget;
    info.Duration = d.AnimationClip->length;
    // Start times and elapsed times must both come from Now(); another clock would make their
    // difference meaningless.
    info.StartTime = Now();
    if (d.AnimationImpactType == AnimationImpactType::StopAnimation) {
        state.ScheduleForStopping(std::move(info));
        return 0;
    }
    // Moves the start into the future: with a duration of 2 and an offset of 0.7, the first
    // elapsed time is about -0.7, and events wait until their time is reached.
    if (d.IsStartTimeRandomized) info.StartTime += engine::Random::Range(0.0f, info.Duration);
    // Show the pose at this moment in this frame, and fire an event that is due already.
    UpdateInfo(state.ScheduleForPlaying(std::move(info)));
    // A looping clip has no end to wait for, so it adds nothing to the returned time.
    return d.AnimationClip->isLooping ? 0 : d.AnimationClip->length;
}

// Older entries are marked before the new one is appended, or it would finish itself. They stay in
// front of it, so in this update their last sample comes first and the new clip's pose after it.
// The copied info keeps NextEventIndex, so an event sent when the clip was queued is not sent
// twice.
void StateProcessor::Run(const StateAnimationInfo& info) {
    for (auto& r : _running)
        if (r.SameRun(info)) r.IsFinished = true;
    _running.push_back(info);
}

// Only marks the entry; OnUpdate still samples it once at its end before removing it.
void StateProcessor::Stop(const StateAnimationInfo& info) {
    for (auto& r : _running)
        if (r.SameRun(info)) r.IsFinished = true;
}

void StateProcessor::OnUpdate() {
    for (auto& s : _view.States) s.HandleScheduledStates(*this);
    _view.InitialState().HandleScheduledStates(*this);
    // Clips that a handler queues during this loop stay on their state until the next OnUpdate.
    for (size_t i = 0; i < _running.size(); ++i) UpdateInfo(_running[i]);
    // Removal waits until the loop is over, so indices stay valid and a finished entry still gets
    // its final sample.
    std::erase_if(_running, [](const StateAnimationInfo& i) { return i.IsFinished; });
}

void StateProcessor::UpdateInfo(StateAnimationInfo& info) {
    if (!info.Clip) return;
    AnimationClipPtr clip = info.Clip;  // the info may move while its event is handled
    // A stopped clip jumps to its end: one of 2 seconds stopped after 0.5 is sampled at 2, not at
    // 0.5.
    float t = info.IsFinished ? info.Duration : Now() - info.StartTime;
    engine::GameObject* target = info.Target.Get();
    engine::AnimationSampler::Sample(*clip, target, t);
    const auto& events = clip->events();
    const engine::AnimationEvent* due = nullptr;
    // At most one event is taken per call, and the index advances before it is sent. With events
    // at 0.5 and 1.0, an update at 0.6 takes the first and leaves the index at 1. Taking it before
    // the loop restart below lets an event at the very end go out before the index returns to 0.
    if (info.NextEventIndex < static_cast<int>(events.size()) && t >= events[info.NextEventIndex].time)
        due = &events[info.NextEventIndex++];
    if (t >= info.Duration) {
        if (clip->isLooping) {
            // A new lap starts at zero whatever the overshoot: a clip of length 1 that reaches
            // 1.03 restarts from 0.
            info.StartTime = Now();
            info.NextEventIndex = 0;
        } else {
            info.IsFinished = true;
        }
    }
    // Last, and without touching the info: a handler may set states on this view, which
    // schedules more clips and can move the info it came from.
    if (!due) return;
    // A handler's std::exception is logged here, so the remaining clips are still updated and the
    // finished ones removed. The local clip pointer keeps the event alive during the call, even if
    // the handler changes the lists.
    try {
        engine::AnimationSampler::SendEvent(target, *due);
    } catch (const std::exception& e) {
        Log::Error("Animation event " + due->functionName + " of " + clip->name + " failed: " + e.what());
    }
}

}  // namespace tidewind
