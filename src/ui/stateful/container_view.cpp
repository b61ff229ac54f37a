/*
 * Keeps a list of item copies and hands them out as rows. Adding takes the first switched-off
 * item, or copies the template when none is free, and then resets its place under the root;
 * clearing switches items off so that the next fill finds them. The active flag is the only mark
 * of a free item, so code that switches a listed row off itself also gives it up for reuse.
 */
#include "ui/stateful/container_view.h"

#include "engine/log/log.h"
#include "engine/ui/rect_transform.h"
#include "ui/stateful/stateful_component.h"
#include "ui/stateful/stateful_ui_manager.h"

namespace tidewind {
namespace {
void LocalizeWithInner(StatefulComponent* view) {
    if (!view) return;
    view->Localize();
    for (auto& inner : view->InnerComponents)
        if (auto* v = inner.InnerComponent.Get()) v->Localize();
}
}  // namespace

engine::Transform* ContainerView::Root() const {
    auto* r = RootOverride.Get();
    return r ? r : transform();
}

engine::RectTransform* ContainerView::UiRect() const {
    return dynamic_cast<engine::RectTransform*>(transform());
}

engine::GameObject* ContainerView::AddInstance() {
    engine::GameObject* item = nullptr;
    // After three rows are cleared, two adds take the first and second again and leave the third
    // off.
    for (auto& i : Instances)
        if (auto* go = i.Get(); go && !go->activeSelf()) {
            item = go;
            break;
        }
    if (!item) {
        if (!Template) {
            engine::Log::Error("Container " + name() + " has no item template");
            return nullptr;
        }
        item = StatefulUiManager::Instance().InstantiateTemplate(Template.Get());
        if (!item) return nullptr;
        Instances.emplace_back(item);
    }
    item->SetActive(true);
    auto* t = item->transform();
    t->SetParent(Root(), true);
    // Read and reset after parenting, since these values are relative to the new parent; x and y
    // stay as they are.
    engine::Vector3 p = t->localPosition();
    t->SetLocalPosition({p.x, p.y, 0});
    t->SetLocalScale(engine::Vector3::one());
    t->SetLocalRotation(engine::Quaternion::identity());
    return item;
}

StatefulComponent* ContainerView::AddStatefulComponent() {
    auto* item = AddInstance();
    auto* view = item ? item->GetComponent<StatefulComponent>() : nullptr;
    LocalizeWithInner(view);
    return view;
}

StatefulComponent* ContainerView::AddItemView() {
    auto* item = AddInstance();
    if (!item) return nullptr;
    auto* view = item->GetComponent<StatefulComponent>();
    if (!view) view = item->AddComponent<StatefulComponent>();
    LocalizeWithInner(view);
    return view;
}

void ContainerView::Clear() {
    // Runs backwards so that erasing a dead entry does not shift those still to be visited.
    for (size_t i = Instances.size(); i-- > 0;) {
        if (auto* go = Instances[i].Get())
            go->SetActive(false);
        else
            Instances.erase(Instances.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ContainerView::Remove(engine::GameObject* item, bool withDestroy) {
    if (!item) return;
    // Only the list entry goes; the object itself is switched off, not destroyed. AddInstance can
    // then no longer reuse it until Restore appends it again.
    if (withDestroy)
        for (auto it = Instances.begin(); it != Instances.end(); ++it)
            if (it->Get() == item) {
                Instances.erase(it);
                break;
            }
    item->SetActive(false);
}

void ContainerView::Restore(engine::GameObject* item) {
    if (!item) return;
    Instances.emplace_back(item);
    item->SetActive(true);
}

engine::GameObject* ContainerView::AddTestItem() {
    auto* item = AddInstance();
    OnAddTestItem.Invoke();
    return item;
}

void ContainerView::ClearTransform() {
    auto items = std::move(Instances);
    Instances.clear();
    for (auto& i : items)
        if (auto* go = i.Get()) engine::Object::DestroyImmediate(go);
    OnClearTestItems.Invoke();
}

// Template is left out because it is a loaded template, not an object of the scene.
void ContainerView::RemapReferences(const engine::ObjectRemap& remap) {
    remap.Remap(RootOverride);
    for (auto& i : Instances) remap.Remap(i);
}

}  // namespace tidewind
