/*
 * Brings up the screen layer in three steps that must run in order. Initialize loads and
 * instantiates the registry object, Install registers its Monitors component with the root
 * builder, and PostBuild uses the finished root container to inject the object and build the
 * screens' scope. The steps share the object through a handle, and a missing piece at any step
 * throws.
 */
#include "ui/monitors/monitor_installer.h"

#include <stdexcept>

#include "core/bootstrap/bootstrap_scope.h"
#include "core/bootstrap/scope_h.h"
#include "engine/di/container_builder.h"
#include "engine/object/game_object.h"
#include "engine/resources/resources.h"
#include "ui/monitors/monitors.h"

namespace tidewind {

engine::Task<> MonitorInstaller::Initialize(const BootstrapArgs&) {
    auto load = engine::Resources::LoadTemplateAsync("Monitors");
    auto* prefab = co_await load;
    if (!prefab) throw std::runtime_error("Monitors template is missing");
    auto* registry = engine::Instantiate(prefab, nullptr);
    engine::Object::DontDestroyOnLoad(registry);
    _registry = registry;
}

void MonitorInstaller::Install(engine::ContainerBuilder& builder) {
    auto* registry = _registry.Get();
    // A registry object destroyed since Initialize gives null here and ends in the same error as a
    // missing component.
    auto* monitors = registry ? registry->GetComponent<Monitors>() : nullptr;
    if (!monitors) throw std::runtime_error("the Monitors object has no Monitors component");
    builder.RegisterComponent(monitors).AsSelf();
}

engine::Task<> MonitorInstaller::PostBuild() {
    auto* registry = _registry.Get();
    if (!registry) throw std::runtime_error("the Monitors object is gone");
    // Has to precede the Build call below, which dereferences the bootstrap scope without a test
    // of its own.
    if (!ScopeH::InjectIfNotScoped<BootstrapScope>(*registry)) throw std::runtime_error("no root container");
    auto* scope = registry->GetComponent<MonitorScope>();
    if (!scope) throw std::runtime_error("the Monitors object has no MonitorScope");
    scope->Build(*ScopeH::FindScope<BootstrapScope>()->Container());
    co_return;
}

}  // namespace tidewind
