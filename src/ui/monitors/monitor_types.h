/*
 * Registers a screen class twice over: as a component with its serialized fields, and as a
 * registrar that puts an instance into the container under its own type.
 */
#pragma once
#include "engine/di/container_builder.h"
#include "engine/object/component_registry.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

template <class T>
engine::ComponentRegistration<T> RegisterMonitorType(std::string name) {
    // The cast holds because MonitorScope::Build looks registrars up by the instance's exact type;
    // a subclass therefore needs its own registration.
    AddMonitorRegistrar(typeid(T), [](engine::ContainerBuilder& builder, MonitorBase& monitor) {
        builder.RegisterComponent(static_cast<T*>(&monitor)).AsSelf().AsImplementedInterfaces();
    });
    auto registration = engine::ComponentRegistry::Register<T>(std::move(name));
    registration.Field("AlwaysActivated", &MonitorBase::_alwaysActivated).Field("view", &StatefulView::view);
    return registration;
}

}  // namespace tidewind
