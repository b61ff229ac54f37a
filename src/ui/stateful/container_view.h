#pragma once
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/object/component.h"
#include "engine/object/game_object.h"
#include "engine/ui/ui_event.h"
#include "ui/stateful/references.h"

namespace tidewind::engine {
class RectTransform;
}

namespace tidewind {

class StatefulComponent;

// The list part of a view: copies one item template and keeps every copy for reuse.
// Clearing only switches items off; the next item asked for is the first switched-off one,
// so a refilled list shows its rows in the same objects as before.
class ContainerView : public engine::Component {
public:
    Ref<engine::GameObject> Template;  // a loaded template, not an object of the scene
    Ref<engine::Transform> RootOverride;
    std::vector<Ref<engine::GameObject>> Instances;
    // Raised by the view editor's commands below.
    engine::UiEvent<> OnAddTestItem, OnClearTestItems;

    engine::Transform* Root() const;
    engine::RectTransform* UiRect() const;

    engine::GameObject* AddInstance();
    // Null, as AddInstance() is, when there is no item to add.
    template <class T>
    T* AddInstance() {
        auto* item = AddInstance();
        return item ? item->GetComponent<T>() : nullptr;
    }
    // The view on a new or reused item's root, localized with its inner views.
    StatefulComponent* AddStatefulComponent();

    template <class T>
    void FillWithItems(const std::vector<T>& items,
                       const std::function<void(StatefulComponent*, const T&)>& callback,
                       bool keepItems = false) {
        if (!keepItems) Clear();
        for (const auto& item : items)
            if (auto* view = AddItemView()) callback(view, item);
    }

    // The items given one by one.
    template <class T, class... More>
    void FillWithItems(
        const std::function<void(StatefulComponent*, const std::type_identity_t<T>&)>& callback,
        bool keepItems, const T& first, const More&... more) {
        FillWithItems<T>(std::vector<T>{first, static_cast<T>(more)...}, callback, keepItems);
    }

    void Clear();
    void Remove(engine::GameObject* item, bool withDestroy = true);
    void Restore(engine::GameObject* item);

    // View-editor commands; nothing in the game calls them. ClearTransform destroys every item.
    engine::GameObject* AddTestItem();
    void ClearTransform();

    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    // An item with its view, adding one to the item's root when the template has none.
    StatefulComponent* AddItemView();
};

}  // namespace tidewind
