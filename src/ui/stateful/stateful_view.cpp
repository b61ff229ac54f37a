/*
 * Turns typed role calls into calls on a StatefulComponent, which knows roles by their raw values.
 * Each function accepts a null view and then returns null or false or does nothing, so callers can
 * pass on a failed lookup unchecked. StatefulView::View supplies the component for the behaviours
 * that own a view.
 */
#include "ui/stateful/stateful_view.h"

#include "engine/object/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "ui/stateful/localization.h"

namespace tidewind {
namespace Ext = StatefulComponentExtensions;

// Writes the getter and the test for the kinds that return their entry unchanged. A kind used here
// needs a matching Role enumeration, Get and Has methods of that name on the component, and both
// declarations in the header, since a qualified definition without one does not compile.
#define TIDEWIND_TYPED(Kind, Entry)                                       \
    Entry* Ext::Get##Kind(StatefulComponent* view, Kind##Role role) {     \
        return view ? view->Get##Kind(RoleValue(role)) : nullptr;         \
    }                                                                     \
    bool Ext::Has##Kind(const StatefulComponent* view, Kind##Role role) { \
        return view && view->Has##Kind(RoleValue(role));                  \
    }
TIDEWIND_TYPED(Animator, AnimatorReference)
TIDEWIND_TYPED(Container, ContainerReference)
TIDEWIND_TYPED(Dropdown, DropdownReference)
TIDEWIND_TYPED(Object, ObjectReference)
TIDEWIND_TYPED(Slider, SliderReference)
TIDEWIND_TYPED(TextInput, TextInputReference)
TIDEWIND_TYPED(Text, TextReference)
TIDEWIND_TYPED(Toggle, ToggleReference)
TIDEWIND_TYPED(VideoPlayer, VideoPlayerReference)
#undef TIDEWIND_TYPED

engine::Button* Ext::GetButton(StatefulComponent* view, ButtonRole role) {
    // Buttons are written by hand because they are unwrapped: null comes back when the view, the
    // entry or the button in the entry is missing.
    auto* e = view ? view->GetButton(RoleValue(role)) : nullptr;
    return e ? e->Button.Get() : nullptr;
}
bool Ext::HasButton(const StatefulComponent* view, ButtonRole role) {
    return view && view->HasButton(RoleValue(role));
}

engine::Image* Ext::GetImage(StatefulComponent* view, ImageRole role) {
    // The component already returns the image itself, so there is no entry to unwrap.
    return view ? view->GetImage(RoleValue(role)) : nullptr;
}
bool Ext::HasImage(const StatefulComponent* view, ImageRole role) {
    return view && view->HasImage(RoleValue(role));
}

InnerComponentReference* Ext::GetInnerComponentReference(StatefulComponent* view, InnerComponentRole role) {
    return view ? view->GetInnerComponent(RoleValue(role)) : nullptr;
}
StatefulComponent* Ext::GetInnerComponent(StatefulComponent* view, InnerComponentRole role) {
    // Goes through the entry lookup, so a null view and a missing entry end in the same null test
    // below.
    auto* e = GetInnerComponentReference(view, role);
    return e ? e->InnerComponent.Get() : nullptr;
}
bool Ext::HasInnerComponent(const StatefulComponent* view, InnerComponentRole role) {
    return view && view->HasInnerComponent(RoleValue(role));
}

void Ext::SetText(StatefulComponent* view, TextRole role, const std::string& text) {
    if (view) view->SetRawTextByRole(RoleValue(role), text);
}
void Ext::SetTextValues(StatefulComponent* view, TextRole role, const std::vector<std::string>& values) {
    if (view) view->SetRawTextValuesByRole(RoleValue(role), values);
}
void Ext::SetFormattedText(StatefulComponent* view, TextRole role, const std::vector<std::string>& args) {
    if (view) view->SetFormattedTextByRawRole(RoleValue(role), args);
}
void Ext::SetLocalizationText(StatefulComponent* view, TextRole role, const std::string& key) {
    if (view) view->SetRawTextByRole(RoleValue(role), LocalizationUtils::GetPhrase(key, ""));
}
void Ext::SetImage(StatefulComponent* view, ImageRole role, const std::string& spritePath) {
    if (view) view->SetImageByRawRole(RoleValue(role), spritePath);
}
void Ext::SetImage(StatefulComponent* view, ImageRole role, const engine::SpritePtr& sprite) {
    if (view) view->SetImageByRawRole(RoleValue(role), sprite);
}
void Ext::SetImage(StatefulComponent* view, ImageRole role, const IconInfo& icon) {
    // Unlike the two overloads above, this one needs the image itself, because the icon also
    // changes its transform.
    engine::Image* image = GetImage(view, role);
    if (!image) return;
    image->sprite = icon.Sprite;
    float k = icon.ScaleMultiplier;
    // Scale and position are set, not added to, so showing several icons in turn on one image does
    // not accumulate. A multiplier of 0.5 gives half size whatever the scale was before.
    image->transform()->SetLocalScale({k, k, k});
    if (auto* rt = image->rectTransform()) rt->SetAnchoredPosition(icon.Offset);
}
void Ext::SetButtonListener(StatefulComponent* view, ButtonRole role, std::function<void()> listener) {
    if (view) view->SetButtonListenerByRawRole(RoleValue(role), std::move(listener));
}
void Ext::SetState(StatefulComponent* view, StateRole role) {
    if (view) view->SetState(RoleValue(role));
}

StatefulComponent* StatefulView::View() const {
    // An assigned reference wins. The fallback is looked up again on each call and not stored, and
    // it may be null, which the functions above accept.
    if (auto* v = view.Get()) return v;
    return GetComponent<StatefulComponent>();
}

}  // namespace tidewind
