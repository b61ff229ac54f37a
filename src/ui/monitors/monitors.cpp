/*
 * Keeps the registry of screens and creates them. MonitorScope::Build instantiates the templates,
 * registers each known screen in a child container through its type's registrar and hands it to
 * Monitors, which indexes it by type. Showing and hiding then go through that index, the list of
 * active screens and one cancellation source per screen, so a new transition stops the one before
 * it. Dragging and raycasts are switched off per owner and come back when the last owner lets go.
 */
#include "ui/monitors/monitors.h"

#include <algorithm>
#include <unordered_map>

#include "core/data_containers/core_data_assets.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/di/type_name.h"
#include "engine/log/log.h"
#include "engine/object/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "ui/widgets/ui_elements.h"

namespace tidewind {
namespace {

// Built on first use, so a registration made during static initialization finds the map ready,
// whatever the order of source files.
std::unordered_map<std::type_index, MonitorRegistrar>& Registrars() {
    static std::unordered_map<std::type_index, MonitorRegistrar> registrars;
    return registrars;
}

}  // namespace

void AddMonitorRegistrar(std::type_index type, MonitorRegistrar registrar) {
    Registrars()[type] = registrar;
}

void Monitors::Awake() {
    _canvasGroup = GetComponent<engine::CanvasGroup>();
    _eventSystem = engine::EventSystem::current();
    // Remembered as the value RestoreDragging puts back.
    if (auto* events = _eventSystem.Get()) _dragThreshold = events->pixelDragThreshold;
}

// A screen that has been destroyed counts as missing too, because its handle then gives null.
MonitorBase* Monitors::Find(const std::type_info& type) const {
    auto it = _monitorByType.find(type);
    auto* monitor = it == _monitorByType.end() ? nullptr : it->second.Get();
    // Once per type: a caller that polls every frame must not flood the log.
    if (!monitor && _reportedMissing->insert(type).second)
        engine::Log::Error("[Monitors] No screen {} is registered", engine::Demangle(type));
    return monitor;
}

void Monitors::Register(MonitorBase* monitor) {
    if (!monitor) return;
    // An AlwaysActivated screen stays on, since Deactivate returns early for it.
    Deactivate(monitor);
    // Keyed by the object's real class, so a second screen of the same class replaces the first.
    _monitorByType[typeid(*monitor)] = monitor;
    auto* canvas = monitor->GetComponent<engine::Canvas>();
    // The original order is kept because Additive may overwrite the one on the canvas; without a
    // canvas it is 0.
    _sortingOrderByMonitor[monitor] = canvas ? canvas->sortingOrder : 0;
}

// Cancels the screen's running transition and starts a fresh token. Showing and hiding share the
// entry, so showing a screen calls off a hide that is still playing. On first use the entry is
// empty and there is nothing to cancel.
engine::CancellationToken Monitors::Restart(const IMonitor& monitor) {
    auto& source = (*_transitionCancellationByMonitor)[&monitor];
    if (source) source->Cancel();
    source = std::make_unique<engine::CancellationTokenSource>();
    return source->Token();
}

void Monitors::Show(MonitorBase& monitor, const ITransition* transition) {
    monitor.gameObject()->SetActive(true);
    // Showing a screen that is already active must not list it twice; it keeps its place and just
    // gets the transition again.
    if (std::find(_activeMonitors.begin(), _activeMonitors.end(), &monitor) == _activeMonitors.end())
        _activeMonitors.push_back(&monitor);
    ApplyActivateMonitorTransition(monitor, transition);
}

void Monitors::Activate(const std::type_info& type, const ITransition* transition) {
    auto* monitor = Find(type);
    // Checked before DeactivateAll, so asking for an unknown screen leaves the current ones up.
    if (!monitor) return;
    DeactivateAll();
    Show(*monitor, transition);
    if (auto* canvas = monitor->GetComponent<engine::Canvas>())
        canvas->sortingOrder = _sortingOrderByMonitor[monitor];
}

void Monitors::Additive(const std::type_info& type, const ITransition* transition, bool sorting) {
    auto* monitor = Find(type);
    if (!monitor) return;
    Show(*monitor, transition);
    auto* canvas = monitor->GetComponent<engine::Canvas>();
    if (!canvas) return;
    // With the counter at 100, two sorted calls give 100 and then 101, so the later screen lies on
    // top. Without sorting the screen returns to its registered order.
    canvas->sortingOrder = sorting ? _highestSortingOrder++ : _sortingOrderByMonitor[monitor];
}

void Monitors::DeactivateAll() {
    // Deactivate can erase from the active list, so the loop walks a copy. It goes backwards: A,
    // B, C are hidden as C, B, A. AlwaysActivated screens stay.
    auto shown = _activeMonitors;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) Deactivate(*it);
}

void Monitors::Deactivate(const std::type_info& type, const ITransition* transition) {
    if (auto* monitor = Find(type)) Deactivate(monitor, transition);
}

void Monitors::HideNow(MonitorBase& monitor) {
    monitor.gameObject()->SetActive(false);
    std::erase(_activeMonitors, &monitor);
}

void Monitors::Deactivate(MonitorBase* monitor, const ITransition* transition) {
    if (!monitor || monitor->AlwaysActivated()) return;
    if (!transition) {
        HideNow(*monitor);
        return;
    }
    // The hide goes on after this call returns, so it takes a clone and does not depend on the
    // caller's transition living that long.
    DeactivateAfter(monitor, transition->Clone()).Forget();
}

engine::Task<> Monitors::DeactivateAfter(engine::Handle<MonitorBase> monitor,
                                         std::shared_ptr<const ITransition> transition) {
    engine::Handle<Monitors> self(this);
    // A second hide with a transition cancels this one and takes over. Until HideNow runs, the
    // screen is still in the active list and IsActive reports true.
    auto token = Restart(*monitor.Get());
    auto apply = transition->Apply(*monitor.Get(), token);
    co_await apply;
    // Shown again meanwhile: it stays.
    if (token.IsCancellationRequested() || !self.Get() || !monitor.Get()) co_return;
    HideNow(*monitor.Get());
}

bool Monitors::IsActive(const std::type_info& type) const {
    // Goes through Find, so asking about an unregistered type logs an error the first time.
    auto* monitor = Find(type);
    return monitor &&
           std::find(_activeMonitors.begin(), _activeMonitors.end(), monitor) != _activeMonitors.end();
}

int Monitors::GetActiveMonitorCount() const {
    return static_cast<int>(std::count_if(_activeMonitors.begin(), _activeMonitors.end(),
                                          [](MonitorBase* m) { return !m->AlwaysActivated(); }));
}

// Without a given transition the screen fades in over 0.2 s, but not while the layer's alpha is
// switched off, since the fade is given that same canvas group. The popup motion runs in either
// case, under the same token.
void Monitors::ApplyActivateMonitorTransition(IMonitor& monitor, const ITransition* transition) {
    auto token = Restart(monitor);
    if (transition) {
        transition->Apply(monitor, token).Forget();
    } else if (_isAlphaVisible) {
        FadeTransition(_canvasGroup.Get(), 0.2f).Apply(monitor, token).Forget();
    }
    PopupTransition(0.25f).Apply(monitor, token).Forget();
}

void Monitors::DisableDragging(const void* owner) {
    // If A and B both disable dragging, A's restore changes nothing and B's brings the threshold
    // back. An owner who disables twice needs one restore. A null owner is not recorded and so
    // does not hold dragging off.
    if (owner) _draggingOwners.insert(owner);
    if (auto* events = _eventSystem.Get()) events->pixelDragThreshold = NoDragThreshold;
}

void Monitors::RestoreDragging(const void* owner) {
    if (owner) _draggingOwners.erase(owner);
    if (!_draggingOwners.empty()) return;
    if (auto* events = _eventSystem.Get()) events->pixelDragThreshold = _dragThreshold;
}

RaycastBlockerMonitor* Monitors::Blocker() const {
    auto it = _monitorByType.find(typeid(RaycastBlockerMonitor));
    auto* blocker =
        it == _monitorByType.end() ? nullptr : static_cast<RaycastBlockerMonitor*>(it->second.Get());
    if (!blocker) engine::Log::Error("[Monitors] No screen RaycastBlockerMonitor is registered");
    return blocker;
}

void Monitors::DisableRaycaster(const void* owner) {
    if (auto* events = _eventSystem.Get())
        if (auto* module = events->currentInputModule()) module->DeactivateModule();
    if (auto* blocker = Blocker()) blocker->Block(owner);
}

// The input module comes back on with the first restore, while the blocker stays up until its last
// owner is gone.
void Monitors::RestoreRaycaster(const void* owner) {
    if (auto* events = _eventSystem.Get())
        if (auto* module = events->currentInputModule()) module->ActivateModule();
    if (auto* blocker = Blocker()) blocker->Unblock(owner);
}

bool Monitors::IsRaycasterActive() const {
    auto it = _monitorByType.find(typeid(RaycastBlockerMonitor));
    auto* blocker = it == _monitorByType.end() ? nullptr : it->second.Get();
    return !blocker ||
           std::find(_activeMonitors.begin(), _activeMonitors.end(), blocker) == _activeMonitors.end();
}

void Monitors::SetClickableArea(engine::Rect clickableArea) {
    if (auto* blocker = Blocker()) blocker->SetClickableArea(clickableArea);
    // The blocker gates the screens now; with the input module off nothing would reach the area.
    if (auto* events = _eventSystem.Get())
        if (auto* module = events->currentInputModule()) module->ActivateModule();
}

void Monitors::SetAlphaVisibility(bool visibility) {
    // Also decides whether later screens get the default fade. The screens' objects stay active;
    // just the group's alpha changes.
    _isAlphaVisible = visibility;
    if (auto* group = _canvasGroup.Get()) group->alpha = visibility ? 1.0f : 0.0f;
}

void RaycastBlockerMonitor::Awake() {
    // starts hidden
    Unblock();
}

void RaycastBlockerMonitor::Block(const void* owner) {
    // Recorded before the object is switched on: should that run Awake, its Unblock finds an owner
    // and leaves the blocker up.
    if (owner) _owners.insert(owner);
    gameObject()->SetActive(true);
}

void RaycastBlockerMonitor::Unblock(const void* owner) {
    if (owner) _owners.erase(owner);
    if (!_owners.empty()) return;
    // Reset with the last owner, so an area set for one block does not carry over to the next. The
    // search includes inactive children.
    if (auto* image = GetComponentInChildren<RaycastBlockerImage>(true)) image->ResetClickableArea();
    gameObject()->SetActive(false);
}

void RaycastBlockerMonitor::SetClickableArea(engine::Rect clickableArea) {
    if (auto* image = GetComponentInChildren<RaycastBlockerImage>(true))
        image->SetClickableArea(clickableArea);
}

namespace {
std::vector<std::string>& ExtraTemplates() {
    static std::vector<std::string> paths;
    return paths;
}
}  // namespace

// Paths are read when Build runs, so they must be added before it; a repeated path is kept once.
void MonitorScope::AddExtraTemplate(std::string path) {
    auto& paths = ExtraTemplates();
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
}

void MonitorScope::ClearExtraTemplates() {
    ExtraTemplates().clear();
}

void MonitorScope::Build(engine::LifetimeScope& root) {
    _created.clear();
    auto* registry = monitors.Get();
    // Falls back to a Monitors on the same object when the field is not set.
    if (!registry) registry = GetComponent<Monitors>();
    auto container = root.TryResolve<MonitorContainer>();
    if (!container) engine::Log::Error("[Monitors] No MonitorContainer: the screen layer is empty");
    _container = root.CreateChild([&](engine::ContainerBuilder& builder) {
        if (registry) builder.RegisterComponent(registry).AsSelf();
        std::vector<engine::GameObject*> templates;
        // Screens are created in this order: the container's collection, then the extra templates.
        // Without a container the extra ones are still created.
        if (container) templates.assign(container->Collection.begin(), container->Collection.end());
        for (auto& path : ExtraTemplates()) {
            auto* extra = engine::Resources::LoadTemplate(path);
            if (!extra) engine::Log::Error("[Monitors] No screen template {}", path);
            templates.push_back(extra);
        }
        for (auto* screenTemplate : templates) {
            // A template that did not load has been reported by its loader.
            if (!screenTemplate) continue;
            auto* instance = engine::Instantiate(screenTemplate, transform());
            auto* monitor = instance->GetComponent<MonitorBase>();
            // An instance without a MonitorBase and a class without a registrar both end at end(),
            // so one test covers them. The null check also keeps typeid from throwing on a null
            // pointer.
            auto registrar = monitor ? Registrars().find(typeid(*monitor)) : Registrars().end();
            if (registrar == Registrars().end()) {
                engine::Log::Error("[Monitors] Template {} holds no known screen; left out",
                                   screenTemplate->name());
                engine::Object::Destroy(instance);
                continue;
            }
            registrar->second(builder, *monitor);
            if (registry) registry->Register(monitor);
            _created.push_back(monitor);
        }
    });
}

void RegisterMonitorComponents() {
    // The name doubles as the mark that registration is done, so a repeated call does nothing.
    if (engine::ComponentRegistry::Find("Monitors")) return;
    engine::ComponentRegistry::Register<Monitors>("Monitors");
    engine::ComponentRegistry::Register<MonitorScope>("MonitorScope")
        .Field("monitors", &MonitorScope::monitors);
    // Registered as a screen type, because Build leaves out a template whose class has no
    // registrar.
    RegisterMonitorType<RaycastBlockerMonitor>("RaycastBlockerMonitor");
}

}  // namespace tidewind
