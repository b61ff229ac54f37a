#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/di/container_builder.h"
#include "engine/di/entry_points.h"
#include "engine/math/math.h"
#include "engine/object/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "ui/monitors/monitor.h"
#include "ui/stateful/stateful_view.h"

namespace tidewind {
namespace engine {
class Camera;
class IObjectResolver;
class RectTransform;
}  // namespace engine

class AssetModule;
class Monitors;
class MonitorVariantBase;
class ContainerBase;
class ElementBase;
class SubMonitorBase;

// Where the parts of a screen get their dependencies: the screens' scope when there
// is one, else the resolver that injected the screen.
engine::IObjectResolver* MonitorResolver(Monitors* monitors, engine::IObjectResolver* fallback);

// A screen: one instance for the whole run, set up once by the screens' container,
// ticked every frame, shown and hidden by switching its object.
class MonitorBase : public StatefulView,
                    public IMonitor,
                    public engine::IInitializable,
                    public engine::ITickable,
                    public engine::IInjectable {
public:
    using Interfaces = engine::TypeList<IMonitor, engine::IInitializable, engine::ITickable>;

    bool AlwaysActivated() const { return _alwaysActivated; }
    engine::Canvas* GetCanvas() const { return _canvas.Get(); }
    engine::CanvasScaler* GetScaler() const { return _scaler.Get(); }
    bool IsSetup() const { return _setup; }
    engine::RectTransform* UiRect() const;

    void Inject(engine::IObjectResolver& resolver) override;
    void Initialize() final;
    void Tick() override;

    void Setup() override;
    void Render() override;
    void OnActivated() override;
    void OnDeactivated() override;

    void SetRenderMode(engine::RenderMode mode);
    void SetScaleMode(engine::ScaleMode mode);
    engine::Vector3 WorldToCanvasSpace(engine::Vector3 world) const;
    void WorldToCanvasSpace(engine::Transform* t, engine::Vector3 world) const;
    engine::Vector3 ScreenToCanvasSpace(engine::Vector3 screen) const;
    void ScreenToCanvasSpace(engine::Transform* t, engine::Vector3 screen) const;

    // Loads a sub-screen template by resource path into this screen and shows it;
    // the one loaded before goes first. Fails with the load's error.
    engine::Task<StatefulComponent*> AddSubMonitor(std::string templatePath);
    void RemoveSubMonitor();
    SubMonitorBase* SubMonitor() const { return _subMonitor.Get(); }

    const std::vector<ContainerBase*>& Containers() const { return _containers; }
    const std::vector<ElementBase*>& Elements() const { return _elements; }
    MonitorVariantBase* Variant() const { return _variant.Get(); }

    bool _alwaysActivated = false;

protected:
    void OnEnable() override { OnShown(); }
    void OnDisable() override { OnHidden(); }
    virtual void OnShown();
    virtual void OnHidden();
    engine::IObjectResolver* ScreensResolver() const;

    Monitors* _monitors = nullptr;
    engine::Camera* _camera = nullptr;
    std::shared_ptr<AssetModule> _assetModule;
    engine::IObjectResolver* _resolver = nullptr;

private:
    engine::Handle<engine::Canvas> _canvas;
    engine::Handle<engine::CanvasScaler> _scaler;
    bool _setup = false;
    engine::Handle<MonitorVariantBase> _variant;
    std::vector<ContainerBase*> _containers;
    std::vector<ElementBase*> _elements;
    engine::Handle<SubMonitorBase> _subMonitor;
    // The sub-screen load: 0 when none is held.
    uint64_t _subMonitorHandle = 0;
    uint64_t _subMonitorGeneration = 0;
};

// A page of the home pager.
class PageMonitorBase : public MonitorBase {
public:
    // Called by the pager when it moves.
    virtual void OnTransition() {}
};

// A group of views inside a screen: rendered with it, never told of showing.
class ContainerBase : public StatefulView, public IMonitor {
public:
    void Setup() override {}
    void Render() override {}
    void OnActivated() override {}
    void OnDeactivated() override {}
};

// A self-contained element of a screen or sub-screen.
class ElementBase : public StatefulView, public IMonitor {
public:
    void Setup() override {}
    void Render() override {}
    void OnActivated() override {}
    void OnDeactivated() override {}
};

// A screen part loaded at run time into a host screen.
class SubMonitorBase : public StatefulView, public IMonitor, public engine::IInjectable {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override;
    void Render() override {}
    void OnActivated() override {}
    void OnDeactivated() override {}
    const std::vector<ElementBase*>& Elements() const { return _elements; }

protected:
    Monitors* _monitors = nullptr;
    engine::IObjectResolver* _resolver = nullptr;
    std::vector<ElementBase*> _elements;
};

// An alternative layout on a screen's own object.
class MonitorVariantBase : public StatefulView, public IMonitor, public engine::IInjectable {
public:
    void Inject(engine::IObjectResolver& resolver) override;
    void Setup() override {}
    void Render() override {}
    void OnActivated() override {}
    void OnDeactivated() override {}

protected:
    Monitors* _monitors = nullptr;
};

}  // namespace tidewind
