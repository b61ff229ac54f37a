/*
 * Turns the JSON of a view template into StatefulComponent data and cuts state changes that would
 * run in circles. ReadView is the registered reader: it fills one list per part kind through
 * ReadEntries, which resolves role names with ReadRole, then reads the states, whose changes go
 * through ReadChange. Plain values are set at once, while references may be filled in by work the
 * TemplateReader defers, so the elements being read must keep their addresses until that work has
 * run. Loop rejection is deferred furthest, because it follows resolved references from view to
 * view.
 */
#include "ui/stateful/stateful_templates.h"

#include <initializer_list>
#include <unordered_set>
#include <utility>

#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/ui/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/video_player.h"
#include "ui/stateful/container_view.h"
#include "ui/stateful/stateful_component.h"

namespace tidewind {
using engine::FieldIO;
using engine::TemplateReader;
using json = nlohmann::json;

namespace {

// Role names to ids through the catalogue; an unknown name is an authoring error.
bool ReadRole(const json& j, const char* key, RoleUtils::Marker marker, int32_t& role, TemplateReader& r) {
    auto it = j.find(key);
    // An absent key counts as success with role 0, so an entry written without a role is kept.
    // False is returned just for a key that is present but gives no known name, and callers that
    // keep lists use it to drop the entry.
    if (it == j.end()) {
        role = 0;
        return true;
    }
    const auto* kind = RoleUtils::GetRoleType(marker);
    // A value that is not a string is dumped to text purely for the error line. With "role": 7 the
    // catalogue lookup below is skipped and the message names "7".
    std::string name = it->is_string() ? it->get<std::string>() : it->dump();
    if (it->is_string() && RoleUtils::TryGetRoleId(marker, name, role)) return true;
    engine::Log::Error("Template \"{}\": unknown {} name \"{}\"", r.path(), kind ? kind->EnumName : "role",
                       name);
    return false;
}

// Fills one field through the FieldIO that matches its type. An absent key leaves the field at the
// value it already has, so the member defaults serve as template defaults. A value that FieldIO
// refuses costs a warning, and reading goes on with the next field.
template <class T>
void Read(const json& j, const char* key, T& out, TemplateReader& r) {
    auto it = j.find(key);
    if (it != j.end() && !FieldIO<T>::Read(*it, out, r))
        r.Warn(fmt::format("\"{}\" has the wrong type", key));
}

// Strings are matched against the given names exactly, case included. An absent key is silent,
// while an unlisted name warns; both leave the value as it was. The list at each call site is the
// vocabulary of the templates, so a new enum member must be added there before a template can
// spell it.
template <class E>
void ReadEnum(const json& j, const char* key, E& out, TemplateReader& r,
              std::initializer_list<std::pair<const char*, E>> names) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (it->is_number_integer()) {
        out = static_cast<E>(it->get<int>());
        return;
    }
    if (it->is_string())
        for (auto& [n, v] : names)
            if (*it == n) {
                out = v;
                return;
            }
    r.Warn(fmt::format("\"{}\" names no known member: {}", key, it->dump()));
}

// Reads a list of reference entries; sized first, as deferred references hold element addresses.
template <class R, class F>
void ReadEntries(const json& j, const char* key, RoleUtils::Marker marker, std::vector<R>& out,
                 TemplateReader& r, F&& fields) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_array()) {
        r.Warn(fmt::format("\"{}\" is not a list", key));
        return;
    }
    // The first pass settles which entries survive, so that the final size is known before any
    // field is read. With three entries of which the second has an unknown role, kept holds the
    // first and third, out gets size 2, and out[1] is filled from the third. Positions in the
    // result can therefore differ from those in the template.
    std::vector<std::pair<const json*, int32_t>> kept;
    for (const auto& e : *it) {
        int32_t role = 0;
        // An element that is not an object is passed over without a message; a bad role name has
        // already been logged by ReadRole.
        if (e.is_object() && ReadRole(e, "role", marker, role, r)) kept.emplace_back(&e, role);
    }
    out.resize(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        const json& e = *kept[i].first;
        out[i].Role = kept[i].second;
        Read(e, "comment", out[i].Comment, r);
        fields(out[i], e);
    }
}

// The type is read first because it decides which other keys are looked at; keys that belong to
// another type are ignored without a warning. Without a "type" key the default of StateDescription
// picks the case. The description must stay at its address after the call, since deferred work may
// still write into it.
void ReadChange(StateDescription& d, const json& j, TemplateReader& r) {
    using T = StateDescriptionTargetType;
    ReadEnum(j, "type", d.Type, r,
             {{"Object", T::Object},
              {"Animator", T::Animator},
              {"Image", T::Image},
              {"StyledText", T::StyledText},
              {"UiRect", T::UiRect},
              {"Button", T::Button},
              {"CanvasGroup", T::CanvasGroup},
              {"Animation", T::Animation},
              {"LayoutGroup", T::LayoutGroup},
              {"State", T::State},
              {"LayoutElement", T::LayoutElement},
              {"Component", T::Component},
              {"Graphic", T::Graphic},
              {"StyledTextInputField", T::StyledTextInputField}});
    switch (d.Type) {
        case T::Object:
            Read(j, "object", d.Object, r);
            Read(j, "active", d.ObjectIsActive, r);
            break;
        case T::Animator: {
            Read(j, "animator", d.Animator, r);
            using A = AnimatorImpactType;
            ReadEnum(j, "impact", d.AnimImpact, r,
                     {{"SetBoolTrue", A::SetBoolTrue},
                      {"SetBoolFalse", A::SetBoolFalse},
                      {"SetTrigger", A::SetTrigger},
                      {"ResetTrigger", A::ResetTrigger},
                      {"SetInteger", A::SetInteger},
                      {"SetFloat", A::SetFloat}});
            // Each impact keeps its parameter name in a field of its own, though templates use the
            // one key "parameter". The array is indexed by the enum's numeric value, so its order
            // has to follow the order of AnimatorImpactType; a member inserted in the enum needs
            // its field inserted at the same place here.
            std::string* names[] = {&d.AnimParamSetBoolTrue, &d.AnimParamSetBoolFalse,
                                    &d.AnimParamSetTrigger,  &d.AnimParamResetTrigger,
                                    &d.AnimParamSetInteger,  &d.AnimParamSetFloat};
            Read(j, "parameter", *names[static_cast<int>(d.AnimImpact)], r);
            // SetFloat sends "value" to the float impact's field, and every other impact to the
            // integer one. The conditional can be passed to Read only because both fields have the
            // same type: with differing types it would yield a temporary, which the T& parameter
            // cannot bind to.
            Read(j, "value",
                 d.AnimImpact == A::SetFloat ? d.AnimParamSetFloatValue : d.AnimParamSetIntegerValue, r);
            break;
        }
        case T::Image: {
            Read(j, "image", d.Image, r);
            using I = ImageImpactType;
            ReadEnum(j, "impact", d.ImageImpact, r,
                     {{"SetEnabled", I::SetEnabled},
                      {"SetSprite", I::SetSprite},
                      {"SetColor", I::SetColor},
                      {"SetMaterialFloatValue", I::SetMaterialFloatValue}});
            // The value keys are read whichever impact was chosen, here and in the text, rect,
            // canvas group and layout group cases. The impact is stored beside them, and values
            // the template leaves out keep their defaults.
            Read(j, "enabled", d.ImageEnabled, r);
            if (auto it = j.find("sprite"); it != j.end()) d.ImageSetSprite = engine::ReadSpriteField(*it);
            Read(j, "color", d.ImageSetColor, r);
            Read(j, "param", d.ImageSetMaterialFloatParam, r);
            Read(j, "value", d.ImageSetMaterialFloatValue, r);
            break;
        }
        case T::StyledText: {
            Read(j, "styledText", d.StyledText, r);
            using S = StyledTextImpactType;
            ReadEnum(j, "impact", d.StyledTextImpact, r,
                     {{"SetColor", S::SetColor},
                      {"SetPhrase", S::SetPhrase},
                      {"SetFontSize", S::SetFontSize},
                      {"SetHorizontalAlignment", S::SetHorizontalAlignment},
                      {"SetFont", S::SetFont},
                      {"SetMaxFontSize", S::SetMaxFontSize},
                      {"SetFontMaterial", S::SetFontMaterial},
                      {"SetText", S::SetText}});
            Read(j, "color", d.StyledTextColor, r);
            Read(j, "phrase", d.StyledTextPhraseCode, r);
            Read(j, "fontSize", d.StyledTextFontSize, r);
            Read(j, "maxFontSize", d.StyledTextMaxFontSize, r);
            Read(j, "alignment", d.StyledTextTextHorizontalAlignment, r);
            Read(j, "text", d.StyledTextText, r);
            if (auto it = j.find("fontMaterial"); it != j.end())
                d.StyledTextFontMaterial = engine::ReadMaterialField(*it);
            break;
        }
        case T::UiRect: {
            Read(j, "rect", d.UiRect, r);
            using U = UiRectImpactType;
            ReadEnum(j, "impact", d.UiRectImpactType, r,
                     {{"Undefined", U::Undefined},
                      {"SetPosition", U::SetPosition},
                      {"SetSize", U::SetSize},
                      {"SetRotation", U::SetRotation},
                      {"SetScale", U::SetScale},
                      {"SetWidth", U::SetWidth},
                      {"SetHeight", U::SetHeight},
                      {"SetTop", U::SetTop},
                      {"SetBottom", U::SetBottom},
                      {"SetLeft", U::SetLeft},
                      {"SetRight", U::SetRight},
                      {"SetAnchors", U::SetAnchors},
                      {"SetPivot", U::SetPivot},
                      {"ForceRebuildLayout", U::ForceRebuildLayout}});
            Read(j, "position", d.UiRectPosition, r);
            Read(j, "size", d.UiRectSize, r);
            Read(j, "rotation", d.UiRectRotation, r);
            Read(j, "scale", d.UiRectScale, r);
            Read(j, "width", d.UiRectWidth, r);
            Read(j, "height", d.UiRectHeight, r);
            Read(j, "top", d.UiRectTop, r);
            Read(j, "bottom", d.UiRectBottom, r);
            Read(j, "left", d.UiRectLeft, r);
            Read(j, "right", d.UiRectRight, r);
            Read(j, "anchorMin", d.UiRectAnchorMin, r);
            Read(j, "anchorMax", d.UiRectAnchorMax, r);
            Read(j, "pivot", d.UiRectPivot, r);
            break;
        }
        case T::Button:
            Read(j, "button", d.Button, r);
            Read(j, "interactable", d.ButtonInteractable, r);
            break;
        case T::CanvasGroup:
            Read(j, "canvasGroup", d.CanvasGroup, r);
            ReadEnum(j, "impact", d.CanvasGroupImpactType, r,
                     {{"SetAlpha", CanvasGroupImpactType::SetAlpha},
                      {"SetInteractable", CanvasGroupImpactType::SetInteractable}});
            Read(j, "alpha", d.CanvasGroupAlpha, r);
            Read(j, "interactable", d.CanvasGroupInteractable, r);
            break;
        case T::Animation:
            Read(j, "target", d.AnimationTarget, r);
            ReadEnum(j, "impact", d.AnimationImpactType, r,
                     {{"StartAnimation", AnimationImpactType::StartAnimation},
                      {"StopAnimation", AnimationImpactType::StopAnimation}});
            // The clip is loaded by name during reading instead of going through Read, so a "clip"
            // that is not a string is skipped without the usual wrong-type warning.
            if (auto it = j.find("clip"); it != j.end() && it->is_string())
                d.AnimationClip = engine::AnimationClips::Load(it->get<std::string>());
            Read(j, "randomStart", d.IsStartTimeRandomized, r);
            break;
        case T::LayoutGroup:
            Read(j, "layoutGroup", d.LayoutGroup, r);
            ReadEnum(j, "impact", d.LayoutGroupImpactType, r,
                     {{"SetReverseArrangement", LayoutGroupImpactType::SetReverseArrangement},
                      {"BottomPadding", LayoutGroupImpactType::BottomPadding}});
            Read(j, "reversed", d.IsLayoutGroupReversed, r);
            Read(j, "padding", d.PaddingValue, r);
            break;
        case T::State:
            Read(j, "view", d.InnerStatefulComponent, r);
            ReadRole(j, "state", RoleUtils::StateRoleType(), d.StateRole, r);
            break;
        case T::LayoutElement: {
            Read(j, "layoutElement", d.LayoutElement, r);
            using L = LayoutElementImpactType;
            ReadEnum(j, "impact", d.LayoutElementImpactType, r,
                     {{"LayoutElementPreferredWidth", L::LayoutElementPreferredWidth},
                      {"LayoutElementPreferredHeight", L::LayoutElementPreferredHeight},
                      {"LayoutElementMinWidth", L::LayoutElementMinWidth},
                      {"LayoutElementMinHeight", L::LayoutElementMinHeight},
                      {"LayoutElementFlexibleWidth", L::LayoutElementFlexibleWidth},
                      {"LayoutElementFlexibleHeight", L::LayoutElementFlexibleHeight}});
            // One key, "value", serves all six impacts. As with the animator names, the enum's
            // numeric value is the index, so the order of these addresses must follow
            // LayoutElementImpactType: the impact for minimum width has to land on the address of
            // LayoutElementMinWidth.
            float* values[] = {&d.LayoutElementPreferredWidth, &d.LayoutElementPreferredHeight,
                               &d.LayoutElementMinWidth,       &d.LayoutElementMinHeight,
                               &d.LayoutElementFlexibleWidth,  &d.LayoutElementFlexibleHeight};
            Read(j, "value", *values[static_cast<int>(d.LayoutElementImpactType)], r);
            break;
        }
        case T::Component: {
            // {"component": {"ref": path}, "componentType": "Image"}: the first component of that type there.
            std::string typeName;
            Read(j, "componentType", typeName, r);
            if (auto it = j.find("component"); it != j.end() && it->is_object()) {
                // The lookup has to wait until objects of the template can be found, by which time
                // this call has returned. The reference and the type name are therefore copied
                // into the closure, while the description and the reader are captured by reference
                // and must still exist when it runs.
                auto ref = *it;
                r.Defer([&d, ref, typeName, &r] {
                    engine::GameObject* go = r.FindObject(ref);
                    const auto* type = engine::ComponentRegistry::Find(typeName);
                    d.Component = nullptr;
                    // An unresolved object or an unregistered type name makes the loop end before
                    // its first step, so both finish in the warning below. The comparison is on
                    // the exact run-time type: a component of a class derived from the named one
                    // does not match.
                    for (int i = 0; go && type && i < go->componentCount(); ++i)
                        if (std::type_index(typeid(*go->GetComponentAt(i))) == type->type) {
                            d.Component = go->GetComponentAt(i);
                            break;
                        }
                    if (!d.Component) r.Warn(fmt::format("no {} component at {}", typeName, ref.dump()));
                });
            }
            Read(j, "enabled", d.ComponentIsEnabled, r);
            break;
        }
        case T::Graphic:
            Read(j, "graphic", d.Graphic, r);
            if (auto it = j.find("material"); it != j.end())
                d.GraphicMaterial = engine::ReadMaterialField(*it);
            break;
        case T::StyledTextInputField:
            Read(j, "inputField", d.StyledTextInputField, r);
            Read(j, "interactable", d.StyledTextInputFieldInteractable, r);
            break;
    }
}

void ReadChanges(StateReference& s, const json& j, TemplateReader& r) {
    auto it = j.find("changes");
    if (it == j.end() || !it->is_array()) return;
    // The list is sized once, before any change is read, so that addresses taken by deferred
    // references hold. An element that is not an object leaves a default description in its place,
    // which keeps positions equal to those in the template.
    s.Description.resize(it->size());
    for (size_t i = 0; i < it->size(); ++i)
        if ((*it)[i].is_object()) ReadChange(s.Description[i], (*it)[i], r);
}

// ReadEntries handles role and comment for every kind, and the lambdas add just the fields
// particular to that kind. Deferred work keeps references to the view and to elements of its
// lists, so the view must not move, nor its lists be resized, before the reader's queue has run. A
// new kind needs its own role marker here, since names are resolved per kind.
void ReadView(StatefulComponent& v, const json& j, TemplateReader& r) {
    Read(j, "localizeOnEnable", v.LocalizeOnEnable, r);
    Read(j, "applyInitialStateOnEnable", v.ApplyInitialStateOnEnable, r);
    ReadEntries(j, "buttons", RoleUtils::ButtonRoleType(), v.Buttons, r,
                [&](ButtonReference& e, const json& x) { Read(x, "button", e.Button, r); });
    ReadEntries(j, "texts", RoleUtils::TextRoleType(), v.Texts, r, [&](TextReference& e, const json& x) {
        Read(x, "key", e.Identificator, r);
        Read(x, "styled", e.IsStyledText, r);
        Read(x, "text", e.Text, r);
        Read(x, "styledText", e.StyledText, r);
        Read(x, "localize", e.Localize, r);
    });
    ReadEntries(j, "animators", RoleUtils::AnimatorRoleType(), v.Animators, r,
                [&](AnimatorReference& e, const json& x) { Read(x, "animator", e.Animator, r); });
    ReadEntries(j, "containers", RoleUtils::ContainerRoleType(), v.Containers, r,
                [&](ContainerReference& e, const json& x) { Read(x, "container", e.Container, r); });
    ReadEntries(j, "sliders", RoleUtils::SliderRoleType(), v.Sliders, r,
                [&](SliderReference& e, const json& x) { Read(x, "slider", e.Slider, r); });
    ReadEntries(j, "toggles", RoleUtils::ToggleRoleType(), v.Toggles, r,
                [&](ToggleReference& e, const json& x) { Read(x, "toggle", e.Toggle, r); });
    ReadEntries(j, "innerComponents", RoleUtils::InnerComponentRoleType(), v.InnerComponents, r,
                [&](InnerComponentReference& e, const json& x) { Read(x, "view", e.InnerComponent, r); });
    ReadEntries(j, "images", RoleUtils::ImageRoleType(), v.Images, r,
                [&](ImageReference& e, const json& x) { Read(x, "image", e.Image, r); });
    ReadEntries(j, "videoPlayers", RoleUtils::VideoPlayerRoleType(), v.VideoPlayers, r,
                [&](VideoPlayerReference& e, const json& x) { Read(x, "videoPlayer", e.VideoPlayer, r); });
    ReadEntries(j, "dropdowns", RoleUtils::DropdownRoleType(), v.Dropdowns, r,
                [&](DropdownReference& e, const json& x) {
                    // Both the styled and the plain reference are read whatever "styled" says; the
                    // flag is only stored beside them. Text inputs work the same way.
                    Read(x, "styled", e.IsStyledText, r);
                    Read(x, "styledDropdown", e.StyledDropdownField, r);
                    Read(x, "dropdown", e.DropdownField, r);
                });
    ReadEntries(j, "textInputs", RoleUtils::TextInputRoleType(), v.TextsInputs, r,
                [&](TextInputReference& e, const json& x) {
                    Read(x, "styled", e.IsStyledText, r);
                    Read(x, "styledInputField", e.StyledInputField, r);
                    Read(x, "inputField", e.InputField, r);
                });
    ReadEntries(j, "objects", RoleUtils::ObjectRoleType(), v.Objects, r,
                [&](ObjectReference& e, const json& x) { Read(x, "object", e.Object, r); });
    ReadEntries(j, "states", RoleUtils::StateRoleType(), v.States, r, [&](StateReference& s, const json& x) {
        if (auto p = x.find("parents"); p != x.end() && p->is_array()) {
            for (const auto& name : *p) {
                int32_t role = 0;
                // Parents are a plain list of names, while ReadRole expects an object and a key,
                // so each name is wrapped in a small object first. An unknown parent is logged and
                // left out, and the state keeps its other parents in the order written.
                json one{{"role", name}};
                if (ReadRole(one, "role", RoleUtils::StateRoleType(), role, r))
                    s.NodeData.ParentRoles.push_back(role);
            }
        }
        ReadChanges(s, x, r);
    });
    if (auto it = j.find("initialState"); it != j.end() && it->is_object()) {
        // The result is not checked here: an unknown role name is logged, yet the changes of the
        // initial state are still read, unlike entries of the lists, which are dropped whole.
        ReadRole(*it, "role", RoleUtils::StateRoleType(), v.InitialState().Role, r);
        ReadChanges(v.InitialState(), *it, r);
    }
    // Once every reference of the tree is resolved: the second step queues behind them all.
    r.Defer([&v, &r] { r.Defer([&v, &r] { RejectStateLoops(v, r.path()); }); });
}

const std::string& StateName(int32_t role) {
    return RoleUtils::GetName(RoleUtils::StateRoleType(), role);
}

// Walks the views that `from`'s states set states on; a change that leads back to `start`
// closes a loop and loses its target.
int DropChangesBackTo(StatefulComponent& start, StatefulComponent& from, std::string_view path,
                      std::unordered_set<const StatefulComponent*>& seen) {
    int dropped = 0;
    auto visit = [&](StateReference& state) {
        for (auto& d : state.Description) {
            if (d.Type != StateDescriptionTargetType::State) continue;
            StatefulComponent* target = d.InnerStatefulComponent.Get();
            // A change has no target when its reference did not resolve or when an earlier pass
            // has already cut it; there is nothing to follow then.
            if (!target) continue;
            // This test has to come before the one on seen. The start view is in that set from the
            // beginning, so asking the set first would pass over the very change that closes the
            // loop.
            if (target == &start) {
                if (&from == &start)
                    engine::Log::Error(
                        "Template \"{}\": state {} of view {} sets state {} of its own view; "
                        "the change is left out",
                        path, StateName(state.Role), from.name(), StateName(d.StateRole));
                else
                    engine::Log::Error(
                        "Template \"{}\": state {} of view {} sets state {} of view {}, "
                        "which leads back to view {}; the change is left out",
                        path, StateName(state.Role), from.name(), StateName(d.StateRole), start.name(),
                        from.name());
                // The target is cleared and the description stays in the list, which keeps the
                // running iteration valid and the positions of the other changes unchanged.
                d.InnerStatefulComponent = nullptr;
                ++dropped;
            } else if (seen.insert(target).second) {
                // Each other view is entered once, so the walk ends even when those views form a
                // loop among themselves. Such a loop is not cut here; it is cut when one of its
                // own views is the start. The walk goes by view, not by state: all states of a
                // reached view are followed, whichever one the change sets.
                dropped += DropChangesBackTo(start, *target, path, seen);
            }
        }
    };
    for (auto& s : from.States) visit(s);
    // The initial state is held apart from the States list, so its changes need a visit of their
    // own.
    visit(from.InitialState());
    return dropped;
}

}  // namespace

// Say A has a change on B and B has one on A. Starting at A, the walk enters B, finds the change
// that targets A, clears it and returns 1. A later call for B finds no way back and returns 0, so
// which change is lost depends on which view is checked first.
int RejectStateLoops(StatefulComponent& view, std::string_view templatePath) {
    std::unordered_set<const StatefulComponent*> seen{&view};
    return DropChangesBackTo(view, view, templatePath, seen);
}

void RegisterStatefulComponentTypes() {
    // Repeated calls return at once, so several users may each ask for registration without
    // registering the types twice.
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterUiComponentTypes();
    // A view needs a reader function because its lists depend on role names and deferred steps;
    // the container below gets by with two named fields.
    engine::ComponentRegistry::Register<StatefulComponent>("StatefulComponent").Reader(ReadView);
    engine::ComponentRegistry::Register<ContainerView>("ContainerView")
        .Field("template", &ContainerView::Template)
        .Field("root", &ContainerView::RootOverride);
}

}  // namespace tidewind
