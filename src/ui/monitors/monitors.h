#pragma once
#include <map>
#include <memory>
#include <set>
#include <typeindex>
#include <vector>

#include "core/bootstrap/scope_component.h"
#include "core/views/fresh_on_copy.h"
#include "engine/async/cancellation.h"
#include "engine/async/task.h"
#include "engine/math/math.h"
#include "engine/object/component_registry.h"
#include "engine/object/game_object.h"
#include "ui/monitors/monitor_base.h"
#include "ui/monitors/transitions.h"

namespace tidewind {
namespace engine {
class CanvasGroup;
class ContainerBuilder;
class EventSystem;
}  // namespace engine

class RaycastBlockerMonitor;

// The screen registry on the root of the screen layer: every screen once, by its
// exact class; shows them alone or on top, hides them, and holds the layer's
// input switches and visibility. A screen asked for before it is registered logs
// one line and the caller gets none: a missing screen never stops the game.
class Monitors : public engine::Component {
public:
    static constexpr int FirstSortedOrder = 1000;
    static constexpr int NoDragThreshold = 100000;

    template <class T>
    void Activate(const ITransition* transition = nullptr) {
        Activate(typeid(T), transition);
    }
    void Activate(const std::type_info& type, const ITransition* transition = nullptr);
    template <class T>
    void Additive(const ITransition* transition = nullptr, bool sorting = true) {
        Additive(typeid(T), transition, sorting);
    }
    void Additive(const std::type_info& type, const ITransition* transition = nullptr, bool sorting = true);
    template <class T>
    void Deactivate(const ITransition* transition = nullptr) {
        Deactivate(typeid(T), transition);
    }
    void Deactivate(const std::type_info& type, const ITransition* transition = nullptr);
    // Fire and forget: with a transition the screen goes when the motion ends,
    // unless it is shown again meanwhile.
    void Deactivate(MonitorBase* monitor, const ITransition* transition = nullptr);
    void DeactivateAll();

    template <class T>
    T* Get() const {
        return static_cast<T*>(Find(typeid(T)));
    }
    // Silent: for callers that may run before the screens exist.
    template <class T>
    T* TryGet() const {
        auto it = _monitorByType.find(typeid(T));
        return it == _monitorByType.end() ? nullptr : static_cast<T*>(it->second.Get());
    }
    template <class T>
    bool IsActive() const {
        return IsActive(typeid(T));
    }
    bool IsActive(const std::type_info& type) const;
    int GetActiveMonitorCount() const;
    const std::vector<MonitorBase*>& ActiveMonitors() const { return _activeMonitors; }

    void Register(MonitorBase* monitor);

    void DisableDragging(const void* owner = nullptr);
    void RestoreDragging(const void* owner = nullptr);
    void DisableRaycaster(const void* owner = nullptr);
    void RestoreRaycaster(const void* owner = nullptr);
    bool IsRaycasterActive() const;
    void SetClickableArea(engine::Rect clickableArea);

    void ApplyActivateMonitorTransition(IMonitor& monitor, const ITransition* transition = nullptr);

    void SetAlphaVisibility(bool visibility);
    void ToggleAlphaVisibility() { SetAlphaVisibility(!_isAlphaVisible); }
    bool IsAlphaVisible() const { return _isAlphaVisible; }
    int HighestSortingOrder() const { return _highestSortingOrder; }
    size_t DraggingOwnerCount() const { return _draggingOwners.size(); }

protected:
    void Awake() override;

private:
    MonitorBase* Find(const std::type_info& type) const;
    void Show(MonitorBase& monitor, const ITransition* transition);
    void HideNow(MonitorBase& monitor);
    engine::Task<> DeactivateAfter(engine::Handle<MonitorBase> monitor,
                                   std::shared_ptr<const ITransition> transition);
    engine::CancellationToken Restart(const IMonitor& monitor);
    RaycastBlockerMonitor* Blocker() const;

    std::map<std::type_index, engine::Handle<MonitorBase>> _monitorByType;
    mutable FreshOnCopy<std::set<std::type_index>> _reportedMissing;
    FreshOnCopy<std::map<const IMonitor*, std::unique_ptr<engine::CancellationTokenSource>>>
        _transitionCancellationByMonitor;
    std::map<const MonitorBase*, int> _sortingOrderByMonitor;
    std::vector<MonitorBase*> _activeMonitors;
    std::set<const void*> _draggingOwners;
    engine::Handle<engine::CanvasGroup> _canvasGroup;
    engine::Handle<engine::EventSystem> _eventSystem;
    int _dragThreshold = 10;
    int _highestSortingOrder = FirstSortedOrder;
    bool _isAlphaVisible = true;
};

// The input blocker: shown exactly while an owner holds it; taps pass only
// through its clickable area. It switches its own object and never enters the
// registry's active list.
class RaycastBlockerMonitor : public MonitorBase {
public:
    void Block(const void* owner = nullptr);
    void Unblock(const void* owner = nullptr);
    void SetClickableArea(engine::Rect clickableArea);
    size_t OwnerCount() const { return _owners.size(); }

protected:
    void Awake() override;

private:
    std::set<const void*> _owners;
};

// The screens' scope on the registry's object: one instance of every screen
// template of `MonitorContainer.Collection`, registered as itself and its interfaces.
class MonitorScope : public ScopeComponent {
public:
    engine::Handle<Monitors> monitors;
    void Build(engine::LifetimeScope& root);
    // The screens it created, in template order.
    const std::vector<MonitorBase*>& Created() const { return _created; }
    // Screen templates created after the collection's: the developer tools' screens, which no
    // data asset lists because a build without them has no such screen type.
    static void AddExtraTemplate(std::string path);
    static void ClearExtraTemplates();

private:
    std::vector<MonitorBase*> _created;
};

// How the screens' scope registers a screen of a class: as itself and every interface.
using MonitorRegistrar = void (*)(engine::ContainerBuilder& builder, MonitorBase& monitor);
void AddMonitorRegistrar(std::type_index type, MonitorRegistrar registrar);

// A screen class known to templates and to the screens' scope, with the base fields.
template <class T>
engine::ComponentRegistration<T> RegisterMonitorType(std::string name);

// Declares the registry's and the screen bases' types to the template registry.
void RegisterMonitorComponents();

}  // namespace tidewind

#include "ui/monitors/monitor_types.h"
