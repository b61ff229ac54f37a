/*
 * Gives screens typed access to the parts of a view, with a separate enumeration for each kind of
 * part, so a role of the wrong kind is caught by the compiler. A call on a StatefulView enters
 * RoleAccess, which asks the owner for its view and passes both to the free functions in
 * StatefulComponentExtensions; these convert the role to its raw value and call the component.
 * State calls skip the free functions and go to the component directly. The view is fetched anew
 * on each call, so nothing has to be set up before the first one, and a missing view yields null,
 * false or 0.
 */
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/object/component.h"
#include "engine/ui/animator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_assets.h"
#include "engine/ui/video_player.h"
#include "ui/stateful/container_view.h"
#include "ui/stateful/roles.h"
#include "ui/stateful/stateful_component.h"

namespace tidewind {

// An icon as data assets keep it: the sprite with its display scale and offset.
struct IconInfo {
    engine::SpritePtr Sprite;
    // Applied to all three axes of the image's local scale, replacing the scale it had.
    float ScaleMultiplier = 1;
    // Becomes the anchored position of the image. It replaces the authored position and is not
    // added to it.
    engine::Vector2 Offset;
};

// Typed role access on any view: members of the role enumerations in, parts out.
namespace StatefulComponentExtensions {
// These return null for a null view. Most hand back the entry that holds the part, while
// GetButton, GetImage and GetInnerComponent go one step further and return the part itself.
AnimatorReference* GetAnimator(StatefulComponent* view, AnimatorRole role);
engine::Button* GetButton(StatefulComponent* view, ButtonRole role);
ContainerReference* GetContainer(StatefulComponent* view, ContainerRole role);
DropdownReference* GetDropdown(StatefulComponent* view, DropdownRole role);
engine::Image* GetImage(StatefulComponent* view, ImageRole role);
// Returns the entry, for callers that need more than the nested view that GetInnerComponent takes
// out of it.
InnerComponentReference* GetInnerComponentReference(StatefulComponent* view, InnerComponentRole role);
StatefulComponent* GetInnerComponent(StatefulComponent* view, InnerComponentRole role);
ObjectReference* GetObject(StatefulComponent* view, ObjectRole role);
SliderReference* GetSlider(StatefulComponent* view, SliderRole role);
TextInputReference* GetTextInput(StatefulComponent* view, TextInputRole role);
TextReference* GetText(StatefulComponent* view, TextRole role);
ToggleReference* GetToggle(StatefulComponent* view, ToggleRole role);
VideoPlayerReference* GetVideoPlayer(StatefulComponent* view, VideoPlayerRole role);

// For a null view these answer false, the same as for a role the view does not have.
bool HasAnimator(const StatefulComponent* view, AnimatorRole role);
bool HasButton(const StatefulComponent* view, ButtonRole role);
bool HasContainer(const StatefulComponent* view, ContainerRole role);
bool HasDropdown(const StatefulComponent* view, DropdownRole role);
bool HasImage(const StatefulComponent* view, ImageRole role);
bool HasInnerComponent(const StatefulComponent* view, InnerComponentRole role);
bool HasObject(const StatefulComponent* view, ObjectRole role);
bool HasSlider(const StatefulComponent* view, SliderRole role);
bool HasTextInput(const StatefulComponent* view, TextInputRole role);
bool HasText(const StatefulComponent* view, TextRole role);
bool HasToggle(const StatefulComponent* view, ToggleRole role);
bool HasVideoPlayer(const StatefulComponent* view, VideoPlayerRole role);

// On a null view the setters silently do nothing, so a caller that must know whether the view
// exists has to test it first.
void SetText(StatefulComponent* view, TextRole role, const std::string& text);
void SetTextValues(StatefulComponent* view, TextRole role, const std::vector<std::string>& values);
void SetFormattedText(StatefulComponent* view, TextRole role, const std::vector<std::string>& args);
// The phrase of the key with an empty default (no "---" here, unlike view localization).
void SetLocalizationText(StatefulComponent* view, TextRole role, const std::string& key);
void SetImage(StatefulComponent* view, ImageRole role, const std::string& spritePath);
void SetImage(StatefulComponent* view, ImageRole role, const engine::SpritePtr& sprite);
// Sets scale and position along with the sprite. The two overloads above pass only a sprite or its
// path to the view, so switching from an icon to one of them does not reset the scale and offset
// here.
void SetImage(StatefulComponent* view, ImageRole role, const IconInfo& icon);
void SetButtonListener(StatefulComponent* view, ButtonRole role, std::function<void()> listener);
// The duration is dropped; views that wait on it use StatefulView::SetState.
void SetState(StatefulComponent* view, StateRole role);
}  // namespace StatefulComponentExtensions

namespace detail {
namespace Ext = ::tidewind::StatefulComponentExtensions;
}

// Has no operations of its own. The virtual destructor makes the type polymorphic, so a behaviour
// can be held, cast and deleted through it.
struct IStatefulView {
    virtual ~IStatefulView() = default;
};

// The typed operations of a behaviour that owns one view; the widget getters unwrap the
// entry and give none when the part is missing (after the missing-element line).
template <class Owner>
class RoleAccess {
public:
    StatefulComponent* GetInnerComponent(InnerComponentRole r) {
        // The detail::Ext prefix is needed: inside the class the member of the same name hides the
        // free function, and an unqualified call would find only the member.
        return detail::Ext::GetInnerComponent(V(), r);
    }
    // The Get overloads are chosen by the type of the role alone, so each enumeration can have
    // only one of them. Animators are fetched through GetAnimator.
    StatefulComponent* Get(InnerComponentRole r) { return GetInnerComponent(r); }
    ContainerView* GetContainer(ContainerRole r) {
        // Two things can be missing, the entry for the role and the part the entry points to, and
        // both end in null. The other getters that unwrap an entry here follow the same pattern.
        auto* e = detail::Ext::GetContainer(V(), r);
        return e ? e->Container.Get() : nullptr;
    }
    ContainerView* Get(ContainerRole r) { return GetContainer(r); }
    engine::Toggle* GetToggle(ToggleRole r) {
        auto* e = detail::Ext::GetToggle(V(), r);
        return e ? e->Toggle.Get() : nullptr;
    }
    engine::Toggle* Get(ToggleRole r) { return GetToggle(r); }
    engine::Slider* GetSlider(SliderRole r) {
        auto* e = detail::Ext::GetSlider(V(), r);
        return e ? e->Slider.Get() : nullptr;
    }
    engine::Slider* Get(SliderRole r) { return GetSlider(r); }
    // No unwrapping here, since the free function already returns the button.
    engine::Button* GetButton(ButtonRole r) { return detail::Ext::GetButton(V(), r); }
    engine::Button* Get(ButtonRole r) { return GetButton(r); }
    engine::GameObject* GetObject(ObjectRole r) {
        auto* e = detail::Ext::GetObject(V(), r);
        return e ? e->Object.Get() : nullptr;
    }
    engine::GameObject* Get(ObjectRole r) { return GetObject(r); }
    engine::Image* GetImage(ImageRole r) { return detail::Ext::GetImage(V(), r); }
    engine::Image* Get(ImageRole r) { return GetImage(r); }
    engine::Animator* GetAnimator(AnimatorRole r) {
        auto* e = detail::Ext::GetAnimator(V(), r);
        return e ? e->Animator.Get() : nullptr;
    }
    engine::VideoPlayer* GetVideoPlayer(VideoPlayerRole r) {
        auto* e = detail::Ext::GetVideoPlayer(V(), r);
        return e ? e->VideoPlayer.Get() : nullptr;
    }
    engine::VideoPlayer* Get(VideoPlayerRole r) { return GetVideoPlayer(r); }
    // Texts, text inputs and dropdowns come back as entries, so the caller works with the
    // reference object and not with the bare widget.
    TextReference* GetText(TextRole r) { return detail::Ext::GetText(V(), r); }
    TextReference* Get(TextRole r) { return GetText(r); }
    TextInputReference* GetTextInput(TextInputRole r) { return detail::Ext::GetTextInput(V(), r); }
    TextInputReference* Get(TextInputRole r) { return GetTextInput(r); }
    DropdownReference* GetDropdown(DropdownRole r) { return detail::Ext::GetDropdown(V(), r); }
    DropdownReference* Get(DropdownRole r) { return GetDropdown(r); }

    // V() runs twice, once for the test and once for the call. When the view reference is unset,
    // each run is a component lookup, which matters in code that asks every frame.
    bool HasState(StateRole r) { return V() && V()->HasState(RoleValue(r)); }
    // Seconds of the clips the state started, for screens that wait on it.
    float SetState(StateRole r) { return V() ? V()->SetState(RoleValue(r)) : 0; }

    bool HasAnimator(AnimatorRole r) { return detail::Ext::HasAnimator(V(), r); }
    bool HasButton(ButtonRole r) { return detail::Ext::HasButton(V(), r); }
    bool HasContainer(ContainerRole r) { return detail::Ext::HasContainer(V(), r); }
    bool HasDropdown(DropdownRole r) { return detail::Ext::HasDropdown(V(), r); }
    bool HasImage(ImageRole r) { return detail::Ext::HasImage(V(), r); }
    bool HasInnerComponent(InnerComponentRole r) { return detail::Ext::HasInnerComponent(V(), r); }
    bool HasObject(ObjectRole r) { return detail::Ext::HasObject(V(), r); }
    bool HasSlider(SliderRole r) { return detail::Ext::HasSlider(V(), r); }
    bool HasTextInput(TextInputRole r) { return detail::Ext::HasTextInput(V(), r); }
    bool HasText(TextRole r) { return detail::Ext::HasText(V(), r); }
    bool HasToggle(ToggleRole r) { return detail::Ext::HasToggle(V(), r); }
    bool HasVideoPlayer(VideoPlayerRole r) { return detail::Ext::HasVideoPlayer(V(), r); }

    void SetText(TextRole r, const std::string& text) { detail::Ext::SetText(V(), r, text); }
    void SetTextValues(TextRole r, const std::vector<std::string>& values) {
        detail::Ext::SetTextValues(V(), r, values);
    }
    void SetImage(ImageRole r, const std::string& spritePath) { detail::Ext::SetImage(V(), r, spritePath); }
    void SetImage(ImageRole r, const engine::SpritePtr& sprite) { detail::Ext::SetImage(V(), r, sprite); }

private:
    // The cast is valid only when Owner itself derives from RoleAccess<Owner>; naming another
    // class as the argument would be undefined behaviour. Owner must also offer OwnedView()
    // publicly, since this base is no friend of it. The method is not const, and therefore neither
    // are the operations built on it.
    StatefulComponent* V() { return static_cast<Owner*>(this)->OwnedView(); }
};

// The base of every screen class and screen part: it owns one view.
class StatefulView : public engine::Component, public IStatefulView, public RoleAccess<StatefulView> {
public:
    Ref<StatefulComponent> view;  // when left unset, the view on the same object

    // May return null, when no reference is set and the object has no StatefulComponent either.
    StatefulComponent* View() const;
    // The hook that RoleAccess calls. It fixes the name the base relies on, so another owner can
    // supply its view in its own way.
    StatefulComponent* OwnedView() const { return View(); }

    void SetFormattedText(TextRole r, const std::vector<std::string>& args) {
        StatefulComponentExtensions::SetFormattedText(View(), r, args);
    }
    using RoleAccess<StatefulView>::SetImage;
    // Declaring a SetImage in this class hides the overloads of the base, and the using line above
    // brings them back. Without it, calls with a path or a sprite would not compile.
    void SetImage(ImageRole r, const IconInfo& icon) {
        StatefulComponentExtensions::SetImage(View(), r, icon);
    }
    void SetButtonListener(ButtonRole r, std::function<void()> listener) {
        StatefulComponentExtensions::SetButtonListener(View(), r, std::move(listener));
    }

    // A derived class that overrides this for references of its own must also call this version,
    // or its view reference is left out of the remapping.
    void RemapReferences(const engine::ObjectRemap& remap) override { remap.Remap(view); }
};

}  // namespace tidewind
