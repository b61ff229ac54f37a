/*
 * Looks up a view's parts by integer role, writes values into them and drives the view's states.
 * The getters return the first entry with a role, while the setters by role write to all entries
 * that share it. A state goes from SetState through ApplyState to the StateProcessor, which Awake
 * or OnEnable creates, Update advances and OnDestroy releases; without it, applying a state does
 * nothing and returns 0. A copied view starts with handles to the source's objects, so
 * RemapReferences has to run before the copy is used on its own.
 */
#include "ui/stateful/stateful_component.h"

#include <stdexcept>
#include <unordered_set>

#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/ui/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/video_player.h"
#include "ui/stateful/container_view.h"
#include "ui/stateful/localization.h"
#include "ui/stateful/resource_manager_ext.h"
#include "ui/stateful/stateful_ui_manager.h"
#include "ui/stateful/stateful_ui_utils.h"

namespace tidewind {
using engine::Log;

namespace {

// Linear scan, so the earliest entry wins when a role occurs twice. The pointer leads into the
// vector and stays valid only until that list grows, shrinks or is reassigned.
template <class R>
R* First(std::vector<R>& list, int32_t role) {
    for (auto& r : list)
        if (r.Role == role) return &r;
    return nullptr;
}
template <class R>
bool Contains(const std::vector<R>& list, int32_t role) {
    for (auto& r : list)
        if (r.Role == role) return true;
    return false;
}
// Matches by address, not by role, so of two entries with the same role exactly the given one
// goes. The pointer must come from this very list; a copy of the entry is not found.
template <class R>
bool Drop(std::vector<R>& list, const BaseReference* entry) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (&*it == entry) {
            // Erasing moves the later entries down one place, so pointers to them, and to the
            // dropped entry, must not be used afterwards. The loop ends here because its iterator
            // is no longer valid either.
            list.erase(it);
            return true;
        }
    return false;
}

// Every handle of one state change, for cloning.
template <class F>
void ForEachHandle(StateDescription& d, F&& f) {
    // Visits the handles of all target types, whatever the record's Type says. A new Ref field in
    // StateDescription must be added here, or a cloned view would keep acting on the source's
    // object.
    f(d.Object), f(d.UiRect), f(d.LayoutElement), f(d.CanvasGroup), f(d.Image), f(d.StyledText), f(d.Button);
    f(d.Animator), f(d.AnimationTarget), f(d.LayoutGroup), f(d.InnerStatefulComponent), f(d.Component);
    f(d.Graphic), f(d.StyledTextInputField);
}

}  // namespace

// Gives an empty string when the handle resolves to nothing, so callers need no null check.
std::string StatePhraseReference::Value() const {
    auto* t = StyledText.Get();
    return t ? t->text : std::string{};
}

// Copies the authored data and leaves out the processor, StateByRole and StateHistory, so the copy
// starts with no running clips and no history and builds its own in Awake. A member missing from
// this list is silently default-initialized, so a new authored field needs a line here.
StatefulComponent::StatefulComponent(const StatefulComponent& o)
    : Component(o),
      PhrasesFromStates(o.PhrasesFromStates),
      Buttons(o.Buttons),
      Texts(o.Texts),
      Animators(o.Animators),
      Containers(o.Containers),
      Sliders(o.Sliders),
      Toggles(o.Toggles),
      InnerComponents(o.InnerComponents),
      Images(o.Images),
      VideoPlayers(o.VideoPlayers),
      Dropdowns(o.Dropdowns),
      TextsInputs(o.TextsInputs),
      Objects(o.Objects),
      States(o.States),
      LocalizeOnEnable(o.LocalizeOnEnable),
      ApplyInitialStateOnEnable(o.ApplyInitialStateOnEnable),
      _initialState(o._initialState) {}

StatefulComponent::~StatefulComponent() = default;

// Null when the object's transform is not a RectTransform, so callers must check the result.
engine::RectTransform* StatefulComponent::UiRect() const {
    return dynamic_cast<engine::RectTransform*>(transform());
}

void StatefulComponent::LogMissing(const char* kindWord, RoleUtils::Marker marker, int32_t role) const {
    Log::Error("View " + name() + " does not contain " + kindWord + " with role " +
               RoleUtils::GetName(marker, role) +
               ", scene path: " + StatefulUiUtils::GetScenePath(gameObject()));
}

// Generates a getter that logs a miss and returns null, and a Has method that stays silent. The
// last argument names both the Has method and the role marker, so GetImageReference is paired with
// HasImage and ImageRoleType. Call Has first where absence is normal, to keep errors out of the
// log.
#define TIDEWIND_LOOKUP(Type, Method, list, word, kind)      \
    Type* StatefulComponent::Method(int32_t role) {          \
        if (auto* r = First(list, role)) return r;           \
        LogMissing(word, RoleUtils::kind##RoleType(), role); \
        return nullptr;                                      \
    }                                                        \
    bool StatefulComponent::Has##kind(int32_t role) const {  \
        return Contains(list, role);                         \
    }

TIDEWIND_LOOKUP(AnimatorReference, GetAnimator, Animators, "animator", Animator)
TIDEWIND_LOOKUP(ButtonReference, GetButton, Buttons, "button", Button)
TIDEWIND_LOOKUP(ImageReference, GetImageReference, Images, "image", Image)
TIDEWIND_LOOKUP(InnerComponentReference, GetInnerComponent, InnerComponents, "inner reference view",
                InnerComponent)
TIDEWIND_LOOKUP(ObjectReference, GetObject, Objects, "object", Object)
TIDEWIND_LOOKUP(SliderReference, GetSlider, Sliders, "slider", Slider)
TIDEWIND_LOOKUP(TextReference, GetText, Texts, "text", Text)
TIDEWIND_LOOKUP(ToggleReference, GetToggle, Toggles, "toggle", Toggle)
TIDEWIND_LOOKUP(VideoPlayerReference, GetVideoPlayer, VideoPlayers, "video player", VideoPlayer)
#undef TIDEWIND_LOOKUP

bool StatefulComponent::TryGetContainer(int32_t role, ContainerReference*& entry) {
    // Overwrites entry with null on a miss, so a value from an earlier lookup cannot linger. Logs
    // nothing, unlike GetContainer, which builds on it.
    entry = First(Containers, role);
    return entry != nullptr;
}

ContainerReference* StatefulComponent::GetContainer(int32_t role) {
    ContainerReference* entry = nullptr;
    if (!TryGetContainer(role, entry)) LogMissing("container", RoleUtils::ContainerRoleType(), role);
    return entry;
}
bool StatefulComponent::HasContainer(int32_t role) const {
    return Contains(Containers, role);
}

// A missing dropdown, like a missing text input below, gives null without a log entry.
DropdownReference* StatefulComponent::GetDropdown(int32_t role) {
    return First(Dropdowns, role);
}
bool StatefulComponent::HasDropdown(int32_t role) const {
    return Contains(Dropdowns, role);
}
TextInputReference* StatefulComponent::GetTextInput(int32_t role) {
    return First(TextsInputs, role);
}
bool StatefulComponent::HasTextInput(int32_t role) const {
    return Contains(TextsInputs, role);
}

// Null has two causes: no entry with the role, which GetImageReference logs, or an entry whose
// handle is empty, which is not logged.
engine::Image* StatefulComponent::GetImage(int32_t role) {
    auto* r = GetImageReference(role);
    return r ? r->Image.Get() : nullptr;
}

namespace {
// Marked noreturn so that GetItem and HasItem can end with this call instead of a return value.
[[noreturn]] void Unsupported(std::type_index kind) {
    throw std::invalid_argument("Type " + StatefulUiManager::KindName(kind) + " is not supported");
}
}  // namespace

// Maps a run-time type to the typed getter, whose miss result and logging it inherits. An unknown
// kind throws instead, because it is a caller's mistake and not an absent part. A new reference
// kind needs a branch here, in HasItem and in DropItem.
BaseReference* StatefulComponent::GetItem(std::type_index kind, int32_t role) {
    const auto& m = StatefulUiManager::Instance();
    if (kind == m.AnimatorReferenceType()) return GetAnimator(role);
    if (kind == m.ButtonReferenceType()) return GetButton(role);
    if (kind == m.ContainerReferenceType()) return GetContainer(role);
    if (kind == m.DropdownReferenceType()) return GetDropdown(role);
    if (kind == m.ImageReferenceType()) return GetImageReference(role);
    if (kind == m.InnerComponentReferenceType()) return GetInnerComponent(role);
    if (kind == m.ObjectReferenceType()) return GetObject(role);
    if (kind == m.SliderReferenceType()) return GetSlider(role);
    if (kind == m.TextInputReferenceType()) return GetTextInput(role);
    if (kind == m.TextReferenceType()) return GetText(role);
    if (kind == m.ToggleReferenceType()) return GetToggle(role);
    if (kind == m.VideoPlayerReferenceType()) return GetVideoPlayer(role);
    Unsupported(kind);
}

// Answers without logging, so it suits a probe before GetItem; an unsupported kind still throws.
bool StatefulComponent::HasItem(std::type_index kind, int32_t role) const {
    const auto& m = StatefulUiManager::Instance();
    if (kind == m.AnimatorReferenceType()) return HasAnimator(role);
    if (kind == m.ButtonReferenceType()) return HasButton(role);
    if (kind == m.ContainerReferenceType()) return HasContainer(role);
    if (kind == m.DropdownReferenceType()) return HasDropdown(role);
    if (kind == m.ImageReferenceType()) return HasImage(role);
    if (kind == m.InnerComponentReferenceType()) return HasInnerComponent(role);
    if (kind == m.ObjectReferenceType()) return HasObject(role);
    if (kind == m.SliderReferenceType()) return HasSlider(role);
    if (kind == m.TextInputReferenceType()) return HasTextInput(role);
    if (kind == m.TextReferenceType()) return HasText(role);
    if (kind == m.ToggleReferenceType()) return HasToggle(role);
    if (kind == m.VideoPlayerReferenceType()) return HasVideoPlayer(role);
    Unsupported(kind);
}

// False means either that the entry is not in the list or that the kind is unsupported; this one
// does not throw.
bool StatefulComponent::DropItem(std::type_index kind, const BaseReference* entry) {
    const auto& m = StatefulUiManager::Instance();
    if (kind == m.AnimatorReferenceType()) return Drop(Animators, entry);
    if (kind == m.ButtonReferenceType()) return Drop(Buttons, entry);
    if (kind == m.ContainerReferenceType()) return Drop(Containers, entry);
    if (kind == m.DropdownReferenceType()) return Drop(Dropdowns, entry);
    if (kind == m.ImageReferenceType()) return Drop(Images, entry);
    if (kind == m.InnerComponentReferenceType()) return Drop(InnerComponents, entry);
    if (kind == m.ObjectReferenceType()) return Drop(Objects, entry);
    if (kind == m.SliderReferenceType()) return Drop(Sliders, entry);
    if (kind == m.TextInputReferenceType()) return Drop(TextsInputs, entry);
    if (kind == m.TextReferenceType()) return Drop(Texts, entry);
    if (kind == m.ToggleReferenceType()) return Drop(Toggles, entry);
    if (kind == m.VideoPlayerReferenceType()) return Drop(VideoPlayers, entry);
    return false;
}

// A role without entries is simply ignored, with no error logged.
void StatefulComponent::SetText(int32_t role, const std::string& text) {
    for (auto& t : Texts)
        if (t.Role == role) t.SetText(text);
}

// Takes the entry's own Value() as the template for the values. Entries without an Identificator
// are left alone.
void StatefulComponent::SetRawTextValuesByRole(int32_t role, const std::vector<std::string>& values) {
    for (auto& t : Texts)
        if (t.Role == role && !t.Identificator.empty())
            t.SetText(StatefulUiUtils::FormatComposite(t.Value(), values));
}

void StatefulComponent::SetFormattedTextByRawRole(int32_t role, const std::vector<std::string>& args) {
    // SetFormattedText is called with one or two values here, so an empty list or three values
    // changes nothing.
    if (args.size() != 1 && args.size() != 2) return;
    for (auto& t : Texts) {
        if (t.Role != role || t.Identificator.empty()) continue;
        if (args.size() == 1)
            t.SetFormattedText(args[0]);
        else
            t.SetFormattedText(args[0], args[1]);
    }
}

void StatefulComponent::SetImageByRawRole(int32_t role, const engine::SpritePtr& sprite) {
    // Checked before the loop so that a missing role is logged once. Entries that exist but have
    // an empty handle are skipped without a message.
    if (!HasImage(role)) {
        LogMissing("image", RoleUtils::ImageRoleType(), role);
        return;
    }
    for (auto& i : Images)
        if (i.Role == role)
            if (auto* image = i.Image.Get()) image->sprite = sprite;
}

void StatefulComponent::SetImageByRawRole(int32_t role, const std::string& spritePath) {
    if (!HasImage(role)) {
        LogMissing("image", RoleUtils::ImageRoleType(), role);
        return;
    }
    // The role is checked first, so no sprite is loaded for an image that isn't there. If loading
    // fails, the images keep their current sprite.
    engine::SpritePtr sprite;
    if (!ResourceManagerExt::TryLoadSprite(spritePath, sprite)) {
        Log::Error("Can't load a sprite " + spritePath + " for an image with a role " +
                   RoleUtils::GetName(RoleUtils::ImageRoleType(), role) +
                   ", scene path: " + StatefulUiUtils::GetScenePath(gameObject()));
        return;
    }
    SetImageByRawRole(role, sprite);
}

// Goes through AddListener, and nothing here removes earlier listeners, so a caller that runs
// again, for example on each enable, adds once more.
void StatefulComponent::SetButtonListenerByRawRole(int32_t role, std::function<void()> listener) {
    if (!HasButton(role)) {
        LogMissing("button", RoleUtils::ButtonRoleType(), role);
        return;
    }
    for (auto& b : Buttons)
        if (b.Role == role)
            if (auto* button = b.Button.Get()) button->onClick.AddListener(listener);
}

// LocalizeOnEnable also blocks direct calls, not just the one from OnEnable. A text must have an
// Identificator, a target and its own Localize flag to be replaced.
void StatefulComponent::Localize() {
    if (!LocalizeOnEnable) return;
    for (auto& t : Texts)
        if (!t.Identificator.empty() && !t.IsEmpty() && t.Localize)
            t.SetText(LocalizationUtils::GetPhrase(t.Identificator, "---"));
}

namespace {
void CopyLines(const StatefulComponent& view, std::string& out,
               std::unordered_set<const StatefulComponent*>& seen) {
    // Stops at a view already visited, so two views that refer to each other don't recurse
    // forever, and one reached both as an inner view and as a container item is written once.
    if (!seen.insert(&view).second) return;
    // Writes key and text in quotes with a tab between them: key menu_title with text Play becomes
    // "menu_title", a tab, "Play" and a line break.
    auto line = [&out](const std::string& key, const std::string& text) {
        out += "\"" + key + "\"\t\"" + text + "\"\n";
    };
    // Applies the same three conditions to a text as Localize, so the output covers the texts that
    // Localize would replace.
    for (const auto& t : view.Texts)
        if (!t.Identificator.empty() && !t.IsEmpty() && t.Localize) line(t.Identificator, t.Value());
    for (const auto& inner : view.InnerComponents)
        if (auto* v = inner.InnerComponent.Get()) CopyLines(*v, out, seen);
    // Goes through the container's current Instances, so the result depends on which items exist
    // at the time of the call. Items without a StatefulComponent add nothing.
    for (const auto& c : view.Containers)
        if (auto* list = c.Container.Get())
            for (const auto& item : list->Instances)
                if (auto* go = item.Get())
                    if (auto* v = go->GetComponent<StatefulComponent>()) CopyLines(*v, out, seen);
    // Comes after the recursion, so a view's state phrases follow all the lines of its nested
    // views.
    for (const auto& p : view.PhrasesFromStates)
        if (!p.Identificator.empty()) line(p.Identificator, p.Value());
}
}  // namespace

std::string StatefulComponent::CopyLocalization() const {
    std::string out;
    // Fresh for each call, so repeated calls each give the full text. LocalizeOnEnable is not
    // consulted, so views with it off are exported too.
    std::unordered_set<const StatefulComponent*> seen;
    CopyLines(*this, out, seen);
    return out;
}

void StatefulComponent::OnAnimatorEvent(const std::string& eventName) {
    if (AnimationEvent.listenerCount() > 0) AnimationEvent.Invoke(eventName);
}

// Forwards a clip event only if its function name is exactly this string, with the string
// parameter as the event name; other events are dropped. Renaming the method does not change the
// name that clips must use.
void StatefulComponent::OnAnimationEvent(const engine::AnimationEvent& e) {
    if (e.functionName == "OnAnimatorEvent") OnAnimatorEvent(e.stringParameter);
}

// Scans States rather than StateByRole, so it also works before Awake and sees later changes to
// the list. A miss is not logged here; SetState does that.
StateReference* StatefulComponent::FindState(int32_t role) {
    for (auto& s : States)
        if (s.Role == role) return &s;
    return nullptr;
}

bool StatefulComponent::HasState(int32_t role) const {
    return Contains(States, role);
}

// A return of 0 doesn't prove failure: an unknown role gives 0 with a log entry, but a state that
// starts no non-repeating clip has no run length either.
float StatefulComponent::SetState(int32_t role) {
    StateReference* state = FindState(role);
    if (!state) {
        LogMissing("state", RoleUtils::StateRoleType(), role);
        return 0;
    }
    return ApplyState(*state);
}

float StatefulComponent::ApplyState(StateReference& state) {
    // Tested before the history is touched, so StateHistory records only states handed to the
    // processor.
    if (!_processor) return 0;
    // Recorded before applying, because a state may set another on this view while it runs. If
    // state 3 leads to state 7, the history reads 3, 7; pushing afterwards would reverse them.
    StateHistory.push_back(state.Role);
    return _processor->Apply(state);
}

// Keeps an existing processor, so calling it from both Awake and OnEnable does not discard running
// clips.
void StatefulComponent::EnsureProcessor() {
    if (!_processor) _processor = std::make_unique<StateProcessor>(*this);
}

void StatefulComponent::Awake() {
    EnsureProcessor();
    // Cleared first because emplace keeps existing keys and would leave old indexes in place.
    // Roles 4, 9, 4 give 4 to index 0 and 9 to index 1. The indexes hold only while the order of
    // States stays the same.
    StateByRole.clear();
    // Two states with one role: the first one answers, as SetState finds it first.
    for (size_t i = 0; i < States.size(); ++i) StateByRole.emplace(States[i].Role, i);
}

void StatefulComponent::OnEnable() {
    EnsureProcessor();
    // Runs before the initial state, so a text which that state sets is not overwritten by the
    // localized phrase.
    Localize();
    // Applied directly and not looked up by role, so the initial state needs no entry in States.
    // It is added to StateHistory like any other and is applied again on each enable.
    if (ApplyInitialStateOnEnable) ApplyState(_initialState);
}

void StatefulComponent::Update() {
    if (_processor) _processor->OnUpdate();
}

// Drops the list of running clips with the processor; later SetState calls return 0 and Update
// does nothing unless the processor is created again.
void StatefulComponent::OnDestroy() {
    _processor.reset();
}

// Must pass each Ref held by the reference lists, including both handles where an entry has two,
// such as a text or a dropdown. One left out would make the copy read or change the source's
// object.
void StatefulComponent::RemapReferences(const engine::ObjectRemap& remap) {
    auto f = [&](auto& handle) { remap.Remap(handle); };
    for (auto& r : PhrasesFromStates) f(r.StyledText);
    for (auto& r : Buttons) f(r.Button);
    for (auto& r : Texts) f(r.Text), f(r.StyledText);
    for (auto& r : Animators) f(r.Animator);
    for (auto& r : Containers) f(r.Container);
    for (auto& r : Sliders) f(r.Slider);
    for (auto& r : Toggles) f(r.Toggle);
    for (auto& r : InnerComponents) f(r.InnerComponent);
    for (auto& r : Images) f(r.Image);
    for (auto& r : VideoPlayers) f(r.VideoPlayer);
    for (auto& r : Dropdowns) f(r.StyledDropdownField), f(r.DropdownField);
    for (auto& r : TextsInputs) f(r.StyledInputField), f(r.InputField);
    for (auto& r : Objects) f(r.Object);
    for (auto& s : States)
        for (auto& d : s.Description) ForEachHandle(d, f);
    // The initial state is kept outside States, so the loop above does not reach its handles.
    for (auto& d : _initialState.Description) ForEachHandle(d, f);
}

}  // namespace tidewind
