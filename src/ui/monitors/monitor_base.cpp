/*
 * Runs a screen's life: dependencies arrive through Inject, Initialize calls Setup, and Setup
 * configures the canvas and collects the containers, elements and variant found on the object.
 * From then on Tick renders those parts while the object is active, and enabling or disabling the
 * object passes activation on to them. A sub-screen can be loaded into the screen later; a
 * generation counter decides whether a finished load is still wanted. Inject has to come before
 * Setup, which uses the camera and the resolver.
 */
#include "ui/monitors/monitor_base.h"

#include <stdexcept>

#include "engine/di/object_resolver.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/ui/rect_transform.h"
#include "services/assets/asset_module.h"
#include "ui/monitors/monitors.h"
#include "ui/monitors/transitions.h"

namespace tidewind {
namespace {

// Every part of the kind below the root, inactive ones included, in tree order;
// each is injected and set up in that order.
template <class Part>
void SetUpParts(engine::GameObject* root, engine::IObjectResolver* resolver, std::vector<Part*>& out) {
    out = root->GetComponentsInChildren<Part>(true);
    for (auto* part : out) {
        // Injection goes first so that the part's Setup can already use its dependencies.
        if (resolver) resolver->TryInject(*part);
        part->Setup();
    }
}

// Counts up from 1 and is shared by all screens, so 0 stays free to mean that no load is held.
uint64_t NextLoadId() {
    static uint64_t id = 0;
    return ++id;
}

}  // namespace

engine::IObjectResolver* MonitorResolver(Monitors* monitors, engine::IObjectResolver* fallback) {
    // A scope whose container is not built yet counts as no scope, and the fallback is used.
    if (monitors)
        if (auto* scope = monitors->GetComponent<MonitorScope>(); scope && scope->Container())
            return scope->Container();
    return fallback;
}

engine::RectTransform* MonitorBase::UiRect() const {
    return dynamic_cast<engine::RectTransform*>(transform());
}

void MonitorBase::Inject(engine::IObjectResolver& resolver) {
    // What the resolver does not know stays null, so later code tests these before use. The
    // registry and camera are plain pointers that own nothing; the asset module is held by shared
    // pointer.
    _resolver = &resolver;
    _monitors = resolver.TryResolve<Monitors>().get();
    _camera = resolver.TryResolve<engine::Camera>().get();
    _assetModule = resolver.TryResolve<AssetModule>();
}

engine::IObjectResolver* MonitorBase::ScreensResolver() const {
    return MonitorResolver(_monitors, _resolver);
}

// Final, so subclasses put their work in Setup, where a std::exception is logged with the object's
// name and goes no further.
void MonitorBase::Initialize() {
    // One broken screen must not stop the others, nor start-up.
    try {
        Setup();
    } catch (const std::exception& e) {
        engine::Log::Error("[Monitors] {} failed to set up: {}", gameObject()->name(), e.what());
    }
}

void MonitorBase::Tick() {
    if (gameObject()->activeInHierarchy()) Render();
}

void MonitorBase::Setup() {
    _canvas = GetComponent<engine::Canvas>();
    if (auto* canvas = _canvas.Get()) {
        canvas->worldCamera = _camera;
        canvas->planeDistance = 1;
        canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    }
    _scaler = GetComponent<engine::CanvasScaler>();
    // Set before the parts are set up, so if one of them throws, the screen still forwards showing
    // and hiding from then on.
    _setup = true;
    auto* resolver = ScreensResolver();
    SetUpParts(gameObject(), resolver, _containers);
    SetUpParts(gameObject(), resolver, _elements);
    _variant = GetComponent<MonitorVariantBase>();
    if (auto* variant = _variant.Get()) {
        if (resolver) resolver->TryInject(*variant);
        variant->Setup();
    }
}

void MonitorBase::Render() {
    if (auto* v = _variant.Get()) v->Render();
    if (auto* s = _subMonitor.Get()) s->Render();
    for (auto* c : _containers) c->Render();
    for (auto* e : _elements) e->Render();
}

void MonitorBase::OnActivated() {
    if (auto* v = _variant.Get()) v->OnActivated();
    if (auto* s = _subMonitor.Get()) s->OnActivated();
    for (auto* e : _elements) e->OnActivated();
}

void MonitorBase::OnDeactivated() {
    if (auto* v = _variant.Get()) v->OnDeactivated();
    if (auto* s = _subMonitor.Get()) s->OnDeactivated();
    for (auto* e : _elements) e->OnDeactivated();
}

void MonitorBase::OnShown() {
    // The object can be enabled before Setup has run, when no parts are collected yet; nothing is
    // forwarded then.
    if (_setup) OnActivated();
}

void MonitorBase::OnHidden() {
    if (_setup) OnDeactivated();
}

// Has no effect before Setup, which fetches the canvas and also sets its own starting mode.
void MonitorBase::SetRenderMode(engine::RenderMode mode) {
    if (auto* canvas = _canvas.Get()) canvas->renderMode = mode;
}

void MonitorBase::SetScaleMode(engine::ScaleMode mode) {
    if (auto* scaler = _scaler.Get()) scaler->uiScaleMode = mode;
}

engine::Vector3 MonitorBase::WorldToCanvasSpace(engine::Vector3 world) const {
    auto* canvas = _canvas.Get();
    return canvas ? engine::CanvasSpace::WorldToCanvas(*canvas, _camera, world) : engine::Vector3{};
}

// Without a canvas the converted point is the zero vector, so the transform is moved to the
// origin.
void MonitorBase::WorldToCanvasSpace(engine::Transform* t, engine::Vector3 world) const {
    if (!t) return;
    t->SetLocalRotation(engine::Quaternion::identity());
    t->SetPosition(WorldToCanvasSpace(world));
}

engine::Vector3 MonitorBase::ScreenToCanvasSpace(engine::Vector3 screen) const {
    auto* canvas = _canvas.Get();
    return canvas ? engine::CanvasSpace::ScreenToCanvas(*canvas, _camera, screen) : engine::Vector3{};
}

void MonitorBase::ScreenToCanvasSpace(engine::Transform* t, engine::Vector3 screen) const {
    if (!t) return;
    t->SetLocalRotation(engine::Quaternion::identity());
    t->SetPosition(ScreenToCanvasSpace(screen));
}

engine::Task<StatefulComponent*> MonitorBase::AddSubMonitor(std::string templatePath) {
    RemoveSubMonitor();
    // Removal raises the counter too, so each call moves it by two. If the first call holds 2 and
    // a second one starts during its load, the counter reads 4 and the first returns null without
    // creating anything.
    uint64_t generation = ++_subMonitorGeneration;
    engine::Handle<MonitorBase> self(this);

    engine::TaskCompletionSource<> done;
    _subMonitorHandle = NextLoadId();
    // The asset module gets a task that ends with this load, whether it succeeds or fails.
    if (_assetModule) _assetModule->AddAssetHandle({_subMonitorHandle, done.GetTask()});
    engine::GameObject* loaded = nullptr;
    try {
        auto load = engine::Resources::LoadTemplateAsync(templatePath);
        loaded = co_await load;
    } catch (...) {
        done.TrySetException(std::current_exception());
        throw;
    }
    done.TrySetResult();
    // This test must come before the next one, which reads a member of the screen; the screen may
    // have been destroyed during the await.
    if (!self.Get()) co_return nullptr;
    // A later call or a removal took over while this one loaded.
    if (generation != _subMonitorGeneration) co_return nullptr;
    if (!loaded) {
        _subMonitorHandle = 0;
        throw std::runtime_error("sub-screen template \"" + templatePath + "\" could not be loaded");
    }
    auto* instance = engine::Instantiate(loaded, transform());
    auto* sub = instance->GetComponent<SubMonitorBase>();
    if (!sub) {
        engine::Object::Destroy(instance);
        _subMonitorHandle = 0;
        throw std::runtime_error("sub-screen template \"" + templatePath + "\" has no sub-screen");
    }
    _subMonitor = sub;
    // Same order as for built-in parts: inject, then Setup, and the transition last, on a finished
    // sub-screen.
    if (auto* resolver = ScreensResolver()) resolver->TryInject(*sub);
    sub->Setup();
    if (_monitors) _monitors->ApplyActivateMonitorTransition(*sub, &NoTransition::Instance);
    co_return instance->GetComponent<StatefulComponent>();
}

void MonitorBase::RemoveSubMonitor() {
    // A load still in flight is dropped when it lands.
    ++_subMonitorGeneration;
    auto* sub = _subMonitor.Get();
    if (!sub) return;
    _subMonitorHandle = 0;
    engine::Object::Destroy(sub->gameObject());
    // Reset here so that SubMonitor() gives null at once, whenever the engine carries out the
    // destruction.
    _subMonitor.Reset();
}

void SubMonitorBase::Inject(engine::IObjectResolver& resolver) {
    _resolver = &resolver;
    _monitors = resolver.TryResolve<Monitors>().get();
}

// Collects the elements but does not drive them: the base Render and activation methods are empty,
// so a subclass that wants its elements rendered has to call them.
void SubMonitorBase::Setup() {
    SetUpParts(gameObject(), MonitorResolver(_monitors, _resolver), _elements);
}

void MonitorVariantBase::Inject(engine::IObjectResolver& resolver) {
    _monitors = resolver.TryResolve<Monitors>().get();
}

}  // namespace tidewind
