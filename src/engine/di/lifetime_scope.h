#pragma once
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/di/container_builder.h"
#include "engine/di/object_resolver.h"

namespace tidewind::engine {

// A built container. Resolution falls back to the parent scope. The scope
// drives the lifecycle steps of the single-instance objects it holds
// (singletons, scoped, instances, components), each in registration order:
// initialise inside the build, start at the first frame after it, tick every
// frame at LoopOrder::Container, dispose when the scope ends.
class LifetimeScope final : public IObjectResolver, public std::enable_shared_from_this<LifetimeScope> {
public:
    ~LifetimeScope() override;
    LifetimeScope(const LifetimeScope&) = delete;
    LifetimeScope& operator=(const LifetimeScope&) = delete;

    // A child scope whose resolution falls back to this one; it ends when this one does.
    std::shared_ptr<LifetimeScope> CreateChild(const std::function<void(ContainerBuilder&)>& configure = {});

    // Disposes the children first, then runs the dispose steps and drops the
    // objects. Safe to call twice; resolving afterwards raises.
    void Dispose();
    bool IsDisposed() const { return _disposed; }
    LifetimeScope* Parent() const { return _parent; }

protected:
    std::shared_ptr<void> ResolveErased(std::type_index type) override;
    void ResolveAllErased(std::type_index type, std::vector<std::shared_ptr<void>>& out) override;

private:
    friend class ContainerBuilder;
    struct Slot {
        std::unique_ptr<detail::Registration> registration;
        detail::ErasedPtr instance;
    };
    struct Created {
        const detail::Registration* registration;
        detail::ErasedPtr instance;
    };

    explicit LifetimeScope(LifetimeScope* parent) : _parent(parent) {}
    static std::shared_ptr<LifetimeScope> Build(LifetimeScope* parent, ContainerBuilder&& builder);
    void RunBuildSteps(std::vector<std::function<void(IObjectResolver&)>>& callbacks);
    void StartTicking();
    void OnFrame();
    detail::ErasedPtr Instantiate(size_t slot, LifetimeScope& requester);
    detail::ErasedPtr Create(const detail::Registration& registration, IObjectResolver& resolver);
    detail::ErasedPtr ScopedInstance(const detail::Registration& registration);
    void ThrowIfDisposed() const;
    static void Release(std::vector<detail::ErasedPtr>& objects);

    LifetimeScope* _parent;
    std::vector<Slot> _slots;  // registration order
    std::unordered_map<std::type_index, std::vector<std::pair<size_t, detail::Caster>>> _services;
    std::vector<Created> _scopedFromParents;  // parents' scoped registrations resolved here
    std::vector<std::weak_ptr<LifetimeScope>> _children;
    // Each step with the name of the registration, for its error line.
    std::vector<std::pair<IStartable*, const std::string*>> _startables;
    std::vector<std::pair<ITickable*, const std::string*>> _tickables;
    std::vector<detail::ErasedPtr> _deferredRelease;
    int _frameCallback = 0;
    bool _inFrame = false;
    bool _started = false;
    bool _disposed = false;
};

}  // namespace tidewind::engine
